/*
 * Plays vibration patterns on an SDL haptic device and keeps a short record of requests.
 * Vibration's static calls clean and record a pattern, then hand it to the current
 * VibrationModule, or log it when there is no device. The module opens a device in OnStart, and
 * BeginFrame moves the pattern on by the clock, so nothing blocks while it plays.
 */
#include "engine/platform/vibration.h"

#include <SDL.h>

#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/platform/vibration_module.h"

namespace engine {
namespace {

std::vector<Vibration::Call>& Calls() {
    static std::vector<Vibration::Call> calls;
    return calls;
}

void Record(std::vector<int> pattern) {
    auto& calls = Calls();
    // Keeps the latest 64 calls: the 65th drops the oldest.
    if (calls.size() >= 64) calls.erase(calls.begin());
    calls.push_back({std::move(pattern), Time::frameCount});
}

std::string Describe(const std::vector<int>& p) {
    std::string s;
    for (size_t i = 0; i < p.size(); ++i) s += (i ? ", " : "") + std::to_string(p[i]);
    return s;
}

}  // namespace

void Vibration::Vibrate(int milliseconds) {
    // The zero pause puts the length at index 1, an odd step, which is a pulse.
    VibratePattern({0, std::max(0, milliseconds)});
}

void Vibration::VibratePattern(const std::vector<int>& pattern) {
    std::vector<int> p;
    p.reserve(pattern.size());
    // Advance casts lengths to unsigned, where a negative one would become a pause or pulse that
    // practically never ends.
    for (int v : pattern) p.push_back(std::max(0, v));
    // Recorded before the device check, so calls() also shows requests made without a device.
    Record(p);
    VibrationModule* m = VibrationModule::Get();
    if (m && m->hasDevice()) {
        m->Play(p);
    } else {
        Log::Debug("vibrate " + (p.size() == 2 && p[0] == 0 ? std::to_string(p[1]) + " ms"
                                                            : "pattern " + Describe(p)));
    }
}

void Vibration::Cancel() {
    if (VibrationModule* m = VibrationModule::Get()) m->Stop();
}

bool Vibration::hasDevice() {
    VibrationModule* m = VibrationModule::Get();
    return m && m->hasDevice();
}

const std::vector<Vibration::Call>& Vibration::calls() {
    return Calls();
}
void Vibration::ClearCalls() {
    Calls().clear();
}

VibrationModule* VibrationModule::s_instance = nullptr;

VibrationModule::VibrationModule() {
    s_instance = this;
}
VibrationModule::~VibrationModule() {
    // A module created later may already have taken the pointer, which must then stay.
    if (s_instance == this) s_instance = nullptr;
}

void VibrationModule::OnStart() {
    Vibration::ClearCalls();
    Engine* e = Engine::Get();
    if (e && e->headless()) return;  // tests and tools never buzz anything
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return;
    m_subsystem = true;
    for (int i = 0; i < SDL_NumHaptics() && !m_haptic; ++i) {
        SDL_Haptic* h = SDL_HapticOpen(i);
        if (!h) continue;
        // The first device that can rumble is kept and ends the loop; others are closed again.
        if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) {
            m_haptic = h;
            Log::Info(std::string("vibration through ") +
                      (SDL_HapticName(i) ? SDL_HapticName(i) : "a haptic device"));
        } else {
            SDL_HapticClose(h);
        }
    }
}

void VibrationModule::OnShutdown() {
    // The device is closed before the subsystem it belongs to, and the subsystem is quit only if
    // OnStart started it.
    if (m_haptic) {
        SDL_HapticRumbleStop(m_haptic);
        SDL_HapticClose(m_haptic);
    }
    m_haptic = nullptr;
    if (m_subsystem) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    m_subsystem = false;
}

void VibrationModule::Play(const std::vector<int>& pattern) {
    m_pattern = pattern;
    m_step = 0;
    m_stepStart = SDL_GetTicks64();
    m_playing = !m_pattern.empty();
    // Run at once so a pattern without a leading pause starts now, not at the next frame. A new
    // pattern replaces the one playing.
    Advance();
}

void VibrationModule::Stop() {
    m_playing = false;
    if (m_haptic) SDL_HapticRumbleStop(m_haptic);
}

void VibrationModule::BeginFrame() {
    if (m_playing) Advance();
}

void VibrationModule::Advance() {
    // Steps alternate pause (even) and pulse (odd); a pulse starts the rumble for its length.
    uint64_t now = SDL_GetTicks64();
    while (m_playing && m_step < m_pattern.size()) {
        uint64_t length = static_cast<uint64_t>(m_pattern[m_step]);
        // The flag keeps later frames from restarting the same pulse.
        if (m_step % 2 == 1 && !m_pulseStarted) {
            if (m_haptic && length > 0)
                SDL_HapticRumblePlay(m_haptic, 0.75f, static_cast<Uint32>(length));
            m_pulseStarted = true;
        }
        if (now - m_stepStart < length) return;
        // Adds the planned length instead of taking the current time, so late frames do not
        // stretch the pattern. With {0, 200}, step 0 ends at once, step 1 starts the rumble, and
        // the loop returns until 200 ms have passed.
        m_stepStart += length;
        ++m_step;
        m_pulseStarted = false;
    }
    m_playing = false;
}

}  // namespace engine
