/*
 * Keeps one player record in memory, `userInfo`, and has its setters write it whole to the store
 * through `SaveUserInfo`. `Initialize` reads the achievement ids and then calls `LoadUserInfo`,
 * which falls back to a new record when none can be read and brings the reminders into line with
 * `isPush`. `AddStar` and `AddBalance` refuse sums that go negative or overflow, while the timers
 * are kept as Unix stamps and compared with the current time. Values owned by other parts come
 * from a static hook if one is set, else from the singletons, else from a plain fallback.
 */
#include "data/player/user_manager.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

#include "data/logic/data_manager.h"
#include "data/logic/string_bag_storage.h"
#include "data/player/deployment_settings.h"
#include "data/player/prefs_serializer.h"
#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "engine/platform/player_prefs.h"
#include "game/flow/game_manager.h"
#include "services/analytics.h"
#include "services/game_services.h"
#include "services/notifications.h"
#include "ui/ui_manager.h"

namespace Velmora {

using Library::DateTime;
using Library::TimeSpan;
using Library::TimeUtility;

namespace {

struct Reminder {
    const char* key;
    int days;
};
constexpr Reminder kReminders[] = {{"push.d1", 1}, {"push.d2", 2}, {"push.d3", 3}, {"push.d7", 7}};

std::string Text(const std::string& key) {
    // The hook wins even when a data store exists. With neither, the key itself comes back and is
    // shown in place of the text.
    if (UserManager::getText) return UserManager::getText(key);
    if (DataManager* data = DataManager::Instance())
        return data->StringBagStorage()->GetString(key);
    return key;
}

// The global values; the logic data store is created before the manager at start-up.
const GlobalValue* GlobalValues() {
    DataManager* data = DataManager::Instance();
    if (!data) {
        engine::Log::Warning("UserManager: no logic data store; global values read as 0");
        return nullptr;
    }
    return &data->GlobalValueData();
}

void ShowMessage(const std::string& title, const std::string& text) {
    if (UserManager::openMessageBox) {
        UserManager::openMessageBox(title, text);
    } else if (UIManager* ui = UIManager::Instance()) {
        ui->OpenCommonPopup(UICommonPopup::POPUPTYPE::SMALL, title, text, false, {});
    } else {
        engine::Log::Warning("purchase refused (no message box in the scene): " + title + ": " +
                             text);
    }
}

// Gives 0 without a hook or a data store; `SetUserLevel` then ignores every level from 1 up.
int MaxLevel() {
    if (UserManager::userMaxLevel) return UserManager::userMaxLevel();
    const GlobalValue* g = GlobalValues();
    return g ? g->User_Max_Level : 0;
}

template <size_t N>
std::array<std::string, N> SettingList(const char* name) {
    std::vector<std::string> list = DeploymentSettings::GetList(name);
    // The copy below fills a fixed array: a longer list would run past its end and a shorter one
    // would leave empty ids, so both are refused with an error that names the two counts.
    if (list.size() != N)
        throw engine::Error(std::string("deployment settings: \"") + name + "\" must hold " +
                            std::to_string(N) + " ids, found " + std::to_string(list.size()));
    std::array<std::string, N> out;
    std::copy(list.begin(), list.end(), out.begin());
    return out;
}

std::string StampForNames(const DateTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d", t.Year(), t.Month(), t.Day(),
                  t.Hour(), t.Minute(), t.Second());
    return buf;
}

}  // namespace

void UserManager::Initialize() {
    aosAchieveKey = SettingList<5>("aosAchieveKey");
    iosAchieveKey = SettingList<5>("iosAchieveKey");
    LoadUserInfo();
}

int64_t UserManager::NowStamp() const {
    return TimeUtility::GetUnixTimestamp(TimeUtility::Now());
}

// ---- loading and saving ----

