/*
 * Checks the player record that UserManager loads, repairs, changes and saves, along with the
 * reminders, events and achievement reports that follow from it. The fixture fixes the clock, the
 * time zone, the texts and the limits through static hooks, and these must be in place before a
 * manager is created. A test then starts a manager, changes the record through its methods or
 * directly, and looks at the stored text or at a second manager that loaded it. Settings, hooks
 * and services are shared by the whole process, so each test sets them up and clears them again.
 */
#include "data/player/user_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "data/logic/data_manager.h"
#include "data/logic/string_bag_storage.h"
#include "data/player/deployment_settings.h"
#include "data/player/prefs_serializer.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/platform/player_prefs.h"
#include "services/analytics.h"
#include "services/game_services.h"
#include "services/notifications.h"
#include "tests/support/headless_game.h"

namespace {

namespace fs = std::filesystem;
using engine::PlayerPrefs;
using Velmora::PrefsSerializer;
using Velmora::REWARD_TYPE;
using Velmora::UserManager;
using Velmora::Library::DateTime;
using Velmora::Library::TimeUtility;

// Nine hours ahead of UTC, in seconds. The zone hook and SetLocalNow both use it; if they
// differed, local times in the tests would no longer match those the manager sees.
constexpr int64_t kZone = 9 * 3600;

// Holds the headless game and records what the manager shows or asks for. The manager itself is
// not kept here: a restart replaces it, so tests hold the current pointer themselves.
class UserManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The services are global, so those of an earlier test are dropped before this test's game
        // is created.
        services::SetAnalytics(nullptr);
        services::SetGameServices(nullptr);
        services::SetNotifications(nullptr);
        UserManager::openMessageBox = [this](const std::string& t, const std::string& d) {
            boxes.push_back({t, d});
        };
        // Returns the key with a prefix, so a test can tell which text was asked for and that it
        // went through the lookup.
        UserManager::getText = [](const std::string& key) { return "text:" + key; };
        UserManager::userMaxLevel = [] { return 5; };
        UserManager::gachaFreeADTime = [] { return 10; };
        // Reads the member at the time of the call, so a test can change currentStage after the
        // manager has started.
        UserManager::currentStageNum = [this] { return currentStage; };
        UserManager::currentStar = [] { return 3; };
        SetLocalNow(DateTime(2026, 12, 21, 20, 0, 0));  // Monday 20:00
        TimeUtility::SetTimeZone([](DateTime) { return kZone; });
        game = std::make_unique<testing_support::HeadlessGame>();
    }
    void TearDown() override {
        // The game goes first, while the hooks and services still stand, so whatever ends with it
        // can still call them.
        game.reset();
        // Two of the hooks hold a pointer to this fixture and would dangle once it is gone, so all
        // of them are emptied.
        UserManager::openMessageBox = {};
        UserManager::getText = {};
        UserManager::userMaxLevel = {};
        UserManager::gachaFreeADTime = {};
        UserManager::currentStageNum = {};
        UserManager::currentStar = {};
        TimeUtility::SetClock({});
        TimeUtility::SetTimeZone({});
        services::SetAnalytics(nullptr);
        services::SetGameServices(nullptr);
        services::SetNotifications(nullptr);
    }
    // Takes a local time and stores the matching UTC time: 20:00 becomes 11:00 UTC. The clock
    // returns this fixed value and stands still until the next call, which is why the tests can
    // compare times exactly.
    void SetLocalNow(DateTime local) {
        DateTime utc = local.AddSeconds(double(-kZone));
        TimeUtility::SetClock([utc] { return utc; });
    }
    UserManager* Start() {
        UserManager* um = UserManager::Create();
        // An ASSERT can't be used in a function that returns a value, so a null result is reported
        // here but still handed to the caller.
        EXPECT_NE(um, nullptr);
        return um;
    }
    // The next start of the game: the frame ends (settings written), a new manager loads.
    UserManager* Restart(UserManager* um) {
        game->Step();
        // The old manager is gone before the new one is created. The pointer passed in is dead
        // from here on, so callers must go on with the returned one.
        engine::DestroyImmediate(um->gameObject());
        return Start();
    }
    // Gives the record as plain JSON, read back through the serializer. A result without a value
    // becomes a marker that can't be mistaken for an empty text.
    std::string StoredRecord() {
        return PrefsSerializer::GetString("userinfo", "").value_or("<none>");
    }
    services::LocalAnalytics& analytics() {
        // The cast to a reference throws std::bad_cast if some other kind of analytics is
        // installed, so a wrong setup fails at once.
        return dynamic_cast<services::LocalAnalytics&>(services::Analytics());
    }
    // These helpers dereference the pointer directly, so they may be used only while the local
    // services are installed.
    services::LocalNotifications& notifications() { return *services::LocalNotificationsOrNull(); }
    services::LocalGameServices& gameServices() { return *services::LocalGameServicesOrNull(); }
    void SignIn() {
        gameServices().Authenticate({});
        // The answer to a sign-in arrives in a later frame, so one has to run before the state is
        // checked.
        game->Step();
        ASSERT_TRUE(gameServices().IsAuthenticated());
    }

    std::unique_ptr<testing_support::HeadlessGame> game;
    std::vector<std::pair<std::string, std::string>> boxes;
    int currentStage = 0;
};

