#pragma once
#include <cstdint>

namespace engine {

/// Frame timing. The engine writes these at the start of each frame; game code
/// may write `timeScale` (0 stops physics, game-time routines and deltaTime).
struct Time {
    /// Seconds of game time of this frame (scaled, clamped after a long pause).
    static inline float deltaTime = 0;
    /// Seconds of this frame regardless of the time scale (clamped likewise).
    static inline float unscaledDeltaTime = 0;
    static inline float timeScale = 1;
    /// Seconds of game time since start-up.
    static inline double time = 0;
    static inline double unscaledTime = 0;
    /// Wall-clock seconds since start-up, in whole simulation frames (a window's clock
    /// reaches the simulation only through them; a long stall is dropped).
    static inline double realtimeSinceStartup = 0;
    static inline int64_t frameCount = 0;
    /// Physics step, seconds of game time.
    static inline float fixedDeltaTime = 0.02f;
    /// A frame longer than this counts as this long (a resumed app runs no burst of steps).
    static inline float maximumDeltaTime = 0.1f;
    /// Seconds of one simulation frame, in every run: headless runs step one per frame, a
    /// window runs as many as its wall clock has accumulated (Engine::Frame).
    static inline float frameStep = 1.0f / 60.0f;

    static void Reset() {
        deltaTime = unscaledDeltaTime = 0;
        timeScale = 1;
        time = unscaledTime = realtimeSinceStartup = 0;
        frameCount = 0;
    }
};

}  // namespace engine
