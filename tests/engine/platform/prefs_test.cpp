#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <sqlite3.h>

#include "engine/core/engine.h"
#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/engine_setup.h"
#include "engine/platform/player_prefs.h"
#include "tests/support/headless_game.h"

namespace {

namespace fs = std::filesystem;
using engine::PlayerPrefs;

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testing_support::MakeTempDir("prefs-test");
        PlayerPrefs::Open(dir);
    }
    void TearDown() override {
        PlayerPrefs::Close();
        fs::remove_all(dir);
    }
    void Reopen() {
        PlayerPrefs::Close();
        PlayerPrefs::Open(dir);
    }
    std::string dir;
};

TEST_F(PrefsTest, ValuesOfEachTypeSurviveReopening) {
    PlayerPrefs::SetInt("count", -42);
    PlayerPrefs::SetFloat("volume", 0.3f);
    PlayerPrefs::SetString("name", "candy");
    PlayerPrefs::SetString("empty", "");
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("count"), -42);
    EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 0.3f);
    EXPECT_EQ(PlayerPrefs::GetString("name"), "candy");
    EXPECT_TRUE(PlayerPrefs::HasKey("empty"));
    EXPECT_EQ(PlayerPrefs::GetString("empty", "x"), "");
    EXPECT_EQ(PlayerPrefs::filePath(), (fs::path(dir) / "prefs.sqlite3").string());
}

TEST_F(PrefsTest, AbsentKeysAndOtherTypesGiveTheDefault) {
    PlayerPrefs::SetString("s", "12");
    PlayerPrefs::SetInt("i", 7);
    EXPECT_EQ(PlayerPrefs::GetInt("missing", 5), 5);
    EXPECT_EQ(PlayerPrefs::GetInt("s", 5), 5);
    EXPECT_EQ(PlayerPrefs::GetFloat("i", 1.5f), 1.5f);
    EXPECT_EQ(PlayerPrefs::GetString("i", "d"), "d");
    // Setting another type replaces the entry.
    PlayerPrefs::SetFloat("i", 2.5f);
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("i", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetFloat("i"), 2.5f);
}

TEST_F(PrefsTest, ArbitraryKeysRoundTripExactly) {
    const std::string keys[] = {
        "\xEF\xBF\xBD\xEF\xBF\xBD{\x19"
        "0\xEF\xBF\xBDO_",  // digest-like, mostly U+FFFD
        "스테이지 별",
        std::string("nul\0inside", 10),
        "\xFF\xFE not even UTF-8",
        "",
    };
    int i = 0;
    for (const auto& k : keys) PlayerPrefs::SetInt(k, ++i);
    Reopen();
    i = 0;
    for (const auto& k : keys) EXPECT_EQ(PlayerPrefs::GetInt(k, -1), ++i) << "key #" << i;
    // A key that differs only after the NUL is another key.
    EXPECT_FALSE(PlayerPrefs::HasKey("nul"));
}

TEST_F(PrefsTest, DeleteKeyAndDeleteAllReachTheFile) {
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetInt("b", 2);
    PlayerPrefs::Save();
    PlayerPrefs::DeleteKey("a");
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    Reopen();
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    EXPECT_TRUE(PlayerPrefs::HasKey("b"));

    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetInt("after", 3);  // a write after the wipe survives it
    Reopen();
    EXPECT_FALSE(PlayerPrefs::HasKey("b"));
    EXPECT_EQ(PlayerPrefs::GetInt("after"), 3);
}

// Each open reads the whole WAL back: closing folds a large one into the main file.
TEST_F(PrefsTest, ALargeLogIsFoldedInAtCloseAndEveryValueSurvives) {
    std::string wal = PlayerPrefs::filePath() + "-wal";
    PlayerPrefs::SetString("small", "kept in the log");
    PlayerPrefs::Save();
    Reopen();
    EXPECT_GT(fs::file_size(wal), 0u) << "a small log is left for the next start";
    std::string big(400 * 1024, 'x');
    for (int i = 0; i < 3; ++i) {
        big[size_t(i)] = char('a' + i);
        PlayerPrefs::SetString("big", big);
        PlayerPrefs::Save();
    }
    ASSERT_GT(fs::file_size(wal), 1024u * 1024u);
    Reopen();
    EXPECT_LT(fs::file_size(wal), 64u * 1024u);
    EXPECT_EQ(PlayerPrefs::GetString("big"), big);
    EXPECT_EQ(PlayerPrefs::GetString("small"), "kept in the log");
}

