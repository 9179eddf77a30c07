// Drawing, ink, pencils, the release of the candies and the end of an attempt, played on
// the real game scene with scripted mouse strokes.
#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/render/camera.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/image.h"
#include "engine/ui/screen.h"
#include "engine/ui/text.h"
#include "game/objects/theme_backdrop.h"
#include "services/ads.h"
#include "services/analytics.h"
#include "tests/e2e/stage_fixture.h"
#include "ui/ui_bonus.h"
#include "ui/ui_fade.h"
#include "ui/ui_fail.h"

namespace stage_test {
namespace {

// A candy high on the left, a shelf under the middle, the hamster low on the right.
const std::string kCandyLeft =
    R"({"template":"Prefab/Candy","name":"Candy","position":[-2.5,3.5,0]})";
const std::string kHamsterRight =
    R"({"name":"HAMSTER","tag":"Hamster","position":[2.0,-4.0,0],"children":[{"name":"Goal"}]})";
const std::string kShelf =
    R"({"name":"Bars","children":[{"template":"Prefab/Block/STATIC_STICK","name":"Shelf","position":[0,0,0],)"
    R"("components":[{"type":"SpriteRenderer","size":[3.0,0.3]}]}]})";

std::string BasicStage() {
    return StageJson(kCandyLeft + "," + kShelf + "," + kHamsterRight);
}

using StagePlay = StageFixture;

TEST_F(StagePlay, StrokeSpendsInkAndAPencilAndTheGaugeFollows) {
    LoadTestStage(900, BasicStage(), 10.0f, 3);
    ASSERT_NE(gs(), nullptr);
    ASSERT_EQ(gm()->LineCount, 3);
    using T = engine::InputEvent::Type;
    Mouse(T::MouseDown, {-3.0f, -2.0f});
    Mouse(T::MouseMove, {-1.0f, -2.0f});
    Mouse(T::MouseMove, {1.0f, -2.0f});
    // While drawing: 4 units of 10 spent, the gauge shows the rest.
    EXPECT_NEAR(gs()->CurrentDistance(), 4.0f, 1e-4);
    auto* fill = hud()->gaugeImage.Get();
    ASSERT_NE(fill, nullptr);
    EXPECT_NEAR(fill->fillAmount, 0.6f, 1e-4);
    EXPECT_EQ(hud()->gaugeText->text, "60%");
    Mouse(T::MouseUp, {1.0f, -2.0f});
    EXPECT_EQ(gm()->LineCount, 2);
    EXPECT_NEAR(gs()->GetTotalDistance(), 4.0f, 1e-4);
    EXPECT_EQ(gs()->GetLIneCount(), 1);
    // The first finished line released the candies.
    EXPECT_EQ(gm()->GameState(), GAMESTATE::GAME);
    EXPECT_TRUE(gs()->isStart);
    EXPECT_EQ(CandyBody()->bodyType(), engine::RigidbodyType2D::Dynamic);
    // A second stroke adds its length; the release does not happen again.
    Stroke({{-3.0f, -4.0f}, {-2.0f, -4.0f}});
    EXPECT_EQ(gm()->LineCount, 1);
    EXPECT_NEAR(gs()->GetTotalDistance(), 5.0f, 1e-4);
}

TEST_F(StagePlay, MovesOfATenthOrLessAddNoPoint) {
    LoadTestStage(900, BasicStage(), 10.0f, 3);
    using T = engine::InputEvent::Type;
    Mouse(T::MouseDown, {-3.0f, -2.0f});
    Mouse(T::MouseMove, {-2.9f, -2.0f});  // exactly 0.1: dropped
    Velmora::Line* line = gs()->activeLine.Get();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->points.size(), 1u);
    EXPECT_FLOAT_EQ(line->distance, 0.0f);
    Mouse(T::MouseMove, {-2.5f, -2.0f});
    EXPECT_EQ(line->points.size(), 2u);
    EXPECT_NEAR(line->distance, 0.5f, 1e-5);
}

TEST_F(StagePlay, StrokeStartingOnAnObstacleShowsTheMessageAndDrawsNothing) {
    LoadTestStage(900, BasicStage(), 10.0f, 3);
    Stroke({{0.0f, 0.0f}, {1.0f, -1.0f}});
    EXPECT_EQ(gs()->GetLIneCount(), 0);
    EXPECT_EQ(gm()->LineCount, 3);
    EXPECT_EQ(gm()->GameState(), GAMESTATE::WAIT);
    auto* msg = hud()->popupText.Get();
    ASSERT_NE(msg, nullptr);
    EXPECT_GT(hud()->popupAlpha, 0.5f);
    // It rises and is gone after two thirds of a second.
    game->Step(45);
    EXPECT_FLOAT_EQ(hud()->popupAlpha, 0.0f);
    EXPECT_FLOAT_EQ(msg->color.a, 0.0f);
}

TEST_F(StagePlay, BlockedStrokeShowsTheIndicatorAndResumesWhenClear) {
    LoadTestStage(900, BasicStage(), 20.0f, 3);
    using T = engine::InputEvent::Type;
    Mouse(T::MouseDown, {-2.0f, -1.0f});
    Mouse(T::MouseMove, {0.0f, 1.0f});  // straight through the shelf at y = 0
    EXPECT_TRUE(gs()->isCollision);
    ASSERT_NE(gs()->colliderLine.Get(), nullptr);
    EXPECT_EQ(gs()->GetLIneCount(), 2);  // the line and the indicator
    EXPECT_EQ(gs()->activeLine->points.size(), 1u);
    float inkBlocked = gs()->CurrentDistance();
    Mouse(T::MouseMove, {0.5f, 1.5f});
    EXPECT_EQ(gs()->activeLine->points.size(), 1u);
    EXPECT_FLOAT_EQ(gs()->CurrentDistance(), inkBlocked);
    // Back in clear view: the indicator goes and the line grows straight to the pointer.
    Mouse(T::MouseMove, {-2.0f, -2.0f});
    EXPECT_FALSE(gs()->isCollision);
    EXPECT_EQ(gs()->colliderLine.Get(), nullptr);
    EXPECT_EQ(gs()->GetLIneCount(), 1);
    EXPECT_EQ(gs()->activeLine->points.size(), 2u);
    Mouse(T::MouseUp, {-2.0f, -2.0f});
}

TEST_F(StagePlay, RunningOutOfInkEndsTheStrokeAndReleasesTheCandies) {
    LoadTestStage(900, BasicStage(), 3.0f, 3);
    using T = engine::InputEvent::Type;
    Mouse(T::MouseDown, {-3.0f, -2.0f});
    Mouse(T::MouseMove, {-1.0f, -2.0f});
    EXPECT_NE(gs()->activeLine.Get(), nullptr);
    Mouse(T::MouseMove, {1.0f, -2.0f});  // 4 of 3: the stroke ends with the button down
    EXPECT_EQ(gs()->activeLine.Get(), nullptr);
    EXPECT_EQ(gm()->LineCount, 2);
    EXPECT_EQ(gm()->GameState(), GAMESTATE::GAME);
    EXPECT_FLOAT_EQ(hud()->gaugeImage->fillAmount, 0.0f);
    EXPECT_EQ(hud()->gaugeText->text, "0%");
    Mouse(T::MouseUp, {1.0f, -2.0f});
}

// One fast move may reach far beyond the ink: the line ends where the ink ends.
TEST_F(StagePlay, AFlickEndsTheLineWhereTheInkEnds) {
    struct Case {
        const char* what;
        float ink;
        std::vector<Vec2> moves;  // after the press at (-3, -2)
        Vec2 end;
    } cases[] = {
        {"one flick of 9.3 on 6.4", 6.4f, {{6.3f, -2.0f}}, {3.4f, -2.0f}},
        {"a last piece shorter than a step", 4.05f, {{1.0f, -2.0f}, {3.0f, -2.0f}}, {1.05f, -2.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadTestStage(900, BasicStage(), c.ink, 3);
        using T = engine::InputEvent::Type;
        Mouse(T::MouseDown, {-3.0f, -2.0f});
        Velmora::Line* line = gs()->activeLine.Get();
        ASSERT_NE(line, nullptr);
        for (Vec2 m : c.moves) Mouse(T::MouseMove, m);
        // The stroke ended by itself with the button still down.
        EXPECT_EQ(gs()->activeLine.Get(), nullptr);
        EXPECT_NEAR(line->distance, c.ink, 1e-4f);
        EXPECT_NEAR(line->GetActiveLastPos().x, c.end.x, 1e-4f);
        EXPECT_NEAR(line->GetActiveLastPos().y, c.end.y, 1e-4f);
        EXPECT_FLOAT_EQ(gs()->GetTotalDistance(), c.ink);
        EXPECT_FLOAT_EQ(hud()->gaugeImage->fillAmount, 0.0f);
        Mouse(T::MouseUp, c.moves.back());
    }
}

TEST_F(StagePlay, OutOfPencilsShowsTheMarkerForOneSecond) {
    LoadTestStage(900, BasicStage(), 20.0f, 1);
    Stroke({{-3.0f, -2.0f}, {-2.0f, -2.0f}});
    EXPECT_EQ(gm()->LineCount, 0);
    EXPECT_TRUE(gs()->isEndWait);
    using T = engine::InputEvent::Type;
    Mouse(T::MouseDown, {-3.0f, -5.0f});
    EXPECT_EQ(gs()->GetLIneCount(), 1);
    EXPECT_TRUE(hud()->EndPencil->activeSelf());
    Mouse(T::MouseUp, {-3.0f, -5.0f});
    game->Step(62);
    EXPECT_FALSE(hud()->EndPencil->activeSelf());
}

TEST_F(StagePlay, ACandyAtAThornFailsTheAttempt) {
    const std::string bars =
        R"({"name":"Bars","children":[{"template":"Prefab/Block/THORN","name":"THORN","position":[-2.5,0,0]}]})";
    LoadTestStage(900, StageJson(kCandyLeft + "," + bars + "," + kHamsterRight), 10.0f, 3);
    Stroke({{1.0f, -5.0f}, {2.0f, -5.0f}});
    ASSERT_EQ(gm()->GameState(), GAMESTATE::GAME);
    EXPECT_TRUE(RunUntil([&] { return gm()->GameState() == GAMESTATE::DIE; }, 3.0));
    EXPECT_EQ(gm()->FailCount, 1);
    // The broken candy is hidden and static; obstacles and lines are frozen.
    EXPECT_FALSE(Candy()->activeSelf());
    EXPECT_EQ(CandyBody()->bodyType(), engine::RigidbodyType2D::Static);
}

TEST_F(StagePlay, ACandyBelowTheViewFailsAtOnce) {
    LoadTestStage(900, BasicStage(), 10.0f, 3);
    float under = gs()->under;
    EXPECT_NEAR(under, -6.7f - 1.0f, 1e-3);
    auto* fail = Velmora::UIManager::Instance()->uiFail.Get();
    ASSERT_NE(fail, nullptr);
    Stroke({{1.0f, -5.0f}, {2.0f, -5.0f}});
    // Frame by frame: the attempt fails in the frame the candy passes the limit, and the
    // failure popup follows on the next frame, not after the usual delay.
    bool below = false;
    for (int f = 0; f < 300 && !below; ++f) {
        ASSERT_NE(gm()->GameState(), GAMESTATE::DIE) << "failed above the limit, frame " << f;
        game->Step();
        below = Candy()->transform()->localPosition().y < under;
    }
    ASSERT_TRUE(below);
    EXPECT_EQ(gm()->GameState(), GAMESTATE::DIE);
    game->Step();
    EXPECT_TRUE(fail->Active());
}

TEST_F(StagePlay, FailureCountsAndSendsOneEventPairPerStage) {
    auto failEvents = [] {
        int n = 0;
        if (auto* local = dynamic_cast<services::LocalAnalytics*>(&services::Analytics()))
            for (auto& e : local->events()) {
                std::string text = e.dump();
                if (text.find("Fail") != std::string::npos ||
                    text.find("level_fail") != std::string::npos)
                    ++n;
            }
        return n;
    };
    LoadTestStage(900, BasicStage(), 10.0f, 3);
    int before = failEvents();
    gm()->GameRetry();
    EXPECT_EQ(gm()->FailCount, 1);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("GAProgressionStatus.Fail"), 900);
    int afterFirst = failEvents();
    EXPECT_EQ(afterFirst - before, 2);  // progression Fail and level fail
    StartStage(900);
    gm()->GameRetry();
    EXPECT_EQ(gm()->FailCount, 2);
    EXPECT_EQ(failEvents(), afterFirst);
}

TEST_F(StagePlay, DrawModeFailureRestartsTheStageAfterOneFrameAndOneAndAHalfSeconds) {
    LoadTestStage(900, BasicStage(), 10.0f, 3);
    gm()->DrawMode = true;
    auto* fail = Velmora::UIManager::Instance()->uiFail.Get();
    ASSERT_NE(fail, nullptr);
    Stroke({{1.0f, -5.0f}, {2.0f, -5.0f}});
    ASSERT_TRUE(RunUntil([&] { return gm()->GameState() == GAMESTATE::DIE; }, 5.0));
    const double failedAt = engine::Time::time;
    EXPECT_EQ(gm()->FailCount, 1);
    // No failure popup: the stage simply starts again.
    bool popup = false;
    ASSERT_TRUE(RunUntilSeeing([&] { return gm()->GameState() == GAMESTATE::WAIT; },
                               [&] { return fail->Active(); }, popup, 3.0));
    EXPECT_FALSE(popup || fail->Active());
    EXPECT_NEAR(engine::Time::time - failedAt, 1.5 + 1.0 / 60, 2.0 / 60);
    EXPECT_EQ(gm()->FailCount, 1);
    EXPECT_EQ(gm()->LineCount, 3);
    EXPECT_EQ(gs()->GetLIneCount(), 0);
    gm()->DrawMode = false;
}

TEST_F(StagePlay, LastPencilAtRestRunsTheWaitAndTheCountdown) {
    // The candy lands on the shelf and stays there.
    const std::string candy = R"({"template":"Prefab/Candy","name":"Candy","position":[0,1.0,0]})";
    LoadTestStage(900, StageJson(candy + "," + kShelf + "," + kHamsterRight), 10.0f, 1);
    Stroke({{-3.0f, -5.0f}, {-2.0f, -5.0f}});
    ASSERT_TRUE(gs()->isEndWait);
    EXPECT_FLOAT_EQ(gs()->candyWaitTime, 7.0f);
    // The candy settles; 7 s of rest pass before the countdown shows.
    ASSERT_TRUE(RunUntil([&] { return gs()->candyWaitTime <= 0; }, 12.0));
    EXPECT_TRUE(RunUntil([&] { return hud()->EndCountObject->activeSelf(); }, 0.1));
    double countdownAt = engine::Time::time;
    auto* bonus = Velmora::UIManager::Instance()->uiBonus.Get();
    ASSERT_NE(bonus, nullptr);
    // No bonus yet in this attempt: the offer comes, not a failure.
    ASSERT_TRUE(
        RunUntil([&] { return bonus->Active() || gm()->GameState() == GAMESTATE::DIE; }, 4.0));
    EXPECT_TRUE(bonus->Active());
    EXPECT_EQ(gm()->GameState(), GAMESTATE::GAME);
    EXPECT_NEAR(engine::Time::time - countdownAt, 3.0, 0.1);
    EXPECT_FALSE(hud()->EndCountObject->activeSelf());
    // Watching the video gives one more pencil with a full gauge.
    bonus->OnClickADBt();
    auto* ads = services::LocalAdMediationOrNull();
    ASSERT_NE(ads, nullptr);
    game->Step();
    ASSERT_TRUE(ads->isShowing());
    game->StepSeconds(ads->videoSeconds + 0.2);
    ads->CloseVideo();
    game->Step(2);
    ASSERT_FALSE(bonus->Active());
    EXPECT_EQ(gm()->GameState(), GAMESTATE::GAME);
    EXPECT_EQ(gm()->LineCount, 1);
    EXPECT_TRUE(gs()->isBonus);
    EXPECT_FLOAT_EQ(gs()->GetTotalDistance(), 0.0f);
    EXPECT_FLOAT_EQ(hud()->gaugeImage->fillAmount, 1.0f);
    // The extra line's wait ends in a failure, without a second offer.
    Stroke({{-3.0f, -4.0f}, {-2.0f, -4.0f}});
    ASSERT_TRUE(gs()->isEndWait);
    bool offered = false;
    EXPECT_TRUE(RunUntilSeeing([&] { return gm()->GameState() == GAMESTATE::DIE; },
                               [&] { return bonus->Active(); }, offered, 15.0));
    EXPECT_FALSE(offered);
}

// The rest test must not read a candy that is already home: two candies, the one listed
// last reaches the hamster first, the other comes to rest on the shelf.
TEST_F(StagePlay, ACandyAlreadyHomeCountsAsAtRest) {
    const std::string candies =
        R"({"template":"Prefab/Candy","name":"Candy0","position":[0,1.0,0]},)"
        R"({"template":"Prefab/Candy","name":"Candy1","position":[2.0,-3.0,0]})";
    LoadTestStage(900, StageJson(candies + "," + kShelf + "," + kHamsterRight), 10.0f, 1);
    ASSERT_EQ(gs()->candyList.size(), 2u);
    Stroke({{-3.0f, -5.0f}, {-2.0f, -5.0f}});
    ASSERT_TRUE(RunUntil([&] { return gm()->CurrentClearCount == 1; }, 3.0));
    EXPECT_FALSE(Candy(1)->activeSelf());
    auto* bonus = Velmora::UIManager::Instance()->uiBonus.Get();
    EXPECT_TRUE(RunUntil([&] { return hud()->EndCountObject->activeSelf(); }, 12.0));
    EXPECT_TRUE(RunUntil([&] { return bonus->Active(); }, 4.0));
}

TEST_F(StagePlay, ThreeCandiesGiveTwoHalfClearsAndOneClear) {
    // Three candies straight above the hamster, held by a shelf that a line cannot move:
    // the tiny stroke only releases them.
    std::string candies;
    for (int i = 0; i < 3; ++i)
        candies += R"({"template":"Prefab/Candy","name":"Candy)" + std::to_string(i) +
                   R"(","position":[2.0,)" + std::to_string(-1.0 + 1.2 * i) + R"(,0]},)";
    LoadTestStage(900, StageJson(candies + R"({"name":"Bars"},)" + kHamsterRight), 10.0f, 3);
    EXPECT_EQ(gm()->GameClearCount, 3);
    Stroke({{-3.0f, -5.0f}, {-2.0f, -5.0f}});
    ASSERT_TRUE(RunUntil([&] { return gm()->GameState() == GAMESTATE::WIN; }, 5.0));
    EXPECT_EQ(gm()->CurrentClearCount, 3);
    EXPECT_EQ(gm()->Star(), 3);
    EXPECT_GE(Velmora::UserManager::Instance()->GetLastClearStage(), 900);
}

