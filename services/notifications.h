#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace services {

enum class Importance { None = 0, Low = 2, Default = 3, High = 4 };

/// A notification channel (registered before notifications are sent on it).
struct NotificationChannel {
    std::string id;
    std::string name;
    std::string description;
    Importance importance = Importance::Default;
    bool canBypassDnd = false;
    bool canShowBadge = false;
    bool enableLights = false;
    bool enableVibration = false;
    std::vector<int64_t> vibrationPattern;
    bool lockScreenVisibilityPublic = false;
};

/// A notification to show at a fire time. Times are local timestamps (whole seconds
/// since 1970-01-01 00:00 of the local wall clock).
struct Notification {
    std::string title;
    std::string text;
    std::string smallIcon;
    std::string largeIcon;
    int64_t fireTime = 0;
    /// Repeat every this many seconds (none: once).
    std::optional<int64_t> repeatInterval;
};

/// A notification the service holds, with its id and channel.
struct ScheduledNotification {
    int id = 0;
    std::string channel;
    Notification notification;
};

/// The platform's local notification service.
class NotificationService {
public:
    virtual ~NotificationService() = default;
    /// Cancels every scheduled (not yet shown) notification of the game.
    virtual void CancelAllScheduledNotifications() = 0;
    virtual void RegisterNotificationChannel(const NotificationChannel& channel) = 0;
    /// Schedules `n` on `channelId` (which must be registered); returns its id.
    virtual int SendNotification(const Notification& n, const std::string& channelId) = 0;
};

/// Local stand-in: the channels, the schedule and the notifications that fell due are
/// kept in notifications.json in the data folder. A game has no tray, so notifications
/// whose time has come are moved to a "delivered" list by `DeliverDue(now)` (the game
/// calls it at start, before rescheduling) and stay there until the UI has shown them
/// and calls `DismissDelivered()`.
class LocalNotifications : public NotificationService {
public:
    /// `file` empty: Application::PersistentDataPath()/notifications.json.
    explicit LocalNotifications(std::string file = "");

    void CancelAllScheduledNotifications() override;
    void RegisterNotificationChannel(const NotificationChannel& channel) override;
    int SendNotification(const Notification& n, const std::string& channelId) override;

    /// Moves every scheduled notification with fireTime ≤ `nowLocal` to the delivered list
    /// (a repeating one is delivered once and rescheduled after `nowLocal`).
    void DeliverDue(int64_t nowLocal);
    /// Notifications that fell due and were not yet shown, oldest fire time first.
    std::vector<ScheduledNotification> Delivered() const;
    /// The UI has shown the delivered notifications.
    void DismissDelivered();
    std::vector<ScheduledNotification> Scheduled() const;
    std::vector<NotificationChannel> Channels() const;

    std::string filePath() const;

    /// Holds back the file writes of the calls made while it lives and writes the result
    /// once when it ends (rebuilding a schedule is several calls in a row, each otherwise a
    /// file replaced). The calls see their own changes meanwhile. Null: does nothing.
    class Batch {
    public:
        explicit Batch(LocalNotifications* service);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        LocalNotifications* m_service;
    };

private:
    struct State {
        std::vector<NotificationChannel> channels;
        std::vector<ScheduledNotification> scheduled;
        std::vector<ScheduledNotification> delivered;
        int nextId = 1;
    };
    State Load() const;
    void Store(const State& s) const;
    void Write(const State& s) const;
    std::string m_file;
    int m_batchDepth = 0;
    mutable std::optional<State> m_held;  // written when the outermost batch ends
};

/// The notification service in use (a LocalNotifications unless replaced).
NotificationService& Notifications();
/// The local stand-in when it is the one in use, else nullptr.
LocalNotifications* LocalNotificationsOrNull();
void SetNotifications(std::unique_ptr<NotificationService> service);

}  // namespace services