TEST_F(PrefsTest, DamagedFileIsMovedAsideAndTheStoreStartsEmpty) {
    PlayerPrefs::SetInt("kept", 1);
    PlayerPrefs::Close();
    const std::string file = dir + "/prefs.sqlite3";
    fs::remove(file + "-wal");
    fs::remove(file + "-shm");
    std::string garbage(4096, '\x5a');
    garbage.replace(0, 16, "not a database!!");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << garbage;

    engine::Log::Capture log;
    PlayerPrefs::Open(dir);
    EXPECT_FALSE(PlayerPrefs::HasKey("kept"));
    std::string aside = PlayerPrefs::lastMovedAside();
    ASSERT_FALSE(aside.empty());
    EXPECT_NE(aside.find("prefs.sqlite3.damaged-"), std::string::npos);
    ASSERT_TRUE(fs::exists(aside));
    std::ifstream in(aside, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, garbage) << "the damaged file is kept byte for byte";
    EXPECT_TRUE(log.Contains(aside));
    // The new store works.
    PlayerPrefs::SetInt("fresh", 2);
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("fresh"), 2);
    EXPECT_TRUE(PlayerPrefs::lastMovedAside().empty());
}

TEST_F(PrefsTest, AFileOfAnotherShapeIsDamageButAnUnreachableOneIsLeftAlone) {
    PlayerPrefs::Close();
    const std::string file = dir + "/prefs.sqlite3";
    fs::remove(file);
    fs::remove(file + "-wal");
    fs::remove(file + "-shm");
    // A valid database whose table is not ours.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE prefs(a INTEGER)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    PlayerPrefs::Open(dir);
    EXPECT_FALSE(PlayerPrefs::lastMovedAside().empty());
    PlayerPrefs::Close();

    // Our table with a row of a kind no version writes: damage too, so the game starts.
    fs::remove(file);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        sqlite3_exec(db,
                     "CREATE TABLE prefs(key BLOB PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                     "value NOT NULL) WITHOUT ROWID;"
                     "INSERT INTO prefs VALUES(X'6B', 0, 1), (X'6C', 7, 2)",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    engine::Log::Capture log;
    EXPECT_NO_THROW(PlayerPrefs::Open(dir));
    ASSERT_FALSE(PlayerPrefs::lastMovedAside().empty());
    EXPECT_TRUE(fs::exists(PlayerPrefs::lastMovedAside()));
    EXPECT_TRUE(log.Contains("unknown kind 7"));
    EXPECT_TRUE(log.Contains(file));
    EXPECT_FALSE(PlayerPrefs::HasKey("k"));
    PlayerPrefs::Close();

    // A folder that cannot hold the file: an error, and nothing is moved.
    const std::string blocked = dir + "/blocked";
    fs::create_directories(blocked + "/prefs.sqlite3");  // a folder where the file should be
    EXPECT_THROW(PlayerPrefs::Open(blocked), engine::Error);
    EXPECT_TRUE(fs::is_directory(blocked + "/prefs.sqlite3"));
    PlayerPrefs::Open(dir);
}

TEST(PrefsEngineTest, ChangesAreWrittenAtTheEndOfTheFrame) {
    testing_support::HeadlessGame game({}, false);
    PlayerPrefs::SetInt("stage", 12);
    EXPECT_GT(PlayerPrefs::pendingCount(), 0u);
    game.Step();
    EXPECT_EQ(PlayerPrefs::pendingCount(), 0u);
    EXPECT_EQ(PlayerPrefs::filePath(), game.dataDir() + "/prefs.sqlite3");
}

// A child process writes progress, finishes one frame and is killed without any chance
// to clean up; the next open must find the progress.
TEST(PrefsDurabilityTest, ProgressSurvivesSigkillAfterTheFrame) {
    std::string dir = testing_support::MakeTempDir("prefs-kill");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        engine::EngineOptions options;
        options.headless = true;
        options.dataDir = dir;
        auto e = std::make_unique<engine::Engine>(options);
        engine::InstallEngine(*e);
        e->Start();
        PlayerPrefs::SetInt("lastClearStage", 37);
        PlayerPrefs::SetString("userinfo", std::string(3000, 'Q'));
        e->Frame();
        char ok = 1;
        if (write(ready[1], &ok, 1) != 1) _exit(2);
        for (;;) pause();
    }
    close(ready[1]);
    char got = 0;
    ASSERT_EQ(read(ready[0], &got, 1), 1);
    close(ready[0]);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    PlayerPrefs::Open(dir);
    EXPECT_EQ(PlayerPrefs::GetInt("lastClearStage"), 37);
    EXPECT_EQ(PlayerPrefs::GetString("userinfo"), std::string(3000, 'Q'));
    PlayerPrefs::Close();
    fs::remove_all(dir);
}

}  // namespace
