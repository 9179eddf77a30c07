// A bad option or input at start-up: the message, exit status 1, and nothing written outside
// the data and cache folders, however the start-up workers are timed.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/game_process.h"
#include "tests/support/headless_game.h"

namespace {

using testing_support::ListTree;
using testing_support::MakeTempDir;
using testing_support::RunGame;

struct BadStart {
    std::vector<std::string> args;
    const char* message;  // part of what the player is told
};

TEST(ErrorExitTest, EveryBadOptionEndsWithItsMessageAndStatusOne) {
    std::string root = MakeTempDir("sweetink-bad-options");
    std::string notJson = root + "/not-json.json";
    std::ofstream(notJson) << "frames? no";
    const BadStart cases[] = {
        {{"--window", "0x0"}, "--window"},
        {{"--input", root + "/missing.json"}, "missing.json"},
        {{"--input", notJson}, "not-json.json"},
        {{"--input", root}, "is a folder"},
        {{"--lang", "xx"}, "unknown language \"xx\""},
        {{"--safe-area-top", "-50"}, "--safe-area-top"},
    };
    // The crash this guards against came in most runs, not all: each case runs several times.
    constexpr int kRuns = 6;
    for (const BadStart& c : cases) {
        for (int run = 0; run < kRuns; ++run) {
            std::string work = MakeTempDir("sweetink-cwd");
            std::string home = MakeTempDir("sweetink-home");
            std::string data = MakeTempDir("sweetink-data");
            std::vector<std::string> args{"--headless", "--data-dir", data};
            args.insert(args.end(), c.args.begin(), c.args.end());
            auto r = RunGame(args, work, {{"HOME", home}, {"XDG_CACHE_HOME", home + "/cache"}});
            SCOPED_TRACE(c.args.front() + " " + c.args.back() + ", run " + std::to_string(run));
            EXPECT_TRUE(r.exited) << "ended by signal " << r.status << "\n" << r.output;
            EXPECT_EQ(r.status, 1) << r.output;
            EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
            EXPECT_EQ(r.output.find("Sanitizer"), std::string::npos) << r.output;
            EXPECT_EQ(ListTree(work), std::vector<std::string>{});
            for (const std::string& f : ListTree(home))
                EXPECT_TRUE(f == "cache" || f.rfind("cache/sweetink", 0) == 0) << f;
            std::filesystem::remove_all(work);
            std::filesystem::remove_all(home);
            std::filesystem::remove_all(data);
            if (HasFailure()) break;
        }
    }
    std::filesystem::remove_all(root);
}

}  // namespace

namespace {

// Two games on one data folder would overwrite each other's progress: the second is
// refused while the first runs, and a first one that was killed leaves nothing behind.
TEST(ErrorExitTest, ASecondGameOnTheSameDataFolderIsRefused) {
    std::string work = MakeTempDir("sweetink-cwd");
    std::string data = MakeTempDir("sweetink-data");
    std::string out = work + "/../" + std::filesystem::path(work).filename().string() + ".first";
    std::string cache = MakeTempDir("sweetink-cache");
    std::map<std::string, std::string> env{{"XDG_CACHE_HOME", cache}};
    int first = testing_support::StartGame({"--headless", "--data-dir", data, "--frames",
                                            "100000000"},
                                           work, env, out);
    // The first game holds the folder once its settings file exists.
    for (int i = 0; i < 2000 && !std::filesystem::exists(data + "/prefs.sqlite3"); ++i)
        usleep(10000);
    ASSERT_TRUE(std::filesystem::exists(data + "/prefs.sqlite3"));
    auto second = RunGame({"--headless", "--data-dir", data, "--frames", "3"}, work, env);
    EXPECT_TRUE(second.exited) << second.output;
    EXPECT_EQ(second.status, 1) << second.output;
    EXPECT_NE(second.output.find("already running with the data folder " + data),
              std::string::npos)
        << second.output;

    kill(first, SIGKILL);
    auto killed = testing_support::WaitForGame(first, out);
    EXPECT_FALSE(killed.exited);
    auto third = RunGame({"--headless", "--data-dir", data, "--frames", "3"}, work, env);
    EXPECT_TRUE(third.exited && third.status == 0) << third.output;
    std::filesystem::remove(out);
    std::filesystem::remove_all(work);
    std::filesystem::remove_all(data);
    std::filesystem::remove_all(cache);
}

}  // namespace
