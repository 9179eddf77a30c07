#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace services {

/// One achievement as the service keeps it.
struct AchievementState {
    std::string id;
    /// Highest progress reported, in percent (not limited to 100).
    double progress = 0;
    bool unlocked = false;
};

/// The game-services platform: sign-in of the local user, achievement progress and the
/// achievements screen.
class GameServicesService {
public:
    virtual ~GameServicesService() = default;
    /// Builds the default client configuration, initialises the service with it and makes
    /// it the active social platform (debugLog: verbose service log).
    virtual void Activate(bool debugLog) = 0;
    virtual bool isActivated() const = 0;
    /// Whether the local user is signed in.
    virtual bool IsAuthenticated() const = 0;
    /// Signs the local user in; `done(success)` runs on the main thread in a later frame.
    virtual void Authenticate(std::function<void(bool)> done) = 0;
    /// Reports progress in percent for an achievement id (100 or more unlocks it).
    virtual void ReportProgress(const std::string& id, double progress,
                                std::function<void(bool)> done = {}) = 0;
    /// Opens the achievements screen.
    virtual void ShowAchievementsUI() = 0;
};

/// Local stand-in: sign-in succeeds unless `SetSignInResult(false)`; progress is kept in
/// achievements.json in the data folder; the "screen" is a list the UI overlay shows.
class LocalGameServices : public GameServicesService {
public:
    /// `file` empty: Application::PersistentDataPath()/achievements.json.
    explicit LocalGameServices(std::string file = "");

    void Activate(bool debugLog) override;
    bool isActivated() const override { return m_activated; }
    bool IsAuthenticated() const override { return m_signedIn; }
    void Authenticate(std::function<void(bool)> done) override;
    void ReportProgress(const std::string& id, double progress,
                        std::function<void(bool)> done = {}) override;
    void ShowAchievementsUI() override;

    /// What the next sign-in answers (tests, offline play).
    void SetSignInResult(bool success) { m_signInResult = success; }
    /// Signs the user out (the stored progress stays).
    void SignOut() { m_signedIn = false; }
    /// Stored progress of every achievement reported so far, in first-report order.
    std::vector<AchievementState> Achievements() const;
    /// Every (id, progress) report of this run, oldest first.
    const std::vector<std::pair<std::string, double>>& reports() const { return m_reports; }

    /// The achievements overlay: whether it is open, and closing it. The presenter (the
    /// game's UI sets it) draws the list; without one it goes to the log only.
    bool overlayVisible() const { return m_overlayVisible; }
    void CloseOverlay() { m_overlayVisible = false; }
    using Presenter = std::function<void(const std::vector<AchievementState>&)>;
    void SetPresenter(Presenter presenter) { m_presenter = std::move(presenter); }

    std::string filePath() const;

private:
    std::vector<AchievementState> Load() const;
    void Store(const std::vector<AchievementState>& list) const;

    std::string m_file;
    // Answers posted to the main-thread queue check it, so a replaced service is not used.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_activated = false;
    bool m_signedIn = false;
    bool m_signInResult = true;
    bool m_overlayVisible = false;
    Presenter m_presenter;
    std::vector<std::pair<std::string, double>> m_reports;
};

/// The game-services platform in use (a LocalGameServices unless replaced).
GameServicesService& GameServices();
/// The local stand-in when it is the one in use, else nullptr.
LocalGameServices* LocalGameServicesOrNull();
void SetGameServices(std::unique_ptr<GameServicesService> service);

}  // namespace services
