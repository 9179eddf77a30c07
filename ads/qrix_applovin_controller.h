#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "services/ads.h"

namespace Velmora {

/// Rewarded videos over the mediation SDK: loads one ahead of time, shows it on request
/// (loading first when none is ready), and delivers exactly one result per request on the
/// main thread, one frame after the SDK event at the earliest and only in the foreground.
/// Keeps its own singleton (Create makes it on an object that survives scene loads).
class QrixAppLovinController : public engine::Component, public services::RewardedAdListener {
public:
    using ResultAction = std::function<void(bool success, const std::string& error)>;

    ResultAction RewardedVideoResultAction;
    std::function<void()> ClosedEvent;
    bool isInitializing = false;
    bool isRewardReceived = false;
    bool autoShowLoadedRewardedVideo = false;
    bool isForeground = true;
    bool isLodingRewardedVideo = false;
    float resultDelay = 0;
    std::string rewardAdUnitId;

    /// The controller, created when there is none.
    static QrixAppLovinController* Instance();
    static QrixAppLovinController* Create();
    /// The controller if one exists (creates none).
    static QrixAppLovinController* Existing() { return instance.Get(); }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

    /// Only the first call acts: takes the rewarded ad unit and loads the first video.
    void InitializeSDK();
    void LoadRewardedAd();
    bool HasRewardedVideo() const;
    /// Requests a video; replaces the callbacks of an unfinished earlier request.
    void ShowRewardedVideo(ResultAction rewardedVideoResultAction,
                           std::function<void()> closedEvent, float resultDelay);
    void SendRewardedVideoResult(bool success, const std::string& error);

    // SDK events (main thread).
    void OnRewardedAdLoadedEvent(const std::string& adUnitId) override;
    void OnRewardedAdLoadFailedEvent(const std::string& adUnitId,
                                     const std::string& error) override;
    void OnRewardedVideoClosedEvent(const std::string& adUnitId) override;
    void OnRewardedVideoFailedToPlayEvent(const std::string& adUnitId,
                                          const std::string& error) override;
    void OnRewardedVideoReceivedRewardEvent(const std::string& adUnitId) override;

private:
    void ShowRewardedAd(const std::string& adUnitId);
    void CancelDeliveries();
    engine::Routine SuccessDelivery();
    engine::Routine FailureDelivery(std::string error);

    static inline engine::Ref<QrixAppLovinController> instance;
    std::vector<engine::RoutineId> m_deliveries;
    bool m_subscribed = false;
};

}  // namespace Velmora
