/*
 * Checks how coroutines owned by a component advance with the frames, and how work posted from
 * other threads reaches the main one. Runner's routines log each step they reach, so a test can
 * start one, step the game and read how far it came. The last test does without Runner and
 * compares posting order with running order.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/main_thread_queue.h"
#include "engine/core/time.h"
#include "tests/support/headless_game.h"

using namespace engine;

namespace {
class Runner : public Component {
public:
    std::vector<std::string> log;
    Routine Steps() {
        log.push_back("first");
        co_await NextFrame();
        log.push_back("second");
        // The child starts at once, in the same frame, and this routine resumes in the frame in
        // which the child ends.
        co_await Child();
        log.push_back("after child");
    }
    Routine Child() {
        log.push_back("child");
        co_await NextFrame();
        log.push_back("child end");
    }
    Routine WaitGame(double s) {
        co_await Seconds(s);
        log.push_back("game");
    }
    Routine WaitReal(double s) {
        co_await RealSeconds(s);
        log.push_back("real");
    }
    Routine Fail() {
        // Waiting first makes the throw come out of a later frame and not out of StartRoutine.
        co_await NextFrame();
        throw std::runtime_error("boom");
    }
};

class RoutineTest : public ::testing::Test {
protected:
    testing_support::HeadlessGame game{{}, false};
    // Declared after game because members are built in order and creating an object needs the
    // running game.
    Runner* runner = GameObject::Create("runner")->AddComponent<Runner>();
};
}  // namespace

TEST_F(RoutineTest, FirstStepRunsInsideStartAndChildrenRunToTheirEnd) {
    runner->StartRoutine(runner->Steps());
    EXPECT_EQ(runner->log, (std::vector<std::string>{"first"}));
    game.Step(1);
    EXPECT_EQ(runner->log, (std::vector<std::string>{"first", "second", "child"}));
    game.Step(1);
    EXPECT_EQ(runner->log,
              (std::vector<std::string>{"first", "second", "child", "child end", "after child"}));
}

TEST_F(RoutineTest, GameTimeHaltsAtTimeScaleZeroWallClockDoesNot) {
    runner->StartRoutine(runner->WaitGame(0.5));
    runner->StartRoutine(runner->WaitReal(0.5));
    Time::timeScale = 0;
    game.Step(60);
    EXPECT_EQ(runner->log, (std::vector<std::string>{"real"}));
    Time::timeScale = 1;
    // Half a second is 30 frames of 1/60 s; the extra one leaves room for rounding.
    game.Step(31);
    EXPECT_EQ(runner->log, (std::vector<std::string>{"real", "game"}));
}

TEST_F(RoutineTest, RoutineOfDestroyedOrDeactivatedOwnerNeverResumes) {
    runner->StartRoutine(runner->Steps());
    auto* other = GameObject::Create("other")->AddComponent<Runner>();
    other->StartRoutine(other->Steps());
    // The object is gone once the step below ends, so runner must not be read after it.
    Destroy(runner->gameObject());
    other->gameObject()->SetActive(false);
    game.Step(3);
    EXPECT_EQ(game.engine().routineCount(), 0u);
    // Activating the owner again does not bring its routine back: the log stays at "first".
    other->gameObject()->SetActive(true);
    game.Step(2);
    EXPECT_EQ(other->log, (std::vector<std::string>{"first"}));
}

TEST_F(RoutineTest, ExceptionIsReportedWithItsOwner) {
    // Has to exist before the failing frame, since the error is both logged and thrown out of
    // Step.
    Log::Capture capture;
    runner->StartRoutine(runner->Fail());
    EXPECT_THROW(game.Step(1), std::runtime_error);
    EXPECT_TRUE(capture.Contains("routine of \"runner\" failed: boom"));
}

TEST(MainThreadQueueTest, ActionsFromManyThreadsRunInPostingOrderOnTheNextFrame) {
    testing_support::HeadlessGame game{{}, false};
    std::vector<int> seen;
    std::vector<std::thread> threads;
    std::atomic<int> next{0};
    std::mutex order;
    std::vector<int> posted;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                // One lock spans taking the number, noting it and posting it; otherwise another
                // thread could post in between and the two orders would differ.
                std::lock_guard lock(order);  // record the order actually posted
                int v = next++;
                posted.push_back(v);
                MainThreadQueue::Post([&seen, v] { seen.push_back(v); });
            }
        });
    // After the joins only this thread touches seen and posted, so neither needs the lock below.
    for (auto& t : threads) t.join();
    EXPECT_TRUE(seen.empty());
    game.Step(1);
    EXPECT_EQ(seen, posted);
}
