/*
 * Records analytics calls as JSON lines in a local file and keeps the same events in memory. The
 * event methods only build an object with their fields; Write adds the time, stores the event and
 * appends it to the file. The file is opened and closed again for each event, so no stream is
 * shared between calls.
 */
#include "services/analytics.h"

#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "services/service_slot.h"

namespace services {
const char* ToString(GAProgressionStatus status) {
    switch (status) {
        case GAProgressionStatus::Start:
            return "Start";
        case GAProgressionStatus::Complete:
            return "Complete";
        case GAProgressionStatus::Fail:
            return "Fail";
        // Covers Undefined and any value cast from outside the enum, so the result is never null.
        default:
            return "Undefined";
    }
}

SERVICES_DEFINE_LOCATOR(AnalyticsService, LocalAnalytics, Analytics, LocalAnalyticsOrNull,
                        SetAnalytics)

LocalAnalytics::LocalAnalytics(std::string file) : m_file(std::move(file)) {}

std::string LocalAnalytics::filePath() const {
    if (!m_file.empty()) return m_file;
    return (std::filesystem::path(engine::Application::PersistentDataPath()) / "analytics.jsonl")
        .string();
}

// The event joins m_events before the file is touched, so it stays in events() even when the
// append fails and only a warning is logged.
void LocalAnalytics::Write(nlohmann::ordered_json event) {
    using namespace std::chrono;
    event["time"] = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    // The text must be made first, since the next line moves the event away.
    std::string line = event.dump();
    m_events.push_back(std::move(event));
    // Declared outside the try so that the warning can name it; it is still empty if filePath()
    // itself throws.
    std::string path;
    try {
        path = filePath();
        // Append mode keeps the lines of earlier runs, and binary mode keeps '\n' as a single byte
        // on Windows.
        std::ofstream out(path, std::ios::app | std::ios::binary);
        out << line << '\n';
        out.flush();
        // A stream reports failure by its state, not by throwing, so this sends a failed open or
        // write to the same handler as a path error.
        if (!out) throw std::runtime_error("write failed");
    } catch (const std::exception& e) {
        engine::Log::Warning("analytics: event not recorded in " + path + ": " + e.what());
    }
}

void LocalAnalytics::Initialize() {
    // Only the first call writes an event. The other methods do not test m_initialized, so they
    // record before Initialize too.
    if (m_initialized) return;
    m_initialized = true;
    Write({{"service", "gameanalytics"}, {"event", "initialize"}});
}

void LocalAnalytics::NewProgressionEvent(GAProgressionStatus status, const std::string& p) {
    // A braced list made up only of pairs that begin with a string becomes a JSON object, not an
    // array; new fields must keep that form.
    Write({{"service", "gameanalytics"},
           {"event", "progression"},
           {"status", ToString(status)},
           {"progression01", p}});
}

void LocalAnalytics::NewProgressionEvent(GAProgressionStatus status, const std::string& p,
                                         int score) {
    Write({{"service", "gameanalytics"},
           {"event", "progression"},
           {"status", ToString(status)},
           {"progression01", p},
           {"score", score}});
}

void LocalAnalytics::NewDesignEvent(const std::string& eventId) {
    Write({{"service", "gameanalytics"}, {"event", "design"}, {"eventId", eventId}});
}

void LocalAnalytics::LevelStart(int level) {
    Write({{"service", "engine"}, {"event", "level_start"}, {"level", level}});
}
void LocalAnalytics::LevelComplete(int level) {
    Write({{"service", "engine"}, {"event", "level_complete"}, {"level", level}});
}
void LocalAnalytics::LevelFail(int level) {
    Write({{"service", "engine"}, {"event", "level_fail"}, {"level", level}});
}

void LocalAnalytics::CustomEvent(const std::string& name, const nlohmann::json& parameters) {
    nlohmann::ordered_json e = {{"service", "engine"}, {"event", "custom"}, {"name", name}};
    // Null parameters are written as {}, so a reader finds an object there and not null.
    e["parameters"] = parameters.is_null() ? nlohmann::json::object() : parameters;
    Write(std::move(e));
}

void LocalAnalytics::SetUserProperty(const std::string& name, const std::string& value) {
    Write({{"service", "firebase"}, {"event", "user_property"}, {"name", name}, {"value", value}});
}

}  // namespace services
