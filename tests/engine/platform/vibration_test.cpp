/*
 * Drives the static Vibration calls in a headless game and checks that they are recorded and
 * logged although no device is open.
 */
#include "engine/platform/vibration.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "tests/support/headless_game.h"

namespace {

TEST(VibrationTest, CallsAreRecordedAndLoggedWithoutADevice) {
    testing_support::HeadlessGame game({}, false);
    EXPECT_TRUE(engine::Vibration::calls().empty());
    EXPECT_FALSE(engine::Vibration::hasDevice());  // headless runs never open one
    engine::Log::Capture log;
    engine::Log::SetMinimumLevel(engine::LogLevel::Info);
    engine::Vibration::Vibrate(10);
    engine::Vibration::VibratePattern({0, 10, 85, 50});
    engine::Vibration::VibratePattern({0, -5});
    ASSERT_EQ(engine::Vibration::calls().size(), 3u);
    // A single vibration is recorded as a pattern with a leading 0, so Vibrate(10) becomes {0,
    // 10}.
    EXPECT_EQ(engine::Vibration::calls()[0].pattern, (std::vector<int>{0, 10}));
    EXPECT_EQ(engine::Vibration::calls()[1].pattern, (std::vector<int>{0, 10, 85, 50}));
    // A negative duration is raised to 0, and the call is still recorded.
    EXPECT_EQ(engine::Vibration::calls()[2].pattern, (std::vector<int>{0, 0}));
    EXPECT_TRUE(log.Contains("vibrate 10 ms"));
    EXPECT_TRUE(log.Contains("vibrate pattern 0, 10, 85, 50"));
    engine::Vibration::Cancel();
    engine::Vibration::ClearCalls();
    EXPECT_TRUE(engine::Vibration::calls().empty());
}

}  // namespace
