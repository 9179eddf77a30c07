// Stage manifests: what they refuse, the ink and pencils they make, the stage table written
// from them, and the obstacles the verifier counts as on a hint's path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data/logic/stage_data.h"
#include "data/logic/stage_data_storage.h"
#include "engine/core/error.h"
#include "game/flow/stage_attempt.h"
#include "game/flow/stage_manifest.h"
#include "game/flow/stage_verifier.h"
#include "tests/support/headless_game.h"

namespace {

using Velmora::StageManifest;

// A manifest with just the four keys chapter, idea, mechanics and hint. Its single line from (0,
// 0) to (3, 4) is 5 units long.
const char* kGood = R"({"chapter": 2, "idea": "A ramp", "mechanics": ["SEESAW"],
    "hint": [[[0, 0], [3, 4]]]})";

// The stage number comes from the caller and not from the text, so each manifest parsed here
// starts as stage 12. The file name is passed in to be found again in the error messages.
StageManifest ParseText(const std::string& text) { return StageManifest::Parse(text, 12, "Stage12.json"); }

TEST(StageManifest, RefusesMalformedManifestsNamingTheKey) {
    struct Case {
        const char* json;
        const char* says;
    };
    // Each text is meant to trip one check, and the second column is the part of the message that
    // has to name it. Polylines and points are counted from 1 in messages: in [[0,0],[1,"a"]] the
    // bad point is reported as point 2.
    const Case cases[] = {
        {"[1]", "must be a JSON object"},
        {"{", "not JSON"},
        {R"({"idea": "x", "mechanics": [], "hint": [[[0,0],[1,1]]]})", "missing key \"chapter\""},
        {R"({"chapter": 0, "idea": "x", "mechanics": [], "hint": [[[0,0],[1,1]]]})", "\"chapter\" must be a whole number from 1"},
        {R"({"chapter": 1, "idea": "", "mechanics": [], "hint": [[[0,0],[1,1]]]})", "\"idea\""},
        {R"({"chapter": 1, "idea": "x", "mechanic": [], "hint": [[[0,0],[1,1]]]})", "unknown key \"mechanic\""},
        {R"({"chapter": 1, "idea": "x", "mechanics": [3], "hint": [[[0,0],[1,1]]]})", "\"mechanics\" must hold texts"},
        {R"({"chapter": 1, "idea": "x", "mechanics": [], "hint": []})", "\"hint\" must be a list of at least one polyline"},
        {R"({"chapter": 1, "idea": "x", "mechanics": [], "hint": [[[0,0]]]})", "polyline 1 must be a list of at least two"},
        {R"({"chapter": 1, "idea": "x", "mechanics": [], "hint": [[[0,0],[1,"a"]]]})", "polyline 1 point 2 must be [x, y]"},
        {R"({"chapter": 1, "idea": "x", "mechanics": [], "twoLines": true, "hint": [[[0,0],[1,1]]]})", "\"twoLines\" is true but the hint has one polyline"},
        {R"({"chapter": 1, "idea": "x", "mechanics": [], "hint": [[[0,0],[1,1]]], "margin": -1})", "\"margin\" must be a number from 0"},
        {R"({"chapter": 1, "idea": "x", "mechanics": [], "hint": [[[0,0],[1,1]]], "reward": [1]})", "\"reward\" must be [gold, bonus]"},
    };
    for (const auto& c : cases) {
        try {
            ParseText(c.json);
            // Records the failure without leaving the loop, so one accepted text does not hide the
            // cases after it.
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const engine::Error& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("Stage12.json"), std::string::npos) << what;
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
        }
    }
}

