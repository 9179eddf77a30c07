// The verifier's checks against small stages built to fail each one, so that a check that
// cannot fail is caught. The stages are numbered from 911, where every check applies.
#include <cmath>

#include "engine/core/error.h"
#include "game/flow/stage_checks.h"
#include "game/flow/stage_manifest.h"
#include "tests/e2e/stage_fixture.h"

namespace stage_test {
namespace {

using Velmora::CheckResult;
using Velmora::StageManifest;
using Velmora::StageReport;
using State = CheckResult::State;

// A candy high on the left, two pegs, the hamster low on the right: a ramp resting on the
// pegs from under the candy to the hamster clears it (stage 1's layout).
const std::string kCandy = R"({"template":"Prefab/Candy","name":"Candy","position":[-2.2,0.9,0]})";
const std::string kHamster =
    R"({"name":"HAMSTER","tag":"Hamster","position":[1.85,-1.65,0],"children":[{"name":"Goal"}]})";
const std::string kPegs =
    R"({"template":"Prefab/Block/STATIC_SMALL_CIRCLE","position":[-3.0,-0.6,0]},)"
    R"({"template":"Prefab/Block/STATIC_SMALL_CIRCLE","position":[0.3,-1.6,0]})";
const std::vector<Vec2> kRamp = {{-3.20f, -0.07f}, {1.29f, -1.43f}};

std::string Bars(const std::string& extra = "") {
    return R"({"name":"Bars","children":[)" + kPegs + extra + "]}";
}

StageManifest Manifest(int stage, std::vector<std::vector<Vec2>> hint,
                       std::vector<std::string> mechanics = {}) {
    StageManifest m;
    m.stage = stage;
    m.chapter = 3;
    m.idea = "test";
    m.hint = std::move(hint);
    m.mechanics = std::move(mechanics);
    return m;
}

// A box that strokes cannot cross or start on and candies fall through, turned by `angle`
// degrees: the walls of a channel around a hint's first point.
std::string NoDrawBox(Vec2 at, float angle) {
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  R"({"name":"Wall","position":[%.4f,%.4f,0],"rotation":%.4f,)"
                  R"("components":[{"type":"BoxCollider2D","size":[0.6,0.3],"isTrigger":true}]})",
                  at.x, at.y, angle);
    return buf;
}

class StageChecks : public StageFixture {
protected:
    void TearDown() override {
        StageManifest::ForgetProvided();
        StageFixture::TearDown();
    }

    void Register(const std::string& json, const StageManifest& m) {
        auto* rm = Velmora::Library::ResourceManager::Instance();
        rm->RemoveResource(GameManager::StagePath(m.stage));
        rm->addPool(GameManager::StagePath(m.stage), engine::ParsePrefab(json, "test stage"));
        Velmora::DataManager::Instance()->StageDataStorage()->SetStageData(m.stage, m.ToRecord());
        StageManifest::Provide(m);
    }

    StageReport Verify(int stage, bool strict = true) {
        Velmora::VerifyOptions options;
        options.strict = strict;
        Velmora::StageCheckRun run(stage, options);
        for (int frame = 0; frame < 200000; ++frame) {
            game->Step();
            if (run.Step()) return run.report();
        }
        ADD_FAILURE() << "the checks of stage " << stage << " did not finish";
        return run.report();
    }

    static const CheckResult& Check(const StageReport& r, const std::string& name) {
        for (const auto& c : r.checks)
            if (c.name == name) return c;
        static CheckResult none{"(none)", State::Skipped, "no such check"};
        ADD_FAILURE() << "no check \"" << name << "\" in " << r.SummaryLine();
        return none;
    }
};

TEST_F(StageChecks, ARampStageThatANaiveStrokeClearsFails) {
    Register(StageJson(kCandy + "," + Bars() + "," + kHamster), Manifest(911, {kRamp}, {"STATIC_SMALL_CIRCLE"}));
    const StageReport r = Verify(911);
    for (const char* passing : {"record", "no line", "tiny stroke", "hint", "jittered hint", "mechanics"})
        EXPECT_EQ(Check(r, passing).state, State::Ok) << passing << ": " << Check(r, passing).detail;
    const CheckResult& naive = Check(r, "naive strokes");
    EXPECT_EQ(naive.state, State::Failed);
    EXPECT_NE(naive.detail.find("naive stroke 'ramp under candy 1"), std::string::npos) << naive.detail;
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.SummaryLine().find("stage 911: FAILED: naive stroke"), std::string::npos) << r.SummaryLine();

