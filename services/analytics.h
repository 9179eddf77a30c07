#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace services {

/// Progression status of the game-analytics service.
enum class GAProgressionStatus { Undefined = 0, Start = 1, Complete = 2, Fail = 3 };

/// The analytics services the game reports to: the game-analytics service (progression
/// and design events), the engine's own analytics (level events and custom events) and
/// the platform's user properties. Calls never fail toward the game: a delivery problem
/// is logged and the event dropped.
class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;

    // Game-analytics service.
    virtual void Initialize() = 0;
    virtual void NewProgressionEvent(GAProgressionStatus status,
                                     const std::string& progression01) = 0;
    /// With a score (the stars of a clear).
    virtual void NewProgressionEvent(GAProgressionStatus status, const std::string& progression01,
                                     int score) = 0;
    virtual void NewDesignEvent(const std::string& eventId) = 0;

    // The engine's own analytics.
    virtual void LevelStart(int level) = 0;
    virtual void LevelComplete(int level) = 0;
    virtual void LevelFail(int level) = 0;
    /// A custom event with optional parameters (an object of plain values).
    virtual void CustomEvent(const std::string& name,
                             const nlohmann::json& parameters = nlohmann::json::object()) = 0;

    // The platform's analytics user property.
    virtual void SetUserProperty(const std::string& name, const std::string& value) = 0;
};

/// Local stand-in: one JSON object per line in analytics.jsonl in the data folder, each
/// with "service", "event" and the event's fields, plus "time" (UTC seconds).
class LocalAnalytics : public AnalyticsService {
public:
    /// `file` empty: Application::PersistentDataPath()/analytics.jsonl at each write.
    explicit LocalAnalytics(std::string file = "");

    void Initialize() override;
    void NewProgressionEvent(GAProgressionStatus status, const std::string& progression01) override;
    void NewProgressionEvent(GAProgressionStatus status, const std::string& progression01,
                             int score) override;
    void NewDesignEvent(const std::string& eventId) override;
    void LevelStart(int level) override;
    void LevelComplete(int level) override;
    void LevelFail(int level) override;
    void CustomEvent(const std::string& name, const nlohmann::json& parameters) override;
    void SetUserProperty(const std::string& name, const std::string& value) override;

    /// The file events are appended to.
    std::string filePath() const;
    /// Every event line written by this run, oldest first (tests, debug overlay).
    const std::vector<nlohmann::ordered_json>& events() const { return m_events; }

private:
    void Write(nlohmann::ordered_json event);
    std::string m_file;
    bool m_initialized = false;
    std::vector<nlohmann::ordered_json> m_events;
};

/// The analytics service in use (a LocalAnalytics unless replaced).
AnalyticsService& Analytics();
/// The LocalAnalytics in use, or nullptr when another service replaced it.
LocalAnalytics* LocalAnalyticsOrNull();
/// Replaces the service (nullptr: a fresh LocalAnalytics).
void SetAnalytics(std::unique_ptr<AnalyticsService> service);
/// Progression status name as the service reports it ("Start", "Complete", "Fail").
const char* ToString(GAProgressionStatus status);

}  // namespace services