void UserManager::LoadUserInfo() {
    m_damagedKey.clear();
    m_damagedFile.clear();
    std::optional<Velmora::UserInfo> record;
    bool damaged = false;
    try {
        std::optional<std::string> text = PrefsSerializer::GetString(kUserInfoKey, "");
        if (text) {
            // Parsing and map decoding share one try block, so a failure in either counts as
            // damage. When no text is stored, `record` stays empty and `damaged` stays false,
            // which is the ordinary first start.
            record = Velmora::UserInfo::FromJson(*text);
            record->DecodeMaps();
        }
    } catch (const engine::Error& e) {
        // The backup has to come before the new record is started: `SetUserLevel` below saves
        // under the same key and would overwrite the stored text.
        BackUpDamagedRecord(PrefsSerializer::GetRaw(kUserInfoKey).value_or(""), e.what());
        // `DecodeMaps` can throw after `record` was filled, so a half-decoded record is dropped
        // here.
        record.reset();
        damaged = true;
    }

    if (record) {
        userInfo = std::move(*record);
    } else {
        // A damaged record is not a first start: keep the first-start markers when present.
        if (!damaged || !engine::PlayerPrefs::HasKey("firstlog"))
            engine::PlayerPrefs::SetInt("firstlog", 0);
        if (!damaged || !engine::PlayerPrefs::HasKey("firstpush"))
            engine::PlayerPrefs::SetInt("firstpush", 0);
        userInfo = Velmora::UserInfo{};
        // Called for its save as well as the level: this puts the new record in the store,
        // provided the maximum level is at least 1.
        SetUserLevel(1);
    }

    // The stand-in has no system tray: what fell due while the game was away is kept for
    // the UI before the schedule is rebuilt.
    if (auto* local = services::LocalNotificationsOrNull()) local->DeliverDue(NowStamp());
    if (userInfo.isPush)
        SetLocalPushBack();
    else
        services::Notifications().CancelAllScheduledNotifications();
}

void UserManager::BackUpDamagedRecord(const std::string& storedText, const std::string& why) {
    std::string stamp = StampForNames(TimeUtility::Now());
    std::string key = std::string(kUserInfoKey) + ".damaged-" + stamp;
    // A second backup within the same second gets a suffix that starts at 2, as in
    // userinfo.damaged-20240305-140709-2, so an earlier one is not overwritten.
    for (int n = 2; engine::PlayerPrefs::HasKey(key); ++n)
        key = std::string(kUserInfoKey) + ".damaged-" + stamp + "-" + std::to_string(n);
    engine::PlayerPrefs::SetString(key, storedText);
    m_damagedKey = key;

    namespace fs = std::filesystem;
    std::string db = engine::PlayerPrefs::filePath();
    fs::path folder = db.empty() ? fs::path(engine::Application::PersistentDataPath())
                                 : fs::path(db).parent_path();
    fs::path file = folder / (key + ".txt");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << storedText;
    // Flushing before the test brings buffered write errors into the stream state; otherwise a
    // full disk could pass for success.
    out.flush();
    if (out) {
        m_damagedFile = file.string();
    } else {
        engine::Log::Error("player record: the backup file " + file.string() +
                           " cannot be written");
    }
    engine::PlayerPrefs::Save();
    engine::Log::Error("player record: the stored record cannot be read (" + why +
                       "); it is kept unchanged under the stored setting \"" + key + "\"" +
                       (m_damagedFile.empty() ? std::string() : " and in " + m_damagedFile) +
                       "; a new record is started");
}

void UserManager::SaveUserInfo() {
    userInfo.EncodeMaps();
    PrefsSerializer::SetString(kUserInfoKey, userInfo.ToJson());
}

// ---- stages and stars ----

bool UserManager::AddStar(int n) {
    // The sum is taken in 64 bits so that it cannot overflow before it is tested. A negative `n`
    // spends stars: from a balance of 10, -4 leaves 6, while -11 is refused and nothing is saved.
    int64_t next = int64_t(userInfo.star) + n;
    if (next < 0) return false;
    if (next > std::numeric_limits<int>::max() ||
        (n > 0 && int64_t(userInfo.totalStar) + n > std::numeric_limits<int>::max())) {
        engine::Log::Warning("player record: star balance would overflow; change refused");
        return false;
    }
    // Counts stars gained and ignores spending, so it can exceed the balance and needs its own
    // overflow test above.
    if (n > 0) userInfo.totalStar += n;
    userInfo.star = int(next);
    SaveUserInfo();
    return true;
}