TEST(StageManifest, InkFollowsTheHintWithAMarginThatShrinksByChapter) {
    // The hint is 5 units long (a 3-4-5 triangle's long side).
    struct Case {
        const char* extra;
        int chapter;
        float ink;
        int pencils;
    };
    // Ink is the hint length plus its margin, taken up to the next tenth. Chapter 1 gives 5 x 1.6
    // = 8.0, chapter 6 gives 5 x 1.35 = 6.75 and so 6.8, and chapter 11 gives 5 x 1.1 = 5.5.
    // Between chapters 1 and 6 the margin drops by 25 points, or 5 a chapter. With extraPencils at
    // 0 one pencil is left for the one polyline, so the usual 2 include a spare.
    const Case cases[] = {
        {"", 1, 8.0f, 2},                        // 60 % in the first chapter
        {"", 6, 6.8f, 2},                        // 35 %, rounded up to the tenth
        {"", 11, 5.5f, 2},                       // the 10 % floor
        {"", 30, 5.5f, 2},                       // stays at the floor
        {R"(, "margin": 0.25)", 1, 6.3f, 2},     // 6.25 rounds up
        {R"(, "ink": 7.0, "pencils": 4)", 1, 7.0f, 4},  // pinned
        {R"(, "extraPencils": 0)", 1, 8.0f, 1},
    };
    for (const auto& c : cases) {
        // The extra keys are pasted straight after the hint, which is why each one that is not
        // empty starts with a comma.
        const std::string text = R"({"chapter": )" + std::to_string(c.chapter) +
                                 R"(, "idea": "x", "mechanics": [], "hint": [[[0,0],[3,4]]])" + c.extra + "}";
        StageManifest m = ParseText(text);
        EXPECT_NEAR(m.HintLength(), 5.0f, 1e-5) << text;
        EXPECT_NEAR(m.Ink(), c.ink, 1e-4) << text;
        EXPECT_EQ(m.Pencils(), c.pencils) << text;
        // The table record has its own names for these: the ink goes into star3 and the pencils
        // into drawcount.
        Velmora::StageData rec = m.ToRecord();
        EXPECT_NEAR(rec.star3, c.ink, 1e-4);
        EXPECT_NEAR(rec.hintlength, 5.0f, 1e-4);
        EXPECT_EQ(rec.drawcount, c.pencils);
    }
}

TEST(StageManifest, ItsOwnTextReadsBackTheSame) {
    StageManifest m = ParseText(kGood);
    // Goes together with the second polyline added below: the parser refuses twoLines when the
    // hint has only one.
    m.twoLines = true;
    m.hint.push_back({{-1.25f, 3.5f}, {0.004f, -0.2f}, {2.0f, -2.0f}});
    m.tutorial = "ingame_tutorial_draw";
    m.redesigned = false;
    m.margin = 0.3f;
    m.figures.measured = true;
    m.figures.verdict = "ok";
    m.figures.clearTime = 2.48f;
    m.figures.touched = {"SEESAW", "STICK"};
    m.figures.samples = 100;
    m.figures.sampleCleared = 7;
    const StageManifest back = ParseText(m.ToJson());
    // Equal texts alone would not notice a value the writer leaves out, since it would be absent
    // from both. The checks below therefore look at the values read back.
    EXPECT_EQ(back.ToJson(), m.ToJson());
    EXPECT_EQ(back.mechanics, m.mechanics);
    EXPECT_TRUE(back.twoLines);
    EXPECT_FALSE(back.redesigned);
    EXPECT_EQ(back.tutorial, "ingame_tutorial_draw");
    // Stops the test here if the second polyline was lost, before it is indexed below.
    ASSERT_EQ(back.hint.size(), 2u);
    EXPECT_NEAR(back.hint[1][0].x, -1.25f, 1e-6);
    EXPECT_EQ(back.hint[1][1].x, 0.0f);  // written with two decimals, as the table keeps it
    EXPECT_NEAR(*back.margin, 0.3f, 1e-6);
    EXPECT_EQ(back.figures.touched, m.figures.touched);
    // 7 cleared out of 100 samples is 0.07.
    EXPECT_NEAR(back.figures.SampleFraction(), 0.07f, 1e-6);
}