TEST_F(UserManagerTest, FirstStartStoresANewRecordAndSchedulesReminders) {
    UserManager* um = Start();
    EXPECT_EQ(PlayerPrefs::GetInt("firstlog", -1), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("firstpush", -1), 0);
    // Maps are stored as JSON text inside a JSON string, hence the escaped quotes. The keys and
    // values are two lists that belong together by position; here both are empty.
    const std::string empty = R"("{\"keys\":[],\"values\":[]}")";
    // The whole text is compared, so a new, renamed or moved field shows up here. The value
    // -62135596800 is the first second of year 1 in Unix time and reads back as
    // DateTime::MinValue(). lastEventShowTime starts at 0 instead, yet its getter gives MinValue()
    // as well.
    EXPECT_EQ(
        StoredRecord(),
        R"({"isBGM":true,"isSFX":true,"isVibe":true,"isPush":true,"totalStar":0,"star":0,)"
        R"("jsonStageStar":)" +
            empty + R"(,"jsonRoomInterior":)" + empty +
            R"(,"lastClearStage":0,"lastPlayStage":1,"jewel":0,"coin":0,"acorn":0,)"
            R"("lastFreeGachaTimeStamp":-62135596800,"userLevel":1,"userHeart":0,"gachaM":0,)"
            R"("leaderHamsterId":0,"jsonUserHamster":"","jsonUserCollection":)" +
            empty + R"(,"jsonRoomCareTime":)" + empty + R"(,"jsonRoomCareNumber":)" + empty +
            R"(,"lastDailyEventTimeStamp":-62135596800,"lastAttendanceTimeStamp":-62135596800,)"
            R"("lastHUDJewelAdTime":-62135596800,"lastHUDAcornAdTime":-62135596800,)"
            R"("lastEventShowTime":0})");
    EXPECT_EQ(um->aosAchieveKey[0].size(), 18u);
    EXPECT_TRUE(um->iosAchieveKey[4].ends_with(".level400"));

    // From Monday 20:00: Tuesday, Wednesday, Thursday and next Monday at 18:00.
    auto scheduled = notifications().Scheduled();
    ASSERT_EQ(scheduled.size(), 4u);
    const DateTime expected[] = {DateTime(2026, 12, 22, 18, 0, 0), DateTime(2026, 12, 23, 18, 0, 0),
                                 DateTime(2026, 12, 24, 18, 0, 0),
                                 DateTime(2026, 12, 28, 18, 0, 0)};
    const char* keys[] = {"push.d1", "push.d2", "push.d3", "push.d7"};
    for (size_t i = 0; i < 4; ++i) {
        const auto& n = scheduled[i];
        EXPECT_EQ(n.channel, "Velmora");
        EXPECT_EQ(n.notification.title, "Sweet Ink");
        EXPECT_EQ(n.notification.text, std::string("text:") + keys[i]);
        EXPECT_EQ(n.notification.smallIcon, "icon_1");
        // Each reminder fires once; the next start of the game plans a new set of four.
        EXPECT_FALSE(n.notification.repeatInterval);
        EXPECT_EQ(n.notification.fireTime, TimeUtility::GetUnixTimestamp(expected[i])) << i;
    }
    auto channels = notifications().Channels();
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0].id, "Velmora");
    EXPECT_EQ(channels[0].name, "ZK");
    EXPECT_EQ(channels[0].description, "Generic notifications");
    EXPECT_EQ(channels[0].importance, services::Importance::High);
    EXPECT_FALSE(channels[0].enableVibration || channels[0].canShowBadge);
}

