// GameManager's result sequences and stage switches on the real game scene: the review
// prompt's rules, the failure popup's timing, the progression events, focus handling.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/platform/player_prefs.h"
#include "library/time_utility.h"
#include "services/analytics.h"
#include "tests/e2e/stage_fixture.h"
#include "ui/ui_clear.h"
#include "ui/ui_common_popup.h"
#include "ui/ui_fail.h"
#include "ui/ui_pause.h"

namespace stage_test {
namespace {

using Velmora::UIManager;
using Velmora::Library::DateTime;
using Velmora::Library::TimeUtility;

// Candy and hamster share x = 2, with the candy 3 units higher, so a plain fall brings it down on
// the hamster. The stage needs no useful line drawn.
const std::string kOneCandy = StageJson(
    R"({"template":"Prefab/Candy","name":"Candy","position":[2.0,-1.0,0]},{"name":"Bars"},)"
    R"({"name":"HAMSTER","tag":"Hamster","position":[2.0,-4.0,0],"children":[{"name":"Goal"}]})");

class GameManagerTest : public StageFixture {
protected:
    // The clock reads the member each time it is asked, so a test moves the game's date just by
    // assigning to it. The zero time zone offset keeps the result independent of the machine.
    void SetUp() override {
        StageFixture::SetUp();
        now = DateTime(2026, 12, 23, 9, 0, 0);
        TimeUtility::SetClock([this] { return now; });
        TimeUtility::SetTimeZone([](DateTime) { return int64_t{0}; });
        ASSERT_NE(UIManager::Instance(), nullptr) << "the game scene holds the UI manager";
    }
    // The clock captured this fixture, so it has to be taken out before the fixture is destroyed,
    // or a later call would read a dead object.
    void TearDown() override {
        TimeUtility::SetClock(nullptr);
        TimeUtility::SetTimeZone(nullptr);
        StageFixture::TearDown();
    }
    bool Open(Velmora::UIInterface* p) { return p && p->Active(); }
    UIManager* ui() { return UIManager::Instance(); }

    // Clears stage `num`: the candy straight above the hamster falls in once released.
    void ClearStage(int num) {
        // The stroke runs at y = -5 from x = -3 to -2, well clear of the fall at x = 2: it lets
        // the stage begin without touching the candy. A failed assertion here leaves only this
        // helper, and the calling test carries on.
        LoadTestStage(num, kOneCandy, 10.0f, 3);
        Stroke({{-3.0f, -5.0f}, {-2.0f, -5.0f}});
        ASSERT_TRUE(RunUntil([&] { return gm()->GameState() == GAMESTATE::WIN; }, 5.0));
    }
    DateTime now;
};

TEST_F(GameManagerTest, ReviewPromptAtTheRateLevelThenClearPopupAfterNo) {
    Velmora::ADManager::Instance()->Rate_Level = 20;
    ClearStage(20);
    const double clearedAt = engine::Time::time;
    EXPECT_TRUE(RunUntil([&] { return ui()->clearParticle->activeSelf(); }, 1.5));
    // Both times count from the win: the particles at 1 second, the popup at 2. Each wait has its
    // own limit of 1.5 seconds, and the tolerance of 0.05 is three frames at 60 a second.
    EXPECT_NEAR(engine::Time::time - clearedAt, 1.0, 0.05);
    EXPECT_TRUE(RunUntil([&] { return Open(ui()->commonPopup.Get()); }, 1.5));
    EXPECT_NEAR(engine::Time::time - clearedAt, 2.0, 0.05);
    EXPECT_FALSE(Open(ui()->uiClear.Get()));
    ui()->commonPopup->OnClickNoBt();
    // Refusing stores the current time, which the next clears are measured against, and leaves the
    // reviewed mark unset, so the prompt can return.
    EXPECT_EQ(engine::PlayerPrefs::GetString("lastreviewtime"),
              std::to_string(TimeUtility::GetUnixTimestamp(now)));
    EXPECT_TRUE(Open(ui()->uiClear.Get()));
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("onreview"));