TEST(StageManifest, TheWrittenStageTableLoadsAsTheRecordsItWasMadeFrom) {
    std::map<int, Velmora::StageData> records;
    StageManifest a = ParseText(kGood);
    // Parsing made both manifests stage 12, so this one is renumbered to agree with its key in the
    // table.
    a.stage = 3;
    a.showHint = true;
    // The x of -0.001 rounds to zero at two decimals. The last check of this test expects it as
    // "0.00", without a minus sign.
    a.hint.push_back({{-0.001f, 1.5f}, {2.25f, -3.0f}});
    StageManifest b = ParseText(kGood);
    b.stage = 12;
    b.rewardGold = 20;
    records.emplace(3, a.ToRecord());
    records.emplace(12, b.ToRecord());
    Velmora::StageDataStorage storage;
    // Sends the written text through the storage's own reader, so writer and reader are held to
    // the same format.
    storage.LoadText(Velmora::StageTableText(records), "written");
    for (const auto& [id, want] : records) {
        const Velmora::StageData* have = storage.GetStageData(id);
        ASSERT_NE(have, nullptr) << id;
        EXPECT_EQ(have->RewardGold, want.RewardGold);
        EXPECT_EQ(have->RewardBonus, want.RewardBonus);
        EXPECT_FLOAT_EQ(have->star3, want.star3);
        // The tolerance is half a hundredth, the most that rounding to two decimals can shift a
        // length.
        EXPECT_NEAR(have->hintlength, want.hintlength, 0.005f);
        EXPECT_EQ(have->drawcount, want.drawcount);
        EXPECT_EQ(have->isHint, want.isHint);
        // Both sides are dereferenced to compare the points themselves. Comparing the pointers
        // would only compare addresses.
        EXPECT_EQ(*have->hintpoints, *want.hintpoints);
        EXPECT_EQ(*have->points, *want.points);
    }
    EXPECT_EQ((*storage.GetStageData(3)->hintpoints)[1][0], "0.00,1.50");
}

TEST(ObstaclesOnPath, CountsWhatMovedSomethingOnThePath) {
    using Velmora::ObstacleContact;
    using Velmora::OnPath;
    // 0 seesaw (touched by the candy), 1 weight dropped on it, 2 shelf the weight fell past,
    // 3 decoration resting on a fixed wall 4, 5 a stick that the fixed wall 4 stopped.
    const std::vector<ObstacleContact> contacts = {
        {{1}, {0}, true, true},    // the weight lands on the seesaw
        {{2}, {1}, false, true},   // the fixed shelf held the weight before it fell
        {{3}, {4}, true, false},   // decoration on a wall: the wall cannot be moved
        {{4}, {5}, false, false},  // fixed against fixed
    };
    // Six obstacles, of which the candy touched only 0. The path spreads from contact to contact:
    // 0 brings in the weight 1, which can move, and 1 brings in the shelf 2, although the shelf
    // itself is fixed. No contact links 3, 4 or 5 to any of these, so they stay off the path.
    const auto on = Velmora::ObstaclesOnPath(6, {0}, contacts);
    EXPECT_EQ(on[0], OnPath::Direct);
    EXPECT_EQ(on[1], OnPath::Moved);
    EXPECT_EQ(on[2], OnPath::Moved);
    EXPECT_EQ(on[3], OnPath::No);
    EXPECT_EQ(on[4], OnPath::No);
    EXPECT_EQ(on[5], OnPath::No);
}

TEST(VerifierPictures, MakesTheFolderAndRefusesOneItCannotWrite) {
    const std::string base = testing_support::MakeTempDir("sweetink-pictures");
    // Neither a nor b exists yet, so both levels have to be made in one call.
    const std::string nested = base + "/a/b";
    Velmora::StageVerifier::PreparePictureDir(nested);
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    EXPECT_TRUE(std::filesystem::is_empty(nested));  // the write test leaves nothing
    // A plain file used as the parent folder makes the creation fail for any user. Taking away
    // write permission would not stop a test run as root.
    const std::string file = base + "/plain";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // folder is asked for.
    std::ofstream(file) << "x";
    try {
        Velmora::StageVerifier::PreparePictureDir(file + "/pictures");
        ADD_FAILURE() << "accepted a folder under a file";
    } catch (const engine::Error& e) {
        // The message has to name the command line option, so that the user knows which setting to
        // change.
        EXPECT_NE(std::string(e.what()).find("--verify-pictures"), std::string::npos) << e.what();
    }
    std::filesystem::remove_all(base);
}

}  // namespace
