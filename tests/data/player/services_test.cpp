// The local stand-ins of the outside services, as the game sees them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "services/analytics.h"
#include "services/game_services.h"
#include "services/notifications.h"
#include "tests/support/headless_game.h"

namespace {

namespace fs = std::filesystem;

// Each line is parsed as a JSON document of its own, so one broken line makes parse throw and
// fails the calling test. A file that can't be opened gives an empty vector, which the size checks
// then catch.
std::vector<nlohmann::json> ReadLines(const std::string& file) {
    std::vector<nlohmann::json> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

// Gives each test its own temporary folder and removes it with all its files afterwards, so a
// schedule or event file written by one test is not read by the next.
class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override { dir = testing_support::MakeTempDir("services-test"); }
    void TearDown() override { fs::remove_all(dir); }
    std::string dir;
};

TEST_F(ServicesTest, AnalyticsWritesOneJsonLinePerEvent) {
    services::LocalAnalytics a(dir + "/analytics.jsonl");
    a.Initialize();
    a.Initialize();  // once only
    a.NewProgressionEvent(services::GAProgressionStatus::Start, "Stage3");
    a.NewProgressionEvent(services::GAProgressionStatus::Complete, "Stage3", 3);
    a.NewDesignEvent("first_open");
    a.LevelStart(3);
    a.LevelFail(3);
    a.CustomEvent("hint", {{"stage", 3}});
    a.SetUserProperty("custom_first_open", "1797883200");
    // Nine calls were made but eight lines are expected, because the second Initialize writes
    // nothing. The file is read while the object is still alive, so an event has to be on disk by
    // the time its call returns.
    auto lines = ReadLines(dir + "/analytics.jsonl");
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0]["event"], "initialize");
    EXPECT_EQ(lines[1]["status"], "Start");
    // An event sent without a score leaves the member out; it is not written as zero.
    EXPECT_FALSE(lines[1].contains("score"));
    EXPECT_EQ(lines[2]["score"], 3);
    EXPECT_EQ(lines[3]["eventId"], "first_open");
    EXPECT_EQ(lines[4]["service"], "engine");
    EXPECT_EQ(lines[5]["event"], "level_fail");
    EXPECT_EQ(lines[6]["parameters"]["stage"], 3);
    EXPECT_EQ(lines[7]["value"], "1797883200");
    for (const auto& l : lines) EXPECT_TRUE(l["time"].is_number_integer());
    // A second run appends.
    services::LocalAnalytics again(dir + "/analytics.jsonl");
    // Initialize is not called on this second object, so exactly one line joins the eight already
    // there.
    again.LevelStart(4);
    EXPECT_EQ(ReadLines(dir + "/analytics.jsonl").size(), 9u);
}

TEST_F(ServicesTest, NotificationScheduleSurvivesAndDueOnesWaitForTheUI) {
    const std::string file = dir + "/notifications.json";
    {
        // The inner scope ends this object's life before the next one reads the file, so what is
        // checked below can have come from disk alone.
        services::LocalNotifications n(file);
        services::Notification lost;
        lost.fireTime = 10;
        // A refused notification returns -1 and takes no place in the schedule; otherwise the
        // count after the restart would be four, not three.
        EXPECT_EQ(n.SendNotification(lost, "Velmora"), -1) << "unregistered channel";
        services::NotificationChannel channel;
        channel.id = "Velmora";
        channel.name = "ZK";
        channel.description = "Generic notifications";
        channel.importance = services::Importance::High;
        n.RegisterNotificationChannel(channel);
        services::Notification a, b, r;
        a.text = "soon";
        a.fireTime = 100;
        b.text = "later";
        b.fireTime = 500;
        r.text = "daily";
        r.fireTime = 50;
        r.repeatInterval = 100;
        EXPECT_GT(n.SendNotification(a, "Velmora"), 0);
        n.SendNotification(b, "Velmora");
        n.SendNotification(r, "Velmora");
    }
    services::LocalNotifications n(file);  // the next start
    ASSERT_EQ(n.Scheduled().size(), 3u);
    // At 260 the one-shot due at 100 has passed and the one at 500 has not. The repeating one has
    // missed 50, 150 and 250, yet it is delivered once, and its next time is 250 + 100 = 350.
    n.DeliverDue(260);
    auto due = n.Delivered();
    ASSERT_EQ(due.size(), 2u);
    // The repeating one comes first although it was sent last, since its time of 50 lies before
    // 100.
    EXPECT_EQ(due[0].notification.text, "daily");
    EXPECT_EQ(due[1].notification.text, "soon");
    auto left = n.Scheduled();
    ASSERT_EQ(left.size(), 2u);
    // The entry for 350 stands behind the one for 500, so callers must not take the schedule to be
    // sorted by time.
    EXPECT_EQ(left[1].notification.text, "daily");
    EXPECT_EQ(left[1].notification.fireTime, 350) << "a repeating one moves to its next time";
    n.CancelAllScheduledNotifications();
    EXPECT_TRUE(n.Scheduled().empty());
    EXPECT_EQ(n.Delivered().size(), 2u) << "cancelling the schedule keeps what is waiting";
    n.DismissDelivered();
    EXPECT_TRUE(n.Delivered().empty());
}