bool UserManager::SetStageStar(int stage, int star) {
    auto it = userInfo.stageStar.find(stage);
    if (it == userInfo.stageStar.end()) {
        userInfo.stageStar[stage] = star;
        // `AddStar` saves on success, the new entry included. The extra save covers a refused sum,
        // where the stage entry must still be stored.
        if (!AddStar(star)) SaveUserInfo();
        return false;
    }
    if (it->second < star) {
        int old = it->second;
        it->second = star;
        // Only the gain is credited: going from 1 star to 3 adds 2. A worse or equal result leaves
        // both entry and balance alone.
        if (!AddStar(star - old)) SaveUserInfo();
    }
    return true;
}

int UserManager::GetStageStar(int stage) {
    auto it = userInfo.stageStar.find(stage);
    if (it == userInfo.stageStar.end()) return 0;
    int e = it->second;
    if (e > 3) {
        // The balance is corrected by the excess: an entry of 5 takes 2 stars off, and in the
        // branch below an entry of -2 adds 2. `AddStar` saves before the entry itself is changed,
        // hence the second save.
        AddStar(3 - e);
        userInfo.stageStar[stage] = 3;
        SaveUserInfo();
    } else if (e < 0) {
        AddStar(-e);
        userInfo.stageStar[stage] = 0;
        SaveUserInfo();
    }
    return userInfo.stageStar[stage];
}

bool UserManager::GetChapterAllClear(int chapter) {
    int sum = 0;
    // Chapter 2 covers stages 16 to 30. `GetStageStar` returns 0 to 3, so 45 can only come from
    // fifteen threes. Because it may repair entries on the way, this check can write the record.
    for (int s = 15 * (chapter - 1) + 1; s <= 15 * chapter; ++s) sum += GetStageStar(s);
    return sum == 45;
}

void UserManager::SetLastClearStage(int stage) {
    if (stage <= userInfo.lastClearStage) return;
    // The numbers of the clear being recorded, as GameManager keeps them.
    GameManager* gm = GameManager::Instance();
    int current = currentStageNum ? currentStageNum() : gm ? gm->StageNum() : stage;
    int stars = currentStar ? currentStar() : gm ? gm->Star() : 3;
    services::Analytics().NewProgressionEvent(services::GAProgressionStatus::Complete,
                                              "Stage" + std::to_string(current), stars);
    services::Analytics().LevelComplete(current);
    userInfo.lastClearStage = stage;
    // Must follow the assignment, since the progress is computed from `lastClearStage`.
    CheckAchieve();
    SaveUserInfo();
}

void UserManager::SetLastPlayStage(int stage) {
    userInfo.lastPlayStage = stage;
    SaveUserInfo();
}

// ---- settings ----

void UserManager::SetSound(bool on) {
    userInfo.isBGM = on;
    SaveUserInfo();
}

void UserManager::SetVibe(bool on) {
    userInfo.isVibe = on;
    SaveUserInfo();
}

void UserManager::SetPush(bool on) {
    userInfo.isPush = on;
    SaveUserInfo();
    if (on)
        SetLocalPushBack();
    else
        services::Notifications().CancelAllScheduledNotifications();
}

// ---- achievements and sign-in ----

void UserManager::CheckAchieve() {
    auto& gs = services::GameServices();
    if (!gs.IsAuthenticated()) return;
    for (int i = 0; i < 5; ++i) {
        // Percentage of each milestone: at stage 50 the five values are 100, 50, 25, about 16.7
        // and 12.5. Without the casts, integer division would give 0 for every milestone not yet
        // reached.
        float p = float(userInfo.lastClearStage) / float(kMilestones[i]) * 100.0f;
        gs.ReportProgress(aosAchieveKey[size_t(i)], double(p));
    }
}