TEST_F(UserManagerTest, StarBookkeepingAndRepairs) {
    UserManager* um = Start();
    // The first result for stage 5 adds 2 stars, the better one adds just the difference of 1, and
    // the worse one changes nothing. The return value does not say whether something changed: the
    // last call leaves all as it was and still returns true.
    EXPECT_FALSE(um->SetStageStar(5, 2));
    EXPECT_EQ(um->userInfo.star, 2);
    EXPECT_EQ(um->userInfo.totalStar, 2);
    EXPECT_TRUE(um->SetStageStar(5, 3));
    EXPECT_EQ(um->userInfo.star, 3);
    EXPECT_EQ(um->userInfo.totalStar, 3);
    EXPECT_TRUE(um->SetStageStar(5, 1));
    EXPECT_EQ(um->GetStageStar(5), 3);
    EXPECT_EQ(um->userInfo.star, 3);

    // Spending 4 of 3 stars is refused as a whole, not cut down to 3.
    EXPECT_FALSE(um->AddStar(-4));
    EXPECT_EQ(um->GetStar(), 3);
    EXPECT_TRUE(um->AddStar(-1));
    EXPECT_EQ(um->userInfo.totalStar, 3) << "spending never lowers the total";

    // Out-of-range entries are repaired on reading, and the repair is stored.
    um->userInfo.stageStar[7] = 5;
    um->userInfo.stageStar[8] = -1;
    um->userInfo.star = 4;
    // The entry of 5 is cut to 3 and the surplus of 2 is taken off the balance, so 4 becomes 2.
    // For stage 8 the entry rises from -1 to 0 and the balance follows by 1, back to 3.
    EXPECT_EQ(um->GetStageStar(7), 3);
    EXPECT_EQ(um->userInfo.star, 2);
    EXPECT_EQ(um->GetStageStar(8), 0);
    EXPECT_EQ(um->userInfo.star, 3);
    EXPECT_EQ(um->GetStageStar(99), 0);
    um = Restart(um);
    // Reading with at() throws if the entry is missing, so this also shows that the repaired
    // entries are kept, even the one that is now 0.
    EXPECT_EQ(um->userInfo.stageStar.at(7), 3);
    EXPECT_EQ(um->userInfo.stageStar.at(8), 0);
    EXPECT_EQ(um->userInfo.star, 3);
}

TEST_F(UserManagerTest, ChapterClearLooksAtItsFifteenStages) {
    UserManager* um = Start();
    // Chapter 2 covers stages 16 to 30: it starts at (2 - 1) * 15 + 1 and ends at 2 * 15.
    for (int s = 16; s <= 30; ++s) um->SetStageStar(s, 3);
    EXPECT_TRUE(um->GetChapterAllClear(2));
    EXPECT_FALSE(um->GetChapterAllClear(1));
    um->userInfo.stageStar.erase(30);
    // There are again fifteen stages with three stars, but 31 lies in the next chapter and can't
    // stand in for the missing 30.
    um->SetStageStar(31, 3);
    EXPECT_FALSE(um->GetChapterAllClear(2));
}