struct ThemeCase {
    int stage;
    int tempColor;
    int colorNum;
};

TEST_F(StagePlay, StageThemeAndCameraFollowTheRules) {
    const ThemeCase cases[] = {{1, 0, 0}, {4, 0, 3}, {5, 0, 0}, {8, 0, 3}, {6, 2, 1}};
    for (const auto& c : cases) {
        gm()->TempColorNum = c.tempColor;
        gm()->SetGameState(GAMESTATE::WIN);
        gm()->SetStageNum(c.stage - 1);
        gm()->NextStage();
        EXPECT_EQ(gm()->ColorNum, c.colorNum) << "stage " << c.stage;
        ASSERT_TRUE(
            RunUntil([&] { return gm()->GameState() == GAMESTATE::WAIT && !gm()->IsFade; }, 3.0));
        EXPECT_EQ(gm()->StageNum(), c.stage);
        EXPECT_EQ(engine::Camera::main()->backgroundColor,
                  gm()->BGColor[static_cast<size_t>(c.colorNum)]);
        EXPECT_FLOAT_EQ(engine::Camera::main()->orthographicSize, 6.7f);
        // The backdrop scatters the theme's own motifs over the view, behind everything.
        game->Step();
        auto* backdrop = engine::FindObjectOfType<Velmora::ThemeBackdrop>();
        ASSERT_NE(backdrop, nullptr);
        EXPECT_EQ(backdrop->shownTheme(), c.colorNum);
        const std::string& motifs = backdrop->patterns[static_cast<size_t>(c.colorNum)];
        int shown = 0;
        for (auto& child : backdrop->gameObject()->children()) {
            if (child->IsDestroying()) continue;
            auto* sr = child->GetComponent<engine::SpriteRenderer>();
            ASSERT_TRUE(sr && sr->sprite());
            EXPECT_NE(motifs.find(sr->sprite()->path), std::string::npos) << sr->sprite()->path;
            EXPECT_LT(sr->sortingOrder, -45);
            ++shown;
        }
        EXPECT_GT(shown, 8) << "stage " << c.stage;
    }
    gm()->TempColorNum = 0;
    // SelectStage ignores the override.
    gm()->TempColorNum = 2;
    gm()->SelectStage(4);
    EXPECT_EQ(gm()->ColorNum, 3);
    gm()->TempColorNum = 0;
}

TEST_F(StagePlay, CameraFitsTallAndWideScreens) {
    struct Screen {
        int w, h;
        float size;
    };
    // A taller screen sees more height; a wider one keeps the reference height.
    const Screen screens[] = {{1080, 2340, 8.16f}, {1536, 2048, 6.7f}, {750, 1334, 6.7f}};
    for (const auto& s : screens) {
        engine::Screen::SetOverride(s.w, s.h);
        gm()->FitCamera();
        EXPECT_NEAR(engine::Camera::main()->orthographicSize, s.size, 0.01f) << s.w << "x" << s.h;
    }
    engine::Screen::ClearOverride();
    gm()->FitCamera();
}

}  // namespace
}  // namespace stage_test
