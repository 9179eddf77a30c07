/*
 * Stands in for a game-services platform, with a simulated sign-in and achievements kept in a JSON
 * file. The file is the only store of progress: ReportProgress loads the whole list, changes one
 * entry and stores it all again, and the achievements screen loads it afresh. Reports are saved
 * and the screen opens only while m_signedIn is true, which the answer to Authenticate sets.
 * Results go to callers through the main-thread queue.
 */
#include "services/game_services.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/main_thread_queue.h"
#include "engine/platform/application.h"
#include "services/service_slot.h"

namespace services {
SERVICES_DEFINE_LOCATOR(GameServicesService, LocalGameServices, GameServices,
                        LocalGameServicesOrNull, SetGameServices)

LocalGameServices::LocalGameServices(std::string file) : m_file(std::move(file)) {}

std::string LocalGameServices::filePath() const {
    if (!m_file.empty()) return m_file;
    return (std::filesystem::path(engine::Application::PersistentDataPath()) / "achievements.json")
        .string();
}

void LocalGameServices::Activate(bool debugLog) {
    // Only a flag for isActivated(); signing in and reporting do not depend on it.
    m_activated = true;
    if (debugLog) engine::Log::Debug("game services: local platform activated");
}

void LocalGameServices::Authenticate(std::function<void(bool)> done) {
    // Taken at the time of the call, so a later SetSignInResult affects the next sign-in and not
    // this one.
    bool ok = m_signInResult;
    // The real service answers asynchronously: keep that shape so callers cannot rely on
    // an answer inside the call.
    std::weak_ptr<bool> alive = m_alive;
    engine::MainThreadQueue::Post([this, alive, ok, done = std::move(done)] {
        // m_alive is owned by this object alone, so an expired pointer means the service is gone;
        // the callback is then dropped as well.
        if (alive.expired()) return;
        // Updated before `done` runs, so the callback sees the new IsAuthenticated(). A failed
        // attempt also signs out a user who was signed in.
        m_signedIn = ok;
        if (!ok) engine::Log::Info("game services: sign-in failed");
        if (done) done(ok);
    });
}

std::vector<AchievementState> LocalGameServices::Load() const {
    std::vector<AchievementState> list;
    std::string path = filePath();
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened, as before the first report, counts as an empty list.
    if (!in) return list;
    std::stringstream buf;
    buf << in.rdbuf();
    // With exceptions switched off, bad text yields a discarded value, which the next test
    // catches.
    nlohmann::json j = nlohmann::json::parse(buf.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("achievements") ||
        !j["achievements"].is_array()) {
        // Keep the unreadable file for inspection and start a new list.
        std::string aside = path + ".damaged";
        std::error_code ec;
        std::filesystem::rename(path, aside, ec);
        engine::Log::Error("game services: " + path + " is not an achievement list; moved to " +
                           aside);
        return list;
    }
    for (const auto& a : j["achievements"]) {
        // An entry without a text id is skipped and the rest are kept; the next Store then writes
        // the list without it. Other fields of the wrong type fall back to 0 and false.
        if (!a.is_object() || !a.contains("id") || !a["id"].is_string()) continue;
        AchievementState s;
        s.id = a["id"].get<std::string>();
        if (a.contains("progress") && a["progress"].is_number())
            s.progress = a["progress"].get<double>();
        if (a.contains("unlocked") && a["unlocked"].is_boolean())
            s.unlocked = a["unlocked"].get<bool>();
        list.push_back(std::move(s));
    }
    return list;
}

void LocalGameServices::Store(const std::vector<AchievementState>& list) const {
    nlohmann::ordered_json arr = nlohmann::ordered_json::array();
    for (const auto& a : list)
        arr.push_back({{"id", a.id}, {"progress", a.progress}, {"unlocked", a.unlocked}});
    nlohmann::ordered_json j = {{"achievements", arr}};
    std::string path = filePath();
    // The list is written beside the real file and then renamed over it, so a failed write leaves
    // the old list in place.
    std::string tmp = path + ".tmp";
    {
        // The enclosing braces close the stream before the rename, which Windows can refuse for an
        // open file.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << j.dump(2) << '\n';
        if (!out) {
            engine::Log::Warning("game services: cannot write " + tmp);
            return;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) engine::Log::Warning("game services: cannot replace " + path + ": " + ec.message());
}

void LocalGameServices::ReportProgress(const std::string& id, double progress,
                                       std::function<void(bool)> done) {
    // Recorded before the sign-in check, so reports() also holds those that were not saved.
    m_reports.emplace_back(id, progress);
    bool ok = m_signedIn;
    if (ok) {
        auto list = Load();
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& a) { return a.id == id; });
        // insert() returns an iterator to the new entry, which stays valid although the vector may
        // have reallocated.
        if (it == list.end()) it = list.insert(list.end(), AchievementState{id, 0, false});
        // Achievements never go back: keep the highest progress reported.
        it->progress = std::max(it->progress, progress);
        // Unlocking is permanent: reports of 40, 100 and 60 leave progress at 100 and unlocked
        // true.
        it->unlocked = it->unlocked || progress >= 100.0;
        Store(list);
    } else {
        engine::Log::Info("game services: progress for " + id + " not reported (not signed in)");
    }
    // Captures no `this`, so it needs no m_alive test and still answers if the service has been
    // replaced.
    if (done) engine::MainThreadQueue::Post([done, ok] { done(ok); });
}

void LocalGameServices::ShowAchievementsUI() {
    // Tested before the overlay flag is set, so a refused call leaves the overlay state as it was.
    if (!m_signedIn) {
        engine::Log::Info("game services: achievements screen needs a signed-in user");
        return;
    }
    m_overlayVisible = true;
    std::vector<AchievementState> list = Load();
    // The overlay's list, also in the log so that a headless run shows it.
    for (const auto& a : list)
        engine::Log::Info("achievement " + a.id + ": " + std::to_string(int(a.progress)) + "%" +
                          (a.unlocked ? " (unlocked)" : ""));
    if (m_presenter) m_presenter(list);
}

std::vector<AchievementState> LocalGameServices::Achievements() const {
    return Load();
}

}  // namespace services