TEST_F(UserManagerTest, LastClearStageReportsProgressAndAchievements) {
    UserManager* um = Start();
    // Set directly, so no event is sent for it. The lower stage that follows must neither replace
    // it nor be reported.
    um->userInfo.lastClearStage = 12;
    um->SetLastClearStage(10);
    EXPECT_EQ(um->GetLastClearStage(), 12);
    EXPECT_TRUE(analytics().events().empty());

    // 49 → 50 while signed in: the first milestone is reached, the second is half way.
    um->userInfo.lastClearStage = 49;
    SignIn();
    currentStage = 50;
    um->SetLastClearStage(50);
    EXPECT_EQ(um->GetLastClearStage(), 50);
    const auto& events = analytics().events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["status"], "Complete");
    EXPECT_EQ(events[0]["progression01"], "Stage50");
    // The score equals what the currentStar hook returns.
    EXPECT_EQ(events[0]["score"], 3);
    EXPECT_EQ(events[1]["event"], "level_complete");
    EXPECT_EQ(events[1]["level"], 50);
    const auto& reports = gameServices().reports();
    ASSERT_EQ(reports.size(), 5u);
    // Stage 50 measured against 50, 100, 200, 300 and 400. The fourth share has no exact binary
    // form, so it is worked out in float and then widened; a calculation in double would differ in
    // the last digits, and the comparison is exact.
    const double expected[] = {100, 50, 25, double(50.0f / 300.0f * 100.0f), 12.5};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(reports[i].first, um->aosAchieveKey[i]);
        EXPECT_EQ(reports[i].second, expected[i]);
    }
    auto stored = gameServices().Achievements();
    ASSERT_EQ(stored.size(), 5u);
    EXPECT_TRUE(stored[0].unlocked);
    EXPECT_FALSE(stored[1].unlocked);
    // The file is plain JSON in the data folder.
    EXPECT_TRUE(fs::exists(game->dataDir() + "/achievements.json"));
    // Stored right away, so the record read at the next start has it.
    EXPECT_NE(StoredRecord().find(R"("lastClearStage":50)"), std::string::npos);

    // Progress is not limited to 100, and nothing is reported without a signed-in user.
    um->userInfo.lastClearStage = 300;
    um->CheckAchieve();
    // The list of reports keeps growing, so index 5 is the first report of this second round: 300
    // / 50 * 100 = 600.
    EXPECT_EQ(gameServices().reports()[5].second, 600.0);
    gameServices().SignOut();
    um->CheckAchieve();
    // Five from each of the two signed-in rounds; the call after SignOut added none.
    EXPECT_EQ(gameServices().reports().size(), 10u);
}

TEST_F(UserManagerTest, RefusedPurchasesTellThePlayerAndKeepTheBalance) {
    UserManager* um = Start();
    um->SetCoin(5);
    um->SetJewel(1);
    struct Case {
        // A pointer to the method lets one loop run the same checks on all three currencies, which
        // differ in their texts alone.
        bool (UserManager::*add)(int);
        const char* title;
        const char* text;
    };
    const Case cases[] = {
        {&UserManager::AddCoin, "uicommon_purchasefail", "uicommon_notenoughtcoin"},
        {&UserManager::AddJewel, "uicommon_purchasefail", "uicommon_notenoughtjewel"},
        {&UserManager::AddAcorn, "uicommon_failtitle", "uicommon_notenoughacorn"},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so that the count of one box belongs to this refusal.
        boxes.clear();
        EXPECT_FALSE((um->*c.add)(-10));
        ASSERT_EQ(boxes.size(), 1u) << c.text;
        EXPECT_EQ(boxes[0].first, std::string("text:") + c.title);
        EXPECT_EQ(boxes[0].second, std::string("text:") + c.text);
    }
    EXPECT_EQ(um->GetCoin(), 5);
    EXPECT_EQ(um->GetJewel(), 1);
    EXPECT_EQ(um->GetAcorn(), 0);
    boxes.clear();
    // Spending the exact balance is allowed, 5 - 5 = 0; a refusal needs a result below zero.
    EXPECT_TRUE(um->AddCoin(-5));
    EXPECT_EQ(um->GetCoin(), 0);
    EXPECT_TRUE(boxes.empty());

    // Without a message box (no UI in the scene) the refusal is still told, in the log.
    UserManager::openMessageBox = {};
    {
        engine::Log::Capture log;
        EXPECT_FALSE(um->AddJewel(-5));
        EXPECT_TRUE(log.Contains("text:uicommon_notenoughtjewel"));
    }
    EXPECT_EQ(um->GetJewel(), 1);

    // Rewards: acorns are not a reward kind.
    um->AddReward(REWARD_TYPE::Acorn, 10);
    EXPECT_EQ(um->GetAcorn(), 0);
    um->AddReward(REWARD_TYPE::COIN, 3);
    um->AddReward(REWARD_TYPE::JEWEL, 2);
    um->AddReward(REWARD_TYPE::STAR, 4);
    EXPECT_EQ(um->GetCoin(), 3);
    // The 1 jewel kept through the refused spending plus the reward of 2.
    EXPECT_EQ(um->GetJewel(), 3);
    EXPECT_EQ(um->GetStar(), 4);
}

