#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace services {

/// Rewarded-video events of the mediation SDK, delivered on the main thread.
class RewardedAdListener {
public:
    virtual ~RewardedAdListener() = default;
    virtual void OnRewardedAdLoadedEvent(const std::string& adUnitId) = 0;
    virtual void OnRewardedAdLoadFailedEvent(const std::string& adUnitId,
                                             const std::string& error) = 0;
    /// The video was hidden (closed by the player).
    virtual void OnRewardedVideoClosedEvent(const std::string& adUnitId) = 0;
    virtual void OnRewardedVideoFailedToPlayEvent(const std::string& adUnitId,
                                                  const std::string& error) = 0;
    virtual void OnRewardedVideoReceivedRewardEvent(const std::string& adUnitId) = 0;
};

/// What the full-screen player shows; the game's interface supplies it.
class RewardedVideoPresenter {
public:
    virtual ~RewardedVideoPresenter() = default;
    virtual void ShowVideo(double seconds) = 0;
    /// Seconds left (0: the reward is earned and the player may close it).
    virtual void UpdateVideo(double secondsLeft) = 0;
    virtual void HideVideo() = 0;
};

/// The ad mediation SDK as the game uses it: initialisation, and loading, testing and
/// showing rewarded videos per ad unit. Every load is answered by one loaded or
/// load-failed event; every show by a display-failed or a hidden event, plus the reward
/// event when the reward was earned. Events arrive on the main thread.
class AdMediationService {
public:
    virtual ~AdMediationService() = default;
    /// Runs once the SDK reports it has initialised (main thread).
    virtual void SetSdkInitializedHandler(std::function<void()> handler) = 0;
    virtual void SetSdkKey(const std::string& key) = 0;
    virtual void SetUserId(const std::string& id) = 0;
    virtual void InitializeSdk() = 0;
    virtual bool isInitialized() const = 0;
    virtual void AddListener(RewardedAdListener* listener) = 0;
    virtual void RemoveListener(RewardedAdListener* listener) = 0;
    virtual void LoadRewardedAd(const std::string& adUnitId) = 0;
    virtual bool IsRewardedAdReady(const std::string& adUnitId) const = 0;
    virtual void ShowRewardedAd(const std::string& adUnitId) = 0;
};

/// How the local stand-in behaves (--ads=ok|offline|no-fill).
enum class AdMode { Ok, Offline, NoFill };

/// Local stand-in: a full-screen in-game "video" with a countdown and a close button.
/// Loads succeed after a short delay in Ok mode and fail with an error message otherwise;
/// the reward is earned when the countdown ends; closing is the player's (or a test's)
/// CloseVideo(). Delays are wall-clock seconds, polled through the main-thread queue.
class LocalAdMediation : public AdMediationService {
public:
    LocalAdMediation();
    ~LocalAdMediation() override;

    void SetSdkInitializedHandler(std::function<void()> handler) override;
    void SetSdkKey(const std::string& key) override { m_sdkKey = key; }
    void SetUserId(const std::string& id) override { m_userId = id; }
    void InitializeSdk() override;
    bool isInitialized() const override { return m_initialized; }
    void AddListener(RewardedAdListener* listener) override;
    void RemoveListener(RewardedAdListener* listener) override;
    void LoadRewardedAd(const std::string& adUnitId) override;
    bool IsRewardedAdReady(const std::string& adUnitId) const override;
    void ShowRewardedAd(const std::string& adUnitId) override;

    void SetMode(AdMode mode) { m_mode = mode; }
    AdMode mode() const { return m_mode; }
    void SetPresenter(RewardedVideoPresenter* presenter) { m_presenter = presenter; }
    RewardedVideoPresenter* presenter() const { return m_presenter; }

    /// Length of a video and the delay of a load answer, wall-clock seconds.
    double videoSeconds = 5.0;
    double loadSeconds = 0.3;
    double initSeconds = 0.1;

    bool isShowing() const { return m_showing; }
    double secondsLeft() const { return m_secondsLeft; }
    /// The player closes the video (a hidden event; no reward when the countdown still runs).
    void CloseVideo();
    /// Loads started so far (tests).
    int loadCount() const { return m_loads; }
    const std::string& userId() const { return m_userId; }
    bool hasSdkKey() const { return !m_sdkKey.empty(); }

private:
    template <class F>
    void Emit(F&& f);
    void After(double seconds, std::function<void()> action);
    void Tick(std::shared_ptr<bool> alive, double due, std::function<void()> action);
    void TickVideo(std::shared_ptr<bool> alive, uint64_t video);

    AdMode m_mode = AdMode::Ok;
    std::function<void()> m_initHandler;
    std::vector<RewardedAdListener*> m_listeners;
    RewardedVideoPresenter* m_presenter = nullptr;
    std::string m_sdkKey, m_userId;
    std::vector<std::string> m_ready;  // ad units with a loaded video
    bool m_initialized = false;
    bool m_showing = false;
    bool m_rewarded = false;
    std::string m_showingUnit;
    double m_secondsLeft = 0;
    double m_lastTick = 0;
    uint64_t m_video = 0;
    int m_loads = 0;
    std::shared_ptr<bool> m_alive;
};

/// The mediation service in use (a LocalAdMediation unless replaced).
AdMediationService& AdMediation();
/// The local stand-in when it is the one in use, else nullptr.
LocalAdMediation* LocalAdMediationOrNull();
/// Replaces the service (nullptr: a fresh LocalAdMediation).
void SetAdMediation(std::unique_ptr<AdMediationService> service);

}  // namespace services