void UserManager::SetSocialLogin() {
    PrefsSerializer::SetInt(socialLoginKey, 1);
}

bool UserManager::GetSocialLogin() const {
    // The presence of the key is the flag; the stored 1 is not looked at.
    return PrefsSerializer::HasKey(socialLoginKey);
}

// ---- wallet ----

bool UserManager::AddBalance(int& balance, int n, const char* titleKey, const char* textKey) {
    // `balance` refers to a field of `userInfo`, so the save below stores the new value. With 30
    // coins and `n` = -50 the sum is -20: the message box opens and the balance stays 30. An
    // overflow is refused with a log line alone.
    int64_t next = int64_t(balance) + n;
    if (next < 0) {
        ShowMessage(Text(titleKey), Text(textKey));
        return false;
    }
    if (next > std::numeric_limits<int>::max()) {
        engine::Log::Warning("player record: balance would overflow; change refused");
        return false;
    }
    balance = int(next);
    SaveUserInfo();
    return true;
}

bool UserManager::AddCoin(int n) {
    return AddBalance(userInfo.coin, n, "uicommon_purchasefail", "uicommon_notenoughtcoin");
}
bool UserManager::AddJewel(int n) {
    return AddBalance(userInfo.jewel, n, "uicommon_purchasefail", "uicommon_notenoughtjewel");
}
bool UserManager::AddAcorn(int n) {
    return AddBalance(userInfo.acorn, n, "uicommon_failtitle", "uicommon_notenoughacorn");
}

void UserManager::SetCoin(int n) {
    userInfo.coin = n;
    SaveUserInfo();
}
void UserManager::SetJewel(int n) {
    userInfo.jewel = n;
    SaveUserInfo();
}
void UserManager::SetAcorn(int n) {
    userInfo.acorn = n;
    SaveUserInfo();
}

void UserManager::AddReward(REWARD_TYPE type, int amount) {
    switch (type) {
        case REWARD_TYPE::COIN:
            AddCoin(amount);
            break;
        case REWARD_TYPE::JEWEL:
            AddJewel(amount);
            break;
        case REWARD_TYPE::STAR:
            AddStar(amount);
            break;
        default:
            break;
    }
}

// ---- room, level, collection ----

void UserManager::AddInterior(const std::string& key) {
    // Owning an item means that its key is present, which is also what `HasInterior` tests, not
    // the stored bool. A repeated unlock returns early and spares a save.
    if (userInfo.roomInterior.count(key)) return;
    userInfo.roomInterior[key] = true;
    SaveUserInfo();
}

bool UserManager::HasInterior(const std::string& key) const {
    return userInfo.roomInterior.count(key) != 0;
}

bool UserManager::AllUnlockInterior(int floor) const {
    for (int item = 1; item <= 8; ++item)
        if (!HasInterior("Room" + std::to_string(floor) + std::to_string(item))) return false;
    return true;
}

int UserManager::AllUnlockInteriorCount() const {
    int n = 0;
    for (int f = 1; f <= userInfo.userLevel; ++f)
        if (AllUnlockInterior(f)) ++n;
    return n;
}

bool UserManager::AddUserLevel() {
    if (userInfo.userLevel >= MaxLevel()) return false;
    ++userInfo.userLevel;
    SaveUserInfo();
    return true;
}

void UserManager::SetUserLevel(int level) {
    if (level > MaxLevel()) return;
    userInfo.userLevel = level;
    SaveUserInfo();
}

void UserManager::SetLeaderHamster(int id) {
    userInfo.leaderHamsterId = id;
    SaveUserInfo();
}

bool UserManager::GetRewardCollection(int key) const {
    return userInfo.userCollection.count(key) != 0;
}

// ---- timers ----

void UserManager::SetFreeGachaTime() {
    userInfo.lastFreeGachaTimeStamp = NowStamp();
    SaveUserInfo();
}