    // Not redesigned yet, the same stage passes the checks it is held to.
    StageManifest old = Manifest(911, {kRamp}, {"STATIC_SMALL_CIRCLE"});
    old.redesigned = false;
    StageManifest::Provide(old);
    const StageReport lenient = Verify(911, false);
    EXPECT_TRUE(lenient.ok) << lenient.SummaryLine();
    EXPECT_EQ(Check(lenient, "naive strokes").state, State::Skipped);
}

TEST_F(StageChecks, AKnifeEdgeHintFailsTheJitteredTries) {
    // The hint starts in a channel 0.02 wide along its first stretch: drawn exactly it
    // clears, started a little off it lands in a wall, where the game draws nothing.
    const Vec2 dir = (kRamp[1] - kRamp[0]).Normalized();
    const Vec2 normal{-dir.y, dir.x};
    const float angle = std::atan2(dir.y, dir.x) * engine::kRad2Deg;
    const Vec2 centre = kRamp[0] + dir * 0.2f;
    const std::string walls = "," + NoDrawBox(centre + normal * 0.16f, angle) + "," +
                              NoDrawBox(centre - normal * 0.16f, angle);
    Register(StageJson(kCandy + "," + Bars() + "," + kHamster + walls), Manifest(912, {kRamp}));
    const StageReport r = Verify(912, false);
    EXPECT_EQ(Check(r, "hint").state, State::Ok) << Check(r, "hint").detail;
    const CheckResult& jitter = Check(r, "jittered hint");
    EXPECT_EQ(jitter.state, State::Failed);
    EXPECT_NE(jitter.detail.find("knife-edge hint"), std::string::npos) << jitter.detail;
}

TEST_F(StageChecks, ADecorationMechanicAHalfSpikeAndAMissingTutorialFail) {
    // A large circle far from the path, listed as the stage's mechanic; a thorn row of two
    // and a half spikes out of the way; a tutorial text the HUD has not got.
    const std::string extra =
        R"(,{"template":"Prefab/Block/STATIC_LARGE_CIRCLE","position":[2.4,3.5,0]})"
        R"(,{"template":"Prefab/Block/THORN","position":[-2.6,-5.8,0],)"
        R"("components":[{"type":"SpriteRenderer","size":[1.0,0.48]}]})";
    StageManifest m = Manifest(913, {kRamp}, {"STATIC_LARGE_CIRCLE"});
    m.tutorial = "ingame_tutorial_draw";
    Register(StageJson(kCandy + "," + Bars(extra) + "," + kHamster), m);
    const StageReport r = Verify(913);
    const CheckResult& mech = Check(r, "mechanics");
    EXPECT_EQ(mech.state, State::Failed);
    EXPECT_NE(mech.detail.find("'STATIC_LARGE_CIRCLE' not touched"), std::string::npos) << mech.detail;
    // What the run did touch is reported: the pegs the ramp rests on.
    bool peg = false;
    for (const auto& t : r.touched) peg |= t.kind == "STATIC_SMALL_CIRCLE";
    EXPECT_TRUE(peg) << StageReport::TouchedList(r.touched);
    EXPECT_EQ(Check(r, "thorns").state, State::Failed) << Check(r, "thorns").detail;
    EXPECT_EQ(Check(r, "tutorial").state, State::Failed) << Check(r, "tutorial").detail;
}

