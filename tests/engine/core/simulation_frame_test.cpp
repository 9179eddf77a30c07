// Simulation frames: a window's wall clock reaches the game only as whole fixed frames;
// focus changes and input land at a frame's start; a paused simulation steps on request;
// blocked devices stay out; a held state can be restored for a replay.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/input/input_module.h"
#include "engine/input/scripted_input.h"
#include "tests/support/headless_game.h"

namespace {

using namespace engine;

std::vector<std::string> g_seen;

class Watcher : public Component {
public:
    void Update() override {
        g_seen.push_back("update " + std::to_string(Time::frameCount) + " dt " +
                         std::to_string(Time::deltaTime == Time::frameStep));
    }
    void OnApplicationFocus(bool f) override {
        g_seen.push_back("focus " + std::to_string(f) + " before " + std::to_string(Time::frameCount + 1));
    }
};

class SimulationFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen.clear();
        GameObject::Create("watcher")->AddComponent<Watcher>();
    }
    testing_support::HeadlessGame game{{}, false};
};

TEST_F(SimulationFrameTest, AWindowRunsOneFixedFrameForEveryWholeStepOfItsClock) {
    // Display frames of a window: quick, slow, stalled (counted as 0.1 s), exact.
    const double clock[] = {0.005, 0.005, 0.005, 0.005, 0.04, 2.0, Time::frameStep};
    size_t call = 0;
    game.engine().SetFrameClock([&] { return clock[call++]; });
    std::vector<int64_t> ran;
    for (size_t i = 0; i < std::size(clock); ++i) {
        int64_t before = Time::frameCount;
        game.Step();
        ran.push_back(Time::frameCount - before);
    }
    // The first display frame runs one, as headless ones do; three of 5 ms run none, and
    // with the next 40 ms make three; the stall six, the exact step one.
    EXPECT_EQ(ran, (std::vector<int64_t>{1, 0, 0, 0, 3, 6, 1}));
    for (const std::string& s : g_seen) {
        if (s.rfind("update", 0) == 0) {
            EXPECT_NE(s.find("dt 1"), std::string::npos) << s;
        }
    }
    EXPECT_DOUBLE_EQ(Time::realtimeSinceStartup, double(Time::frameCount) * Time::frameStep);
}

TEST_F(SimulationFrameTest, PauseRunsNothingStepsRunAnywayAndSpeedScalesTheClock) {
    game.engine().SetFrameClock([] { return double(Time::frameStep); });
    game.Step(3);
    int64_t at = Time::frameCount;
    game.engine().SetSimulationPaused(true);
    game.Step(5);
    EXPECT_EQ(Time::frameCount, at);
    game.engine().StepFrames(2);
    game.Step();
    EXPECT_EQ(Time::frameCount, at + 2);
    game.engine().SetSimulationPaused(false);
    game.engine().SetSimulationSpeed(4);
    game.Step(10);
    EXPECT_EQ(Time::frameCount, at + 2 + 40);
    game.engine().SetSimulationSpeed(100);
    EXPECT_EQ(game.engine().simulationSpeed(), 4);
    game.engine().SetSimulationSpeed(0.01);
    EXPECT_EQ(game.engine().simulationSpeed(), 0.25);
}

TEST_F(SimulationFrameTest, FocusChangesArriveBeforeTheFrameTheyBelongTo) {
    game.Step();
    g_seen.clear();
    game.engine().PostApplicationFocus(false);
    EXPECT_TRUE(g_seen.empty());
    game.Step();
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0], "focus 0 before 2");
    EXPECT_EQ(g_seen[1], "update 2 dt 1");
    // A window frame that runs no simulation frame keeps the change for the next one.
    size_t call = 0;
    game.engine().SetFrameClock([&] { return call++ == 0 ? 0.0 : 0.001; });
    game.Step();
    g_seen.clear();
    game.engine().PostApplicationFocus(true);
    game.Step();
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(SimulationFrameTest, BlockedDevicesNeitherPressNorMoveTheFocus) {
    game.engine().SetLiveInputBlocked(true);
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    SDL_PushEvent(&down);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&focus);
    g_seen.clear();
    game.Step();
    EXPECT_FALSE(Input::GetMouseButton(0));
    ASSERT_EQ(g_seen.size(), 1u);  // the frame, no focus change
    // Scripted input (a replay's) still arrives.
    ScriptedInput::Key(Time::frameCount + 1, InputEvent::Type::KeyDown, KeyCode::Space);
    game.Step();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    game.engine().SetLiveInputBlocked(false);
    SDL_PushEvent(&down);
    game.Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
}

TEST_F(SimulationFrameTest, ARestoredHeldStateIsWhereTheNextFrameStarts) {
    InputModule* in = InputModule::Get();
    ScriptedInput::Touch(Time::frameCount + 1, 7, TouchPhase::Began, {10, 20});
    ScriptedInput::Key(Time::frameCount + 1, InputEvent::Type::KeyDown, KeyCode::A);
    game.Step();
    HeldInput held = in->Held();
    ASSERT_EQ(held.touches.size(), 1u);
    EXPECT_EQ(held.keys, std::vector<KeyCode>{KeyCode::A});

    HeldInput other;
    other.mousePosition = {5, 6};
    other.buttons = {false, true, false};
    other.touches = {{3, {100, 200}}};
    ScriptedInput::Touch(Time::frameCount + 1, 7, TouchPhase::Ended, {0, 0});  // dropped
    in->RestoreHeld(other);
    ScriptedInput::Touch(Time::frameCount + 1, 3, TouchPhase::Moved, {110, 200});
    game.Step();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).position, Vec2(110, 200));
    EXPECT_TRUE(Input::GetMouseButton(1));
    EXPECT_FALSE(Input::GetMouseButtonDown(1));
    EXPECT_FALSE(Input::GetKey(KeyCode::A));
    EXPECT_EQ(Input::mousePosition().xy(), Vec2(5, 6));
}

}  // namespace
