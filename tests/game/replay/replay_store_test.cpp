// The replays folder: files written whole off the calling thread, the newest attempts and
// every clear kept, the folder's cap, and nothing of anyone else's removed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/replay/replay_store.h"
#include "tests/support/headless_game.h"

namespace {

namespace fs = std::filesystem;
using Velmora::AttemptEnding;
using Velmora::Replay;
using Velmora::ReplayStore;

// Makes small synthetic attempts, gives them to the replay store and checks which files remain in
// a temporary folder. Attempts go in either through a store object, whose saves finish in the
// background and must be flushed before the folder is read, or through the static Write and Trim,
// which act directly on a given root. Padding events make files large enough for the size cap to
// matter, and the end frame is kept one past the last of them. Each test starts with a new folder
// and removes it afterwards.
Replay Attempt(int stage, AttemptEnding outcome, size_t padEvents = 0) {
    Replay r;
    r.game = "1.0.0";
    r.stage = stage;
    for (size_t i = 0; i < padEvents; ++i)
        r.events.push_back({int64_t(i + 1), Replay::Event::Kind::MouseMove, 0, {1, 2}, {}});
    r.end.outcome = outcome;
    r.end.entry = outcome == AttemptEnding::Clear ? "GameClear" : "GameRetry";
    r.end.frame = int64_t(padEvents) + 1;
    return r;
}

// Directory iteration has no fixed order, so the names are sorted. As the numbers are zero-padded,
// this also puts a stage's files in the order they were written.
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

class ReplayStoreTest : public ::testing::Test {
protected:
    void SetUp() override { root = testing_support::MakeTempDir("sweetink-replays"); }
    void TearDown() override { fs::remove_all(root); }
    std::string root;
};

TEST_F(ReplayStoreTest, KeepsTheNewestTwentyAndEveryClear) {
    {
        ReplayStore store(root);
        // Attempts 1-3 clear, then 25 failures.
        for (int i = 0; i < 3; ++i) store.Save(Attempt(4, AttemptEnding::Clear));
        for (int i = 0; i < 25; ++i) store.Save(Attempt(4, AttemptEnding::Fail));
        store.Save(Attempt(5, AttemptEnding::Left));
        // Saves are written off this thread, so lastWritten and the folder are only settled after
        // the flush.
        store.Flush();
        EXPECT_EQ(store.lastWritten(), (fs::path(root) / "Stage5" / "000001-left.json").string());
    }
    std::vector<std::string> kept = Names(fs::path(root) / "Stage4");
    // Three clears plus twenty failures. Of attempts 1 to 28 the newest twenty are 9 to 28, and
    // the clears 1 to 3 stay although they are older. The Stage5 attempt takes none of those
    // places, so the twenty are counted per stage.
    ASSERT_EQ(kept.size(), 23u);
    EXPECT_EQ(kept.front(), "000001-clear.json");
    EXPECT_EQ(kept[2], "000003-clear.json");
    EXPECT_EQ(kept[3], "000009-fail.json");  // failures 4 to 8 went
    EXPECT_EQ(kept.back(), "000028-fail.json");
    // What was written reads back.
    Replay back = Replay::Load((fs::path(root) / "Stage4" / "000028-fail.json").string());
    EXPECT_EQ(back.stage, 4);
    EXPECT_EQ(back.end.outcome, AttemptEnding::Fail);
}

TEST_F(ReplayStoreTest, OverTheCapFailuresGoFirstAndEachStagesNewestClearLast) {
    fs::create_directories(fs::path(root) / "Stage1");
    fs::create_directories(fs::path(root) / "Notes");
    // Two files that must survive: one in a stage folder without a replay's name, and one with a
    // replay's name in a folder that is not a stage's.
    std::ofstream(fs::path(root) / "Stage1" / "mine.json") << "not a replay of ours";
    std::ofstream(fs::path(root) / "Notes" / "000001-fail.json") << "{}";
    std::string one = ReplayStore::Write(root, Attempt(1, AttemptEnding::Clear, 200));
    ASSERT_FALSE(one.empty());
    // The files are nearly equal in size, so one serves as the unit: a cap of 2.5 units holds two
    // files but not three. With both failures gone three clears remain, so one more has to go.
    uint64_t size = fs::file_size(one);
    ReplayStore::Write(root, Attempt(1, AttemptEnding::Clear, 200));
    ReplayStore::Write(root, Attempt(2, AttemptEnding::Fail, 200));
    ReplayStore::Write(root, Attempt(2, AttemptEnding::Clear, 200));
    ReplayStore::Write(root, Attempt(2, AttemptEnding::Fail, 200));
    // Room for two: both failures go, then stage 1's older clear.
    ReplayStore::Trim(root, 20, size * 2 + size / 2);
    EXPECT_EQ(Names(fs::path(root) / "Stage1"),
              (std::vector<std::string>{"000002-clear.json", "mine.json"}));
    EXPECT_EQ(Names(fs::path(root) / "Stage2"), (std::vector<std::string>{"000002-clear.json"}));
    // Room for none: the newest clears go too, what is not ours stays.
    ReplayStore::Trim(root, 20, 0);
    EXPECT_EQ(Names(fs::path(root) / "Stage1"), (std::vector<std::string>{"mine.json"}));
    EXPECT_EQ(Names(fs::path(root) / "Notes"), (std::vector<std::string>{"000001-fail.json"}));
}

TEST_F(ReplayStoreTest, AFolderThatCannotBeMadeLosesOnlyTheReplay) {
    // A plain file at the folder's path makes creating the folder fail. Write then returns an
    // empty name, and the store carries on with nothing recorded as written.
    std::ofstream(fs::path(root) / "Stage3") << "a file where the folder would go";
    EXPECT_EQ(ReplayStore::Write(root, Attempt(3, AttemptEnding::Clear)), "");
    ReplayStore store(root);
    store.Save(Attempt(3, AttemptEnding::Clear));
    store.Flush();
    EXPECT_EQ(store.lastWritten(), "");
    EXPECT_TRUE(fs::is_regular_file(fs::path(root) / "Stage3"));
}

}  // namespace
