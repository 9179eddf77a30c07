#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace engine {

class AudioSource;

/// The sound output: an OpenAL Soft device and context, or silence. Silence is chosen in
/// headless runs, with --audio=silent, and when no device can be opened; sources behave the
/// same either way because their state follows the engine clock.
class AudioDevice : public EngineModule {
public:
    enum class Mode { Auto, OpenAL, Silent };
    explicit AudioDevice(Mode mode = Mode::Auto);
    ~AudioDevice() override;

    /// The running engine's device, or nullptr.
    static AudioDevice* Get();
    /// True when an OpenAL context is current and sources make sound.
    bool hasDevice() const { return m_context != nullptr; }
    /// Changes whenever a device is opened (buffers and sources of an older one are stale).
    uint64_t generation() const { return m_generation; }
    /// The device's name ("" when silent).
    const std::string& deviceName() const { return m_name; }

    /// Holds all sound while the application is in the background (phones): sources keep
    /// their positions and continue on resume. SDL's background events drive it.
    void SetPaused(bool paused);
    bool paused() const { return m_paused; }
    /// The clock sources play on: wall-clock seconds minus the time spent paused.
    static double Clock();

    void OnStart() override;
    void OnEvent(const SDL_Event& e) override;
    void OnShutdown() override;
    void EndFrame() override;

    void Register(AudioSource* s);
    void Unregister(AudioSource* s);

private:
    void Open();
    void Close();

    Mode m_mode;
    void* m_device = nullptr;   // ALCdevice*
    void* m_context = nullptr;  // ALCcontext*
    uint64_t m_generation = 0;
    std::string m_name;
    std::vector<AudioSource*> m_sources;
    bool m_paused = false;
    double m_pausedTotal = 0;  // seconds spent paused before the current pause
    double m_pauseStart = 0;
};

}  // namespace engine
