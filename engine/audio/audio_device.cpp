/*
 * Opens the OpenAL output, keeps the registered sources in step with it and supplies the clock
 * they play on. OnStart settles the mode, and a failed Open only logs a warning, leaving the
 * device silent. EndFrame and SetPaused push source state to OpenAL through SyncDevice. Clock
 * works without an open device, so sources advance in silence too.
 */
#include "engine/audio/audio_device.h"

#include <algorithm>

#include "engine/audio/audio_source.h"
#include "engine/audio/openal_library.h"
#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {
namespace {
AudioDevice* g_device = nullptr;
// Shared by successive AudioDevice objects, so a handle made under one never matches the next. The
// first open gives 1, which keeps 0 free for "no device yet".
uint64_t g_generation = 0;
}  // namespace

AudioDevice::AudioDevice(Mode mode) : m_mode(mode) {
    g_device = this;
}

AudioDevice::~AudioDevice() {
    Close();
    // Another AudioDevice may have taken over the pointer since.
    if (g_device == this) g_device = nullptr;
}

AudioDevice* AudioDevice::Get() {
    return g_device;
}

void AudioDevice::OnStart() {
    Mode mode = m_mode;
    if (mode == Mode::Auto) {
        Engine* e = Engine::Get();
        // Only Auto looks at headless; an explicit OpenAL mode opens the device regardless.
        mode = e && e->headless() ? Mode::Silent : Mode::OpenAL;
    }
    if (mode == Mode::OpenAL) Open();
    if (!hasDevice()) Log::Debug("audio: silent output (sources keep time without sound)");
}

void AudioDevice::OnShutdown() {
    Close();
}

double AudioDevice::Clock() {
    double now = Time::realtimeSinceStartup;
    AudioDevice* d = g_device;
    if (!d) return now;
    // Paused at 10 s and resumed at 14 s, the clock stays at 10 during the pause and reads 11 at
    // 15 s.
    return (d->m_paused ? d->m_pauseStart : now) - d->m_pausedTotal;
}

void AudioDevice::SetPaused(bool paused) {
    // A second pause must not move m_pauseStart, or the time already held would count as played.
    if (paused == m_paused) return;
    if (paused)
        m_pauseStart = Time::realtimeSinceStartup;
    else
        m_pausedTotal += Time::realtimeSinceStartup - m_pauseStart;
    // Set before the loop below because SyncDevice reads paused().
    m_paused = paused;
    // Device sources are held (or resumed) at once, not at the end of the frame.
    if (hasDevice())
        for (AudioSource* s : m_sources) s->SyncDevice();
}

void AudioDevice::OnEvent(const SDL_Event& e) {
    if (e.type == SDL_APP_WILLENTERBACKGROUND) SetPaused(true);
    if (e.type == SDL_APP_DIDENTERFOREGROUND) SetPaused(false);
}

void AudioDevice::Open() {
    try {
        OpenALLibrary::Get();
    } catch (const Error& e) {
        Log::Warning(std::string("audio: ") + e.what() + "; playing silently");
        return;
    }
    ALCdevice* dev = AL().alcOpenDevice(nullptr);
    if (!dev) {
        Log::Warning("audio: no sound device could be opened; playing silently");
        return;
    }
    ALCcontext* ctx = AL().alcCreateContext(dev, nullptr);
    if (!ctx || !AL().alcMakeContextCurrent(ctx)) {
        if (ctx) AL().alcDestroyContext(ctx);
        AL().alcCloseDevice(dev);
        Log::Warning("audio: the sound device has no usable context; playing silently");
        return;
    }
    m_device = dev;
    m_context = ctx;
    m_generation = ++g_generation;
    const ALCchar* name = AL().alcGetString(dev, ALC_DEVICE_SPECIFIER);
    m_name = name ? name : "";
    Log::Info("audio: OpenAL device \"" + m_name + "\"");
}

void AudioDevice::Close() {
    if (!m_context) return;
    // Sources that outlive the device drop their handles first.
    for (AudioSource* s : m_sources) s->Stop(), s->SyncDevice();
    // The order matters: a context is released before it is destroyed, and destroyed before its
    // device closes.
    AL().alcMakeContextCurrent(nullptr);
    AL().alcDestroyContext(static_cast<ALCcontext*>(m_context));
    AL().alcCloseDevice(static_cast<ALCdevice*>(m_device));
    m_context = m_device = nullptr;
    m_name.clear();
}

void AudioDevice::EndFrame() {
    if (!hasDevice()) return;
    for (AudioSource* s : m_sources) s->SyncDevice();
}

void AudioDevice::Register(AudioSource* s) {
    // The pointers are not owned; AudioSource's destructor unregisters itself, so the list holds
    // no dead source.
    if (std::find(m_sources.begin(), m_sources.end(), s) == m_sources.end()) m_sources.push_back(s);
}

void AudioDevice::Unregister(AudioSource* s) {
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), s), m_sources.end());
}

}  // namespace engine
