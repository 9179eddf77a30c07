#pragma once
#include <cstdint>
#include <vector>

namespace engine {

/// The phone's vibrator: SDL haptics where a device exists (on Android that is the
/// vibrator), else a debug log line. Every call is recorded so tests can check it.
class Vibration {
public:
    /// One recorded request: the pattern in milliseconds (pause, pulse, pause, pulse, …;
    /// a plain duration d is {0, d}) and the frame it was made in.
    struct Call {
        std::vector<int> pattern;
        int64_t frame = 0;
    };

    /// Vibrates for `milliseconds`.
    static void Vibrate(int milliseconds);
    /// Plays a pattern once: durations in milliseconds alternating pause and pulse,
    /// beginning with a pause. Negative values are treated as 0.
    static void VibratePattern(const std::vector<int>& pattern);
    /// Stops a pattern being played.
    static void Cancel();
    /// Whether a haptic device was found.
    static bool hasDevice();

    /// The calls made so far, oldest first (at most the last 64).
    static const std::vector<Call>& calls();
    static void ClearCalls();
};

}  // namespace engine