    // Half an hour later no prompt; a day later it asks again.
    ui()->uiClear->BaseClose();
    // Each popup is closed before the next clear. Left open, it would satisfy the next wait at
    // once and prove nothing.
    now = now.Add(Velmora::Library::TimeSpan::FromMinutes(30));
    ClearStage(21);
    EXPECT_TRUE(RunUntil([&] { return Open(ui()->uiClear.Get()); }, 2.5));
    EXPECT_FALSE(Open(ui()->commonPopup.Get()));
    ui()->uiClear->BaseClose();
    now = now.Add(Velmora::Library::TimeSpan::FromDays(1));
    // Stage 22 is past the rate level of 20 and still prompts, so the level is not the only stage
    // that can ask.
    ClearStage(22);
    EXPECT_TRUE(RunUntil([&] { return Open(ui()->commonPopup.Get()); }, 2.5));
}

TEST_F(GameManagerTest, ADamagedReviewTimeStillOpensTheClearPopup) {
    Velmora::ADManager::Instance()->Rate_Level = 1000;
    // A text that is no number stands where a timestamp is expected. The win sequence has to get
    // past it and reach the clear popup.
    engine::PlayerPrefs::SetString("lastreviewtime", "yesterday");
    ClearStage(30);
    EXPECT_TRUE(RunUntil([&] { return Open(ui()->uiClear.Get()); }, 2.5));
}

TEST_F(GameManagerTest, DelayedFailureOpensThePopupOneFrameAndOneSecondLater) {
    LoadTestStage(900, kOneCandy, 10.0f, 3);
    gm()->GameRetry();
    EXPECT_EQ(gm()->GameState(), GAMESTATE::DIE);
    EXPECT_FALSE(gm()->IsAdWait);
    const double at = engine::Time::time;
    EXPECT_TRUE(RunUntil([&] { return Open(ui()->uiFail.Get()); }, 2.0));
    // The expected delay is 1 second plus one frame of 1/60, give or take two frames.
    EXPECT_NEAR(engine::Time::time - at, 1.0 + 1.0 / 60, 2.0 / 60);
}

TEST_F(GameManagerTest, ProgressionStartOnlyForANewHighestStage) {
    // Counts the recorded events whose text contains "Start". With another analytics service it
    // returns 0 each time, and the checks for one more event then fail.
    auto starts = [] {
        int n = 0;
        if (auto* local = dynamic_cast<services::LocalAnalytics*>(&services::Analytics()))
            for (auto& e : local->events())
                if (e.dump().find("Start") != std::string::npos) ++n;
        return n;
    };
    // Playing 1 to 7 first makes 7 the highest stage, and the count is taken after that. Stage 3
    // is below 7 and adds nothing, 10 adds one, 8 is below 10 and adds nothing, so the stored
    // value ends at 10.
    for (int s = 1; s <= 7; ++s) StartStage(s);
    int base = starts();
    StartStage(3);
    EXPECT_EQ(starts(), base);
    StartStage(10);
    EXPECT_EQ(starts(), base + 1);
    StartStage(8);
    EXPECT_EQ(starts(), base + 1);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("GAProgressionStatus.Start"), 10);
}

TEST(GameManagerLastStage, IsTheEndOfTheRunFromStageOneNotAStageBehindAGap) {
    // Stages as runs [first, last]: chapters 1-2 made, 3 not yet, 4 made.
    struct Case {
        std::vector<std::pair<int, int>> runs;
        int last;
    };
    // Without stage 1 the answer is 0, even if 2 and 3 exist. With 1 to 20 and 31 to 40 it is 20,
    // since 21 is the first one absent.
    const Case cases[] = {
        {{}, 0}, {{{2, 3}}, 0}, {{{1, 1}}, 1}, {{{1, 120}}, 120}, {{{1, 20}, {31, 40}}, 20}};
    for (const auto& c : cases) {
        auto exists = [&](int n) {
            return std::any_of(c.runs.begin(), c.runs.end(),
                               [n](auto r) { return n >= r.first && n <= r.second; });
        };
        EXPECT_EQ(GameManager::LastStage(exists), c.last) << c.runs.size() << " runs";
    }
}

TEST_F(GameManagerTest, NextStageAtTheLastStageStaysAndShowsTheMessage) {
    // Counts up to the first absent template, so the test keeps up when stages are added. It
    // starts from 1, taking the first stage as present.
    int last = 1;
    while (GameManager::LoadStageTemplate(last + 1)) ++last;
    EXPECT_EQ(GameManager::LastStage(), last);
    StartStage(last);
    // A count other than zero, so that the reset in NextStage can be seen.
    gm()->FailCount = 2;
    gm()->NextStage();
    EXPECT_EQ(gm()->FailCount, 0);
    EXPECT_EQ(gm()->StageNum(), last);
    EXPECT_NE(gs(), nullptr);
    EXPECT_TRUE(Open(ui()->commonPopup.Get()));
}

TEST_F(GameManagerTest, RegainedFocusPausesOnlyDuringPlay) {
    // The case that opens the popup comes last, because an open popup would break the two checks
    // that expect it closed. The first case is held back by the hint wait alone, the second by the
    // state alone.
    StartStage(1);
    gm()->SetGameState(GAMESTATE::GAME);
    gm()->isHintWait = true;
    gm()->OnApplicationFocus(true);
    EXPECT_FALSE(Open(ui()->pausePopup.Get()));
    gm()->isHintWait = false;
    gm()->SetGameState(GAMESTATE::WIN);
    gm()->OnApplicationFocus(true);
    EXPECT_FALSE(Open(ui()->pausePopup.Get()));
    gm()->SetGameState(GAMESTATE::GAME);
    gm()->OnApplicationFocus(true);
    EXPECT_TRUE(Open(ui()->pausePopup.Get()));
}

TEST_F(GameManagerTest, ASecondStageInitRemovesTheOldCopyFirst) {
    StartStage(1);
    engine::GameObject* stages = engine::GameObject::Find("Stages");
    ASSERT_NE(stages, nullptr);
    gm()->StageInit(2);
    // No frame runs between StageInit and this check, so the old copy has to leave its parent
    // within the call itself. A removal put off to the end of the frame would still count two
    // children.
    EXPECT_EQ(stages->children().size(), 1u);
    EXPECT_EQ(gs()->gameObject()->name, "Stage2");
}

}  // namespace
}  // namespace stage_test
