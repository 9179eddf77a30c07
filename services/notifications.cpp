/*
 * Keeps notification channels, a schedule and the delivered notifications in one JSON file. Each
 * operation loads the complete State, edits its copy and passes it to Store. Inside a Batch, Store
 * parks the state in m_held and Load returns that, so several operations end in a single write
 * when the outermost Batch is destroyed. Nothing here fires by itself: DeliverDue has to be called
 * with the current time to move due entries from scheduled to delivered.
 */
#include "services/notifications.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "services/service_slot.h"

namespace services {
namespace {
using ojson = nlohmann::ordered_json;

ojson ToJson(const ScheduledNotification& s) {
    const Notification& n = s.notification;
    ojson j = {{"id", s.id},
               {"channel", s.channel},
               {"title", n.title},
               {"text", n.text},
               {"smallIcon", n.smallIcon},
               {"largeIcon", n.largeIcon},
               {"fireTime", n.fireTime}};
    // Left out when unset, so that FromJson can tell "no repeat" from a repeat of 0.
    if (n.repeatInterval) j["repeatInterval"] = *n.repeatInterval;
    return j;
}

// A stored number is checked before it is converted: an id of INT_MAX (the next id would
// overflow) or a time of 1e300 is damage, like a file that does not parse.
int64_t WholeValue(const nlohmann::json& v, const char* name, int64_t lo, int64_t hi) {
    // nlohmann keeps every non-negative whole number as unsigned.
    bool fits =
        v.is_number_unsigned()
            ? v.get<uint64_t>() <= uint64_t(hi) && (lo <= 0 || v.get<uint64_t>() >= uint64_t(lo))
            : v.is_number_integer() && v.get<int64_t>() >= lo && v.get<int64_t>() <= hi;
    // For an unsigned value a negative `lo` needs no test, and `hi` must not be negative because
    // it is cast to uint64_t. A value such as 5.0 is refused too, since JSON parses it as a float.
    if (!fits)
        throw engine::Error(std::string("\"") + name + "\" must be a whole number from " +
                            std::to_string(lo) + " to " + std::to_string(hi) + ", found " +
                            v.dump());
    // Both conversions are exact, because the value has just been shown to lie between lo and hi.
    return v.is_number_unsigned() ? int64_t(v.get<uint64_t>()) : v.get<int64_t>();
}

int64_t Whole(const nlohmann::json& j, const char* name, int64_t lo, int64_t hi) {
    // at() throws when the key is missing, so callers test contains() first for fields that may be
    // absent.
    return WholeValue(j.at(name), name, lo, hi);
}

ScheduledNotification FromJson(const nlohmann::json& j) {
    ScheduledNotification s;
    s.id = int(Whole(j, "id", 0, INT_MAX - 1));  // the next id after it still fits
    // value() uses the default only for a missing key; a value of the wrong type throws, and Load
    // then treats the file as damaged.
    s.channel = j.value("channel", "");
    s.notification.title = j.value("title", "");
    s.notification.text = j.value("text", "");
    s.notification.smallIcon = j.value("smallIcon", "");
    s.notification.largeIcon = j.value("largeIcon", "");
    s.notification.fireTime = Whole(j, "fireTime", INT64_MIN, INT64_MAX);
    if (j.contains("repeatInterval"))
        s.notification.repeatInterval = Whole(j, "repeatInterval", INT64_MIN, INT64_MAX);
    return s;
}
}  // namespace

SERVICES_DEFINE_LOCATOR(NotificationService, LocalNotifications, Notifications,
                        LocalNotificationsOrNull, SetNotifications)

LocalNotifications::LocalNotifications(std::string file) : m_file(std::move(file)) {}

std::string LocalNotifications::filePath() const {
    if (!m_file.empty()) return m_file;
    return (std::filesystem::path(engine::Application::PersistentDataPath()) / "notifications.json")
        .string();
}

LocalNotifications::Batch::Batch(LocalNotifications* service) : m_service(service) {
    // Batches may nest, so a depth is counted and not a flag. A null service makes the Batch do
    // nothing.
    if (m_service) ++m_service->m_batchDepth;
}

LocalNotifications::Batch::~Batch() {
    // The null test must come before the decrement. With two nested batches the inner destructor
    // takes the depth from 2 to 1 and returns; the outer one reaches 0 and goes on.
    if (!m_service || --m_service->m_batchDepth > 0) return;
    // m_held is empty when nothing was stored during the batch, and then the file is not
    // rewritten.
    if (m_service->m_held) {
        State s = std::move(*m_service->m_held);
        // Emptied so that later Load calls read the file again instead of this finished batch.
        m_service->m_held.reset();
        m_service->Write(s);
    }
}

LocalNotifications::State LocalNotifications::Load() const {
    // Operations inside a batch must build on each other's changes; reading the file here would
    // lose the ones not yet written.
    if (m_held) return *m_held;
    State s;
    std::string path = filePath();
    std::ifstream in(path, std::ios::binary);
    if (!in) return s;
    std::stringstream buf;
    buf << in.rdbuf();
    try {
        nlohmann::json j = nlohmann::json::parse(buf.str());
        // Missing lists count as empty, while a top-level value that is not an object makes
        // value() throw.
        for (const auto& c : j.value("channels", nlohmann::json::array())) {
            NotificationChannel ch;
            // The id is the one required field of a channel, because scheduling looks channels up
            // by it.
            ch.id = c.at("id").get<std::string>();
            ch.name = c.value("name", "");
            ch.description = c.value("description", "");
            ch.importance = c.contains("importance")
                                ? Importance(Whole(c, "importance", INT_MIN, INT_MAX))
                                : Importance::Default;
            ch.canBypassDnd = c.value("canBypassDnd", false);
            ch.canShowBadge = c.value("canShowBadge", false);
            ch.enableLights = c.value("enableLights", false);
            ch.enableVibration = c.value("enableVibration", false);
            if (c.contains("vibrationPattern")) {
                const nlohmann::json& pattern = c.at("vibrationPattern");
                if (!pattern.is_array()) throw engine::Error("\"vibrationPattern\" must be a list");
                // A single negative or fractional step rejects the whole file, not just its
                // channel.
                for (const auto& step : pattern)
                    ch.vibrationPattern.push_back(
                        WholeValue(step, "vibrationPattern", 0, INT64_MAX));
            }
            ch.lockScreenVisibilityPublic = c.value("lockScreenVisibilityPublic", false);
            s.channels.push_back(std::move(ch));
        }
        for (const auto& n : j.value("scheduled", nlohmann::json::array()))
            s.scheduled.push_back(FromJson(n));
        for (const auto& n : j.value("delivered", nlohmann::json::array()))
            s.delivered.push_back(FromJson(n));
        s.nextId = j.contains("nextId") ? int(Whole(j, "nextId", 1, INT_MAX)) : 1;
    } catch (const std::exception& e) {
        std::string aside = path + ".damaged";
        std::error_code ec;
        std::filesystem::rename(path, aside, ec);
        engine::Log::Error("notifications: " + path + " cannot be read (" + e.what() +
                           "); moved to " + aside + ", starting with no schedule");
        // Returns a fresh State, not `s`, which may hold the entries read before the error.
        return State{};
    }
    // Raises nextId above every id in use, whatever the file says: a stored 1 with ids 4 and 7
    // becomes 8. The addition cannot overflow, as FromJson accepts ids only up to INT_MAX - 1.
    for (const auto& n : s.scheduled) s.nextId = std::max(s.nextId, n.id + 1);
    for (const auto& n : s.delivered) s.nextId = std::max(s.nextId, n.id + 1);
    return s;
}

// Every change must go through here and not straight to Write, or it would bypass an open batch.
void LocalNotifications::Store(const State& s) const {
    if (m_batchDepth > 0)
        m_held = s;
    else
        Write(s);
}

// Field names and types must match what Load and FromJson read, because one mismatch makes the
// next Load set the whole file aside.
void LocalNotifications::Write(const State& s) const {
    ojson channels = ojson::array(), scheduled = ojson::array(), delivered = ojson::array();
    for (const auto& c : s.channels)
        channels.push_back({{"id", c.id},
                            {"name", c.name},
                            {"description", c.description},
                            {"importance", int(c.importance)},
                            {"canBypassDnd", c.canBypassDnd},
                            {"canShowBadge", c.canShowBadge},
                            {"enableLights", c.enableLights},
                            {"enableVibration", c.enableVibration},
                            {"vibrationPattern", c.vibrationPattern},
                            {"lockScreenVisibilityPublic", c.lockScreenVisibilityPublic}});
    for (const auto& n : s.scheduled) scheduled.push_back(ToJson(n));
    for (const auto& n : s.delivered) delivered.push_back(ToJson(n));
    ojson j = {{"channels", channels},
               {"scheduled", scheduled},
               {"delivered", delivered},
               {"nextId", s.nextId}};
    // A temporary file is filled first and then takes the place of the real one, so a failed write
    // keeps the previous schedule.
    std::string path = filePath(), tmp = path + ".tmp";
    {
        // The stream is closed at the end of this block, before the rename, which Windows can
        // refuse for an open file.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << j.dump(2) << '\n';
        if (!out) {
            engine::Log::Warning("notifications: cannot write " + tmp);
            return;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) engine::Log::Warning("notifications: cannot replace " + path + ": " + ec.message());
}

void LocalNotifications::CancelAllScheduledNotifications() {
    State s = Load();
    // Returning early saves a pointless rewrite of the file.
    if (s.scheduled.empty()) return;
    // Channels, delivered entries and nextId stay, so the ids of cancelled notifications are not
    // handed out again.
    s.scheduled.clear();
    Store(s);
}

void LocalNotifications::RegisterNotificationChannel(const NotificationChannel& channel) {
    State s = Load();
    auto it = std::find_if(s.channels.begin(), s.channels.end(),
                           [&](const auto& c) { return c.id == channel.id; });
    // Registering an id again replaces all its settings in place; notifications already scheduled
    // refer to the channel by id and are not touched.
    if (it != s.channels.end())
        *it = channel;
    else
        s.channels.push_back(channel);
    Store(s);
}

// Returns the new id, or -1 with nothing stored when the channel is unknown or the ids have run
// out. The channel must therefore be registered first.
int LocalNotifications::SendNotification(const Notification& n, const std::string& channelId) {
    State s = Load();
    bool known = std::any_of(s.channels.begin(), s.channels.end(),
                             [&](const auto& c) { return c.id == channelId; });
    if (!known) {
        engine::Log::Warning("notifications: channel \"" + channelId +
                             "\" is not registered; notification \"" + n.title +
                             "\" not scheduled");
        return -1;
    }
    // INT_MAX serves as the mark for "used up" and is never given out, so the increment below
    // cannot overflow.
    if (s.nextId == INT_MAX) {
        engine::Log::Warning("notifications: no notification id is left; \"" + n.title +
                             "\" not scheduled");
        return -1;
    }
    // The current value is used and the following one saved: with nextId 8 the notification gets 8
    // and 9 is stored.
    int id = s.nextId++;
    s.scheduled.push_back({id, channelId, n});
    Store(s);
    return id;
}

// nowLocal must use the same clock and unit as fireTime. An entry due exactly now counts as due.
void LocalNotifications::DeliverDue(int64_t nowLocal) {
    State s = Load();
    bool changed = false;
    std::vector<ScheduledNotification> keep;
    for (auto& n : s.scheduled) {
        if (n.notification.fireTime > nowLocal) {
            keep.push_back(n);
            continue;
        }
        changed = true;
        // Copied before fireTime moves on, so the delivered entry keeps the time it was due. A
        // repeating notification has the same id in both lists.
        s.delivered.push_back(n);
        // An interval of zero or less is delivered once and dropped; the test also keeps the
        // division below from dividing by zero.
        if (n.notification.repeatInterval && *n.notification.repeatInterval > 0) {
            int64_t step = *n.notification.repeatInterval;
            int64_t late = nowLocal - n.notification.fireTime;
            // Jumps to the first repeat after now, so missed repeats yield one delivery and not
            // several. With fireTime 100, step 60 and now 250, late is 150, 150 / 60 + 1 is 3, and
            // the next time is 280.
            n.notification.fireTime += (late / step + 1) * step;
            keep.push_back(n);
        }
    }
    if (!changed) return;
    s.scheduled = std::move(keep);
    // Entries were added in schedule order, which need not be time order. The stable sort leaves
    // equal times in the order they were delivered.
    std::stable_sort(s.delivered.begin(), s.delivered.end(), [](const auto& a, const auto& b) {
        return a.notification.fireTime < b.notification.fireTime;
    });
    Store(s);
}

std::vector<ScheduledNotification> LocalNotifications::Delivered() const {
    // A copy of the current state, which during a batch includes changes not yet in the file.
    return Load().delivered;
}

void LocalNotifications::DismissDelivered() {
    State s = Load();
    // With nothing delivered the file is left alone; otherwise only this list is emptied, and
    // repeats still scheduled go on.
    if (s.delivered.empty()) return;
    s.delivered.clear();
    Store(s);
}

std::vector<ScheduledNotification> LocalNotifications::Scheduled() const {
    return Load().scheduled;
}
std::vector<NotificationChannel> LocalNotifications::Channels() const {
    return Load().channels;
}

}  // namespace services
