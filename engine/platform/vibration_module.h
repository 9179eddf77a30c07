#pragma once
#include <SDL_haptic.h>

#include <cstdint>
#include <vector>

#include "engine/core/engine.h"

namespace engine {

/// Plays vibration patterns on the SDL haptic device over the frames (no device in
/// headless runs).
class VibrationModule : public EngineModule {
public:
    VibrationModule();
    ~VibrationModule() override;
    static VibrationModule* Get() { return s_instance; }

    bool hasDevice() const { return m_haptic != nullptr; }
    void Play(const std::vector<int>& pattern);
    void Stop();

    void OnStart() override;
    void OnShutdown() override;
    void BeginFrame() override;

private:
    void Advance();
    static VibrationModule* s_instance;
    SDL_Haptic* m_haptic = nullptr;
    bool m_subsystem = false;
    std::vector<int> m_pattern;
    size_t m_step = 0;
    uint64_t m_stepStart = 0;
    bool m_playing = false;
    bool m_pulseStarted = false;
};

}  // namespace engine