TEST_F(StageChecks, ATwoLineStageThatOneLineClearsFails) {
    StageManifest m = Manifest(914, {kRamp, {{2.0f, 3.0f}, {3.0f, 3.0f}}});
    m.twoLines = true;
    Register(StageJson(kCandy + "," + Bars() + "," + kHamster), m);
    const StageReport r = Verify(914);
    EXPECT_EQ(Check(r, "hint").state, State::Ok) << Check(r, "hint").detail;
    const CheckResult& two = Check(r, "two lines");
    EXPECT_EQ(two.state, State::Failed);
    EXPECT_NE(two.detail.find("'hint line 1 alone' clears it"), std::string::npos) << two.detail;
}

TEST_F(StageChecks, AStageThatClearsWithoutAPuzzleFailsTheControls) {
    // Over the hamster, any stroke that releases the candy clears the stage.
    const std::string above = R"({"template":"Prefab/Candy","name":"Candy","position":[1.85,1.5,0]})";
    Register(StageJson(above + "," + Bars() + "," + kHamster), Manifest(915, {kRamp}));
    StageReport r = Verify(915, false);
    EXPECT_EQ(Check(r, "no line").state, State::Ok);
    EXPECT_EQ(Check(r, "tiny stroke").state, State::Failed) << Check(r, "tiny stroke").detail;

    // A candy that the template does not hold falls in with no line at all.
    const std::string loose = R"({"template":"Prefab/Candy","name":"Candy","position":[1.85,1.5,0],)"
                              R"("components":[{"type":"Rigidbody2D","bodyType":"Dynamic"}]})";
    Register(StageJson(loose + "," + Bars() + "," + kHamster), Manifest(916, {kRamp}));
    r = Verify(916, false);
    EXPECT_EQ(Check(r, "no line").state, State::Failed) << Check(r, "no line").detail;
}

TEST_F(StageChecks, ARecordThatIsNotTheManifestsFails) {
    StageManifest m = Manifest(917, {kRamp});
    Register(StageJson(kCandy + "," + Bars() + "," + kHamster), m);
    Velmora::StageData other = m.ToRecord();
    other.star3 += 1;
    Velmora::DataManager::Instance()->StageDataStorage()->SetStageData(917, other);
    const StageReport r = Verify(917, false);
    const CheckResult& rec = Check(r, "record");
    EXPECT_EQ(rec.state, State::Failed);
    EXPECT_NE(rec.detail.find("Star3"), std::string::npos) << rec.detail;
}

TEST_F(StageChecks, GeneratedStrokesKeepToTheInkAndStartWhereAFingerCan) {
    Register(StageJson(kCandy + "," + Bars() + "," + kHamster), Manifest(918, {kRamp}));
    ASSERT_TRUE(Velmora::AttemptRunner::LoadFresh(918));
    const auto survey = Velmora::StageSurvey::Take();
    const auto naive = Velmora::NaiveStrokes(survey);
    ASSERT_GE(naive.size(), 10u);
    bool ramp = false, catchLine = false, side = false;
    for (const auto& a : naive) {
        ASSERT_EQ(a.strokes.size(), 1u);
        const auto& s = a.strokes.front();
        EXPECT_LE(Vec2::Distance(s.front(), s.back()), survey.ink + 1e-4f) << a.name;
        EXPECT_TRUE(Velmora::StageSurvey::CanStartAt(s.front())) << a.name;
        ramp |= a.name.rfind("ramp under candy 1", 0) == 0;
        catchLine |= a.name.rfind("flat catch", 0) == 0;
        side |= a.name.rfind("side line", 0) == 0;
    }
    EXPECT_TRUE(ramp && catchLine && side);
    for (int i = 0; i < 20; ++i) {
        const auto s = Velmora::RandomStroke(survey, 7, 918, i);
        EXPECT_EQ(s.size(), i % 2 ? 3u : 2u);
        float length = 0;
        for (size_t k = 1; k < s.size(); ++k) length += Vec2::Distance(s[k - 1], s[k]);
        EXPECT_LE(length, survey.ink + 1e-4f);
        EXPECT_EQ(s, Velmora::RandomStroke(survey, 7, 918, i));  // seeded
    }
    EXPECT_NE(Velmora::RandomStroke(survey, 7, 918, 0), Velmora::RandomStroke(survey, 8, 918, 0));
}

}  // namespace
}  // namespace stage_test
