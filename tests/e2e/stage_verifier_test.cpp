// The --verify-stages option: its optional range, what it refuses, and the replays of the
// hint attempts it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/core/command_line.h"
#include "engine/core/error.h"
#include "game/flow/stage_verifier.h"
#include "game/replay/replay.h"
#include "game/replay/replay_recorder.h"
#include "tests/support/headless_game.h"

namespace {

using Velmora::StageVerifier;

TEST(StageVerifierRange, ReadsNothingOneStageOrARange) {
    struct Case {
        const char* text;
        int first, last;
    };
    const Case cases[] = {{"", 1, 0}, {"7", 7, 7}, {"3-12", 3, 12}, {"5-5", 5, 5}};
    for (const auto& c : cases) {
        auto r = StageVerifier::ParseRange(c.text);
        EXPECT_EQ(r.first, c.first) << c.text;
        EXPECT_EQ(r.last, c.last) << c.text;
    }
}

TEST(StageVerifierRange, RefusesWhatIsNotAStageRange) {
    for (const char* bad : {"0", "-3", "9-2", "a-b", "3-", "1-2-3", "x"}) {
        try {
            StageVerifier::ParseRange(bad);
            ADD_FAILURE() << "accepted \"" << bad << "\"";
        } catch (const engine::Error& e) {
            EXPECT_NE(std::string(e.what()).find("--verify-stages"), std::string::npos);
        }
    }
}

TEST(StageVerifierRange, AGapInTheStageNumbersIsSkippedNotTakenForTheEnd) {
    // Stages 1-3 and 7-8 exist: a later chapter made before the one in between.
    auto exists = [](int s) { return (s >= 1 && s <= 3) || s == 7 || s == 8; };
    EXPECT_EQ(StageVerifier::StagesOf({1, 0}, exists), (std::vector<int>{1, 2, 3, 7, 8}));
    EXPECT_EQ(StageVerifier::StagesOf({3, 0}, exists), (std::vector<int>{3, 7, 8}));
    // A range with an end is taken as asked: a missing stage in it is reported as a failure.
    EXPECT_EQ(StageVerifier::StagesOf({2, 5}, exists), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_TRUE(StageVerifier::StagesOf({9, 0}, exists).empty());
}

TEST(StageVerifierRange, TheRangeIsOptionalOnTheCommandLine) {
    engine::CommandLine::ResetValues();
    engine::CommandLine::Declare("verify-stages", "[FIRST-LAST]", "");
    engine::CommandLine::Declare("headless", "", "");
    engine::CommandLine::Parse(std::vector<std::string>{"--verify-stages", "--headless"});
    EXPECT_TRUE(engine::CommandLine::Has("verify-stages"));
    EXPECT_EQ(engine::CommandLine::Get("verify-stages").value_or("?"), "");
    EXPECT_TRUE(engine::CommandLine::Has("headless"));
    engine::CommandLine::ResetValues();
    engine::CommandLine::Parse(std::vector<std::string>{"--verify-stages", "2-4"});
    EXPECT_EQ(engine::CommandLine::Get("verify-stages").value_or("?"), "2-4");
    engine::CommandLine::ResetValues();
}

}  // namespace

namespace {

TEST(StageVerifierReplays, TheHintRunIsWrittenAndStagesThatAreGoneAreDropped) {
    namespace fs = std::filesystem;
    std::string dir = testing_support::MakeTempDir("sweetink-verify-replays");
    int status = -1;
    {
        testing_support::HeadlessGame game({"--verify-stages", "3", "--write-replays", dir});
        for (int i = 0; i < 200000 && !game.engine().quitRequested(); ++i) game.Step();
        status = game.engine().Run();  // already quitting: gives the exit status
    }
    EXPECT_EQ(status, 0);
    Velmora::Replay r = Velmora::Replay::Load(dir + "/Stage3.json");
    EXPECT_EQ(r.stage, 3);
    EXPECT_EQ(r.end.outcome, Velmora::AttemptEnding::Clear);
    EXPECT_FALSE(r.events.empty());

    // What a run over every stage does at its end.
    // Stages 1-20 and 31 are there: 21 and 300 are gone, 31 stays behind the gap.
    for (const char* name : {"Stage20.json", "Stage21.json", "Stage31.json", "Stage300.json",
                             "notes.txt", "Stage2x.json"})
        std::ofstream(fs::path(dir) / name) << "{}";
    auto removed =
        Velmora::RemoveReplaysOfStagesGone(dir, [](int n) { return n <= 20 || n == 31; });
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::string>{"Stage21.json", "Stage300.json"}));
    for (const char* kept : {"Stage3.json", "Stage20.json", "Stage31.json", "notes.txt", "Stage2x.json"})
        EXPECT_TRUE(fs::exists(fs::path(dir) / kept)) << kept;
    fs::remove_all(dir);
}

}  // namespace