TEST_F(UserManagerTest, SavedRecordLoadsBackWhole) {
    UserManager* um = Start();
    um->SetStageStar(1, 3);
    um->SetStageStar(2, 2);
    // Adds Room11 to Room18, the room number followed by the item. These eight complete room 1,
    // while the single Room21 leaves room 2 incomplete, so the count of finished rooms is 1.
    for (int item = 1; item <= 8; ++item) um->AddInterior("Room1" + std::to_string(item));
    um->AddInterior("Room21");
    // These three maps are filled directly and not through a setter, so they come back after the
    // restart only if a save writes the record as a whole.
    um->userInfo.userCollection = {{4, true}, {9, false}};
    um->userInfo.roomCareTime = {{1, 1797883200}, {2, Velmora::UserInfo::kZeroDate}};
    um->userInfo.roomCareNumber = {{1, 7}};
    um->SetLeaderHamster(3);
    um->SetSound(false);
    um->SetVibe(false);
    um->SetLastPlayStage(14);
    EXPECT_TRUE(um->AddUserLevel());
    um->SetLastEventShowTime();
    um->SetLastHUDJewelADTime();
    // Read by position: stage 1 has 3 stars and stage 2 has 2.
    EXPECT_NE(StoredRecord().find(R"("jsonStageStar":"{\"keys\":[1,2],\"values\":[3,2]}")"),
              std::string::npos);

    // A copy is needed, because the restart destroys the manager that owns the record.
    Velmora::UserInfo before = um->userInfo;
    um = Restart(um);
    const auto& after = um->userInfo;
    EXPECT_EQ(after.stageStar, before.stageStar);
    EXPECT_EQ(after.roomInterior, before.roomInterior);
    EXPECT_EQ(after.userCollection, before.userCollection);
    EXPECT_EQ(after.roomCareTime, before.roomCareTime);
    EXPECT_EQ(after.roomCareNumber, before.roomCareNumber);
    // Covers the plain fields as well; the separate map checks above make it easier to see which
    // map went wrong.
    EXPECT_EQ(after.ToJson(), before.ToJson());
    EXPECT_EQ(after.jsonUserHamster, "");
    EXPECT_FALSE(um->GetSoundEnable());
    EXPECT_FALSE(um->GetVibe());
    EXPECT_EQ(um->GetLastPlayStage(), 14);
    EXPECT_EQ(um->GetUserLevel(), 2);
    EXPECT_TRUE(um->AllUnlockInterior(1));
    EXPECT_FALSE(um->AllUnlockInterior(2));
    EXPECT_EQ(um->AllUnlockInteriorCount(), 1);
    EXPECT_EQ(um->GetLastEventShowTime(), DateTime(2026, 12, 21, 20, 0, 0));
    EXPECT_EQ(um->GetLastHUDJewelADTIme(), DateTime(2026, 12, 21, 20, 0, 0));
    // Never set in this test, so the starting value has to survive the round trip too.
    EXPECT_EQ(um->GetLastDailyEventTime(), DateTime::MinValue());
    EXPECT_EQ(PlayerPrefs::GetInt("firstlog", -1), 0) << "a loaded record leaves the markers alone";
}

TEST_F(UserManagerTest, LevelsAndTimers) {
    UserManager* um = Start();
    EXPECT_EQ(um->GetLastEventShowTime(), DateTime::MinValue());
    // The hook puts the highest level at 5. A request for 6 is ignored and not lowered to 5, so
    // the level stays at 1.
    um->SetUserLevel(6);
    EXPECT_EQ(um->GetUserLevel(), 1);
    um->SetUserLevel(5);
    EXPECT_FALSE(um->AddUserLevel());
    EXPECT_EQ(um->GetUserLevel(), 5);

    // Starts the wait at the fixed time of 20:00 with the hook's 10 minutes, so it ends at 20:10.
    um->SetFreeGachaTime();
    EXPECT_FALSE(um->CheckFreeGachaTime());
    EXPECT_EQ(um->GetRemainingFreeGachaTime().TotalMinutes(), 10.0);
    SetLocalNow(DateTime(2026, 12, 21, 20, 11, 0));
    EXPECT_TRUE(um->CheckFreeGachaTime());
    // At 20:11 the remaining time is one minute below zero: it is not cut off at 0, so callers
    // that show it have to expect negative values.
    EXPECT_EQ(um->GetRemainingFreeGachaTime().TotalMinutes(), -1.0);
}

TEST_F(UserManagerTest, RemindersFollowTheSettingAndDueOnesAreKeptForTheUI) {
    UserManager* um = Start();
    // Turning the setting off empties the schedule at once, without waiting for a restart.
    um->SetPush(false);
    EXPECT_TRUE(notifications().Scheduled().empty());
    um = Restart(um);
    EXPECT_TRUE(notifications().Scheduled().empty()) << "reminders off: a start schedules nothing";
    um->SetPush(true);
    EXPECT_EQ(notifications().Scheduled().size(), 4u);

    // The game comes back on Wednesday evening: the first two reminders fell due.
    SetLocalNow(DateTime(2026, 12, 23, 19, 0, 0));
    um = Restart(um);
    auto due = notifications().Delivered();
    // The reminders of the 22nd and 23rd at 18:00 lie before the new time of the 23rd at 19:00.
    // They move to the delivered list, which the new planning must leave alone.
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0].notification.text, "text:push.d1");
    EXPECT_EQ(due[1].notification.text, "text:push.d2");
    auto scheduled = notifications().Scheduled();
    // The old reminder for Thursday the 24th was still open, and the new set begins on that same
    // day. Four entries and not five show that the old schedule is replaced, not added to.
    ASSERT_EQ(scheduled.size(), 4u);
    EXPECT_EQ(scheduled[0].notification.fireTime,
              TimeUtility::GetUnixTimestamp(DateTime(2026, 12, 24, 18, 0, 0)));
    notifications().DismissDelivered();
    EXPECT_TRUE(notifications().Delivered().empty());
}