namespace {
// The moment the next free draw opens: a stamp of 10:00 with a wait of 60 minutes gives 11:00.
// Without a hook or global values the wait is 0 minutes.
DateTime FreeGachaMoment(int64_t stamp) {
    int minutes = 0;
    if (UserManager::gachaFreeADTime) {
        minutes = UserManager::gachaFreeADTime();
    } else if (const GlobalValue* g = GlobalValues()) {
        minutes = g->Gacha_FreeADTime;
    }
    return TimeUtility::GetTimeFromTimestamp(stamp).AddMinutes(minutes);
}
}  // namespace

bool UserManager::CheckFreeGachaTime() const {
    return FreeGachaMoment(userInfo.lastFreeGachaTimeStamp) < TimeUtility::Now();
}

TimeSpan UserManager::GetRemainingFreeGachaTime() const {
    // Zero or negative once the moment has passed, so a countdown has to allow for that.
    return FreeGachaMoment(userInfo.lastFreeGachaTimeStamp) - TimeUtility::Now();
}

void UserManager::SetLastDailyEventTime() {
    userInfo.lastDailyEventTimeStamp = NowStamp();
    SaveUserInfo();
}
void UserManager::SetLastAttendanceTime() {
    userInfo.lastAttendanceTimeStamp = NowStamp();
    SaveUserInfo();
}
void UserManager::SetLastHUDJewelADTime() {
    userInfo.lastHUDJewelAdTime = NowStamp();
    SaveUserInfo();
}
void UserManager::SetLastHUDAcornADTime() {
    userInfo.lastHUDAcornAdTime = NowStamp();
    SaveUserInfo();
}
void UserManager::SetLastEventShowTime() {
    userInfo.lastEventShowTime = NowStamp();
    SaveUserInfo();
}

DateTime UserManager::GetLastDailyEventTime() const {
    return TimeUtility::GetTimeFromTimestamp(userInfo.lastDailyEventTimeStamp);
}
DateTime UserManager::GetLastAttendanceTime() const {
    return TimeUtility::GetTimeFromTimestamp(userInfo.lastAttendanceTimeStamp);
}
DateTime UserManager::GetLastHUDJewelADTIme() const {
    return TimeUtility::GetTimeFromTimestamp(userInfo.lastHUDJewelAdTime);
}
DateTime UserManager::GetLastHUDAcornADTIme() const {
    return TimeUtility::GetTimeFromTimestamp(userInfo.lastHUDAcornAdTime);
}
DateTime UserManager::GetLastEventShowTime() const {
    // A stamp of 0 stands for "not shown yet" and maps to the earliest date instead of 1970.
    if (userInfo.lastEventShowTime == 0) return DateTime::MinValue();
    return TimeUtility::GetTimeFromTimestamp(userInfo.lastEventShowTime);
}

// ---- reminders ----

void UserManager::SetLocalPushBack() {
    auto& service = services::Notifications();
    // The schedule is rebuilt in a row of calls: the local stand-in writes its file once.
    services::LocalNotifications::Batch batch(services::LocalNotificationsOrNull());
    // Cancelling first keeps repeated calls from piling up duplicate reminders. It also comes
    // before the `isPush` test, so that a player who switched reminders off is left with none.
    service.CancelAllScheduledNotifications();
    if (!userInfo.isPush) return;
    // Built once: GCC 12 misreads the short-string copies of a fresh local here.
    static const services::NotificationChannel channel = [] {
        services::NotificationChannel c;
        c.id = kPushChannelId;
        c.name = "ZK";
        c.description = "Generic notifications";
        c.importance = services::Importance::High;
        return c;
    }();
    // The channel has to exist before the notifications that name its id are sent.
    service.RegisterNotificationChannel(channel);
    for (const Reminder& r : kReminders) {
        services::Notification n;
        n.title = productName;
        n.text = Text(r.key);
        n.smallIcon = "icon_1";
        n.fireTime = TimeUtility::GetUnixTimestamp(TimeUtility::CalculatePushDay(r.days));
        service.SendNotification(n, kPushChannelId);
    }
}

}  // namespace Velmora