TEST_F(ServicesTest, ABatchOfNotificationCallsSeesItsChangesAndWritesOnceAtItsEnd) {
    const std::string file = dir + "/notifications.json";
    services::LocalNotifications n(file);
    services::NotificationChannel channel;
    channel.id = "Velmora";
    n.RegisterNotificationChannel(channel);
    auto fileTime = [&] { return fs::last_write_time(file); };
    // Registering the channel has already written the file; without it last_write_time would throw
    // here.
    auto before = fileTime();
    {
        services::LocalNotifications::Batch batch(&n);
        // Declared last, the nested batch ends first. Both are still open during the checks below,
        // so nothing may reach the file yet.
        services::LocalNotifications::Batch nested(&n);
        services::Notification a;
        a.fireTime = 100;
        EXPECT_GT(n.SendNotification(a, "Velmora"), 0) << "the channel is known inside";
        n.SendNotification(a, "Velmora");
        n.CancelAllScheduledNotifications();
        n.SendNotification(a, "Velmora");
        EXPECT_EQ(n.Scheduled().size(), 1u);
        // A second service over the same file sees what is on disk, while n answers from its own
        // memory.
        EXPECT_TRUE(services::LocalNotifications(file).Scheduled().empty()) << "not written yet";
        EXPECT_EQ(fileTime(), before);
    }
    ASSERT_EQ(services::LocalNotifications(file).Scheduled().size(), 1u);
    // The two cancelled notifications used up ids 1 and 2, so the survivor has 3. An id is not
    // handed out again after a cancel.
    EXPECT_EQ(services::LocalNotifications(file).Scheduled()[0].id, 3) << "ids keep counting";
    services::LocalNotifications::Batch none(nullptr);  // no service: nothing happens
}

TEST_F(ServicesTest, UnreadableServiceFilesAreMovedAside) {
    std::ofstream(dir + "/notifications.json") << "{ broken";
    std::ofstream(dir + "/achievements.json") << "[1, 2";
    // The capture has to start before the services read their files, or the message about the move
    // would be missed.
    engine::Log::Capture log;
    services::LocalNotifications n(dir + "/notifications.json");
    EXPECT_TRUE(n.Scheduled().empty());
    services::LocalGameServices g(dir + "/achievements.json");
    EXPECT_TRUE(g.Achievements().empty());
    EXPECT_TRUE(fs::exists(dir + "/notifications.json.damaged"));
    EXPECT_TRUE(fs::exists(dir + "/achievements.json.damaged"));
    EXPECT_TRUE(log.Contains("notifications.json.damaged"));
}

// Numbers out of range in the schedule are damage: checked before they are converted, the
// file moved aside, and the next id given never overflows.
TEST_F(ServicesTest, NotificationNumbersOutOfRangeAreDamage) {
    const std::string file = dir + "/notifications.json";
    const std::string note = R"({"id":1,"channel":"Velmora","fireTime":5})";
    // Each text holds one bad number. In the first, an id of 2147483647 fits an int but leaves no
    // larger one to give next; a nextId of 0 fits too but is refused, as ids are positive.
    const std::string cases[] = {
        R"({"scheduled":[{"id":2147483647,"channel":"Velmora","fireTime":5}]})",
        R"({"nextId":1e300})",
        R"({"nextId":0})",
        R"({"scheduled":[{"id":1,"channel":"Velmora","fireTime":1e300}]})",
        R"({"delivered":[{"id":-1e300,"fireTime":5}]})",
        R"({"channels":[{"id":"Velmora","importance":1e300}]})",
        R"({"channels":[{"id":"Velmora","vibrationPattern":[100,1e300]}]})",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        // A copy left by the previous case would let the check for the moved file pass without a
        // move.
        fs::remove(file + ".damaged");
        std::ofstream(file, std::ios::trunc) << text;
        engine::Log::Capture log;
        services::LocalNotifications n(file);
        EXPECT_TRUE(n.Scheduled().empty());
        EXPECT_TRUE(fs::exists(file + ".damaged"));
        EXPECT_TRUE(log.Contains("must be a whole number"));
    }
    // The last id there is: kept, and nothing more is given.
    std::ofstream(file, std::ios::trunc)
        << R"({"channels":[{"id":"Velmora"}],"nextId":2147483647,"scheduled":[)" << note << "]}";
    services::LocalNotifications n(file);
    ASSERT_EQ(n.Scheduled().size(), 1u);
    services::Notification more;
    // The channel is registered, so -1 here comes from the used-up ids: giving out 2147483647
    // would leave no valid next id.
    EXPECT_EQ(n.SendNotification(more, "Velmora"), -1);
}

TEST_F(ServicesTest, GameServicesSignInAndProgress) {
    testing_support::HeadlessGame game({}, false);  // the main-thread queue delivers answers
    services::LocalGameServices g(dir + "/achievements.json");
    g.SetSignInResult(false);
    // The result starts as true, so finding false proves that the callback passed the refusal on.
    bool answered = false, result = true;
    g.Authenticate([&](bool ok) { answered = true, result = ok; });
    EXPECT_FALSE(answered) << "the answer comes in a later frame";
    game.Step();
    EXPECT_TRUE(answered);
    EXPECT_FALSE(result);
    g.ReportProgress("A", 50);
    EXPECT_TRUE(g.Achievements().empty()) << "nothing is stored without a signed-in user";

    g.SetSignInResult(true);
    g.Authenticate({});
    game.Step();
    ASSERT_TRUE(g.IsAuthenticated());
    g.ReportProgress("A", 60);
    // The lower report is ignored and 60 stays, while B unlocks on reaching 100.
    g.ReportProgress("A", 30);  // never goes back
    g.ReportProgress("B", 100);
    auto list = g.Achievements();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].progress, 60);
    EXPECT_FALSE(list[0].unlocked);
    EXPECT_TRUE(list[1].unlocked);
    engine::Log::Capture log;
    // Showing the overlay also writes the achievements to the log, which is how the test reads
    // what it lists.
    g.ShowAchievementsUI();
    EXPECT_TRUE(g.overlayVisible());
    EXPECT_TRUE(log.Contains("achievement B: 100% (unlocked)"));
}

}  // namespace