TEST_F(UserManagerTest, SocialLoginMarkerIsEnciphered) {
    UserManager* um = Start();
    // Taken before the change, to show at the end that the marker is kept apart from the record.
    std::string record = StoredRecord();
    EXPECT_FALSE(um->GetSocialLogin());
    um->SetSocialLogin();
    EXPECT_TRUE(um->GetSocialLogin());
    // Nothing may stand in the settings under the plain name.
    EXPECT_FALSE(PlayerPrefs::HasKey("socialloginkey"));
    EXPECT_EQ(StoredRecord(), record);
}

TEST_F(UserManagerTest, DamagedRecordIsBackedUpAndANewOneStarted) {
    struct Case {
        const char* what;
        std::string stored;  // the raw stored text
        // Stores the digits as a number and not as text, so that the entry has the wrong type; the
        // backup is still expected as text.
        bool asWholeNumber = false;
    };
    // Each case gets one layer further before it fails: the type of the entry, the Base64 text,
    // the JSON, a member's type, and last the range and uniqueness of keys inside a nested map.
    const Case cases[] = {
        {"a whole number where the text belongs", "12345", true},
        {"not Base64", "%%%garbage%%%"},
        {"not JSON", PrefsSerializer::Encipher("{\"isBGM\":tru")},
        {"wrong member type", PrefsSerializer::Encipher(R"({"coin":"many"})")},
        {"stage number out of range",
         PrefsSerializer::Encipher(R"({"jsonStageStar":"{\"keys\":[1e300],\"values\":[3]}"})")},
        {"duplicate map key",
         PrefsSerializer::Encipher(R"({"jsonStageStar":"{\"keys\":[1,1],\"values\":[3,3]}"})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerPrefs::DeleteAll();
        // A first start would write 0 here, so a 1 that survives shows that damage is not treated
        // as a first start.
        PlayerPrefs::SetInt("firstlog", 1);
        if (c.asWholeNumber)
            PlayerPrefs::SetInt(PrefsSerializer::HashedKey("userinfo"), std::stoi(c.stored));
        else
            PlayerPrefs::SetString(PrefsSerializer::HashedKey("userinfo"), c.stored);
        // Started before the manager, since the damage is found and logged while it loads.
        engine::Log::Capture log;
        UserManager* um = Start();
        ASSERT_FALSE(um->damagedBackupKey().empty());
        // The backup holds the text exactly as it was stored, still enciphered where it was, so
        // nothing of the player's data is lost by the new record.
        EXPECT_EQ(PlayerPrefs::GetString(um->damagedBackupKey()), c.stored);
        // Opened as binary, so that no conversion of line ends can hide a difference.
        std::ifstream in(um->damagedBackupFile(), std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), c.stored);
        EXPECT_EQ(fs::path(um->damagedBackupFile()).parent_path(), fs::path(game->dataDir()));
        EXPECT_TRUE(log.Contains(um->damagedBackupKey()));
        EXPECT_FALSE(log.Contains(Velmora::DeploymentSettings::PrefsPassPhrase()))
            << "settings are never logged";
        // A new record, stored; the first-open marker is not reset.
        EXPECT_EQ(um->userInfo.coin, 0);
        EXPECT_NE(StoredRecord().find(R"("userLevel":1)"), std::string::npos);
        EXPECT_EQ(PlayerPrefs::GetInt("firstlog"), 1);
        // Removes the manager, so that the next case loads its own damaged record with a new one.
        engine::DestroyImmediate(um->gameObject());
    }
}

TEST_F(UserManagerTest, DamagedSettingsFileStillStartsTheGame) {
    // Closed first, so that the file is overwritten while the settings don't have it open. The
    // next use opens it again without a call from here.
    PlayerPrefs::Close();
    const std::string file = game->dataDir() + "/prefs.sqlite3";
    // The bytes carry no SQLite header, so the file can't be opened as a database.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(2048, '\x01');
    UserManager* um = Start();
    EXPECT_FALSE(PlayerPrefs::lastMovedAside().empty());
    EXPECT_TRUE(fs::exists(PlayerPrefs::lastMovedAside()));
    EXPECT_EQ(um->GetLastPlayStage(), 1);
    // Lets frames end, as that is when settings are written; the new record must then be readable
    // from the replacement file.
    game->Step(3);
    EXPECT_NE(StoredRecord(), "<none>");
}

// At start-up the logic data store exists first: texts and global values come from it.
TEST_F(UserManagerTest, ReadsTextsAndLimitsFromTheLogicDataStore) {
    // With these hooks empty, the manager takes its texts and limits from the data store. The
    // message box hook stays, so refusals can still be read.
    UserManager::getText = {};
    UserManager::userMaxLevel = {};
    UserManager::gachaFreeADTime = {};
    Velmora::DataManager* data = Velmora::DataManager::Create();
    ASSERT_NE(data, nullptr);
    // Read from the data and not written out here, so the test holds when the game's values are
    // changed.
    const int maxLevel = data->GlobalValueData().User_Max_Level;
    ASSERT_GE(maxLevel, 1);
    UserManager* um = Start();

    auto scheduled = notifications().Scheduled();
    ASSERT_EQ(scheduled.size(), 4u);
    EXPECT_EQ(scheduled[0].notification.text, data->StringBagStorage()->GetString("push.d1"));
    // A lookup that merely hands back the key would pass the check above, so this makes sure that
    // a real text was found.
    EXPECT_NE(scheduled[0].notification.text, "push.d1");

    EXPECT_FALSE(um->AddCoin(-1));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, data->StringBagStorage()->GetString("uicommon_purchasefail"));

    um->SetUserLevel(maxLevel);
    EXPECT_EQ(um->GetUserLevel(), maxLevel);
    EXPECT_FALSE(um->AddUserLevel());
    um->SetUserLevel(maxLevel + 1);
    EXPECT_EQ(um->GetUserLevel(), maxLevel);

    um->SetFreeGachaTime();
    EXPECT_EQ(um->GetRemainingFreeGachaTime().TotalMinutes(),
              double(data->GlobalValueData().Gacha_FreeADTime));
}

}  // namespace
