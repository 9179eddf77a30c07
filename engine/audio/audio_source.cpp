/*
 * Tracks playback as a state, a position and the clock time at which that position was taken, then
 * mirrors it to an OpenAL source. Play controls and setters change these fields and set m_alDirty;
 * SyncDevice later carries the change to the device. Advance brings the position up to date and
 * runs before anything that reads it or alters speed or looping. None of this state depends on the
 * device, so it also runs in silent mode.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_device.h"
#include "engine/audio/openal_library.h"
#include "engine/core/time.h"

namespace engine {

void AudioSource::Describe(Fields<AudioSource>& f) {
    f.Property("clip", &AudioSource::clip, &AudioSource::SetClip)
        .Property("volume", &AudioSource::volume, &AudioSource::SetVolume)
        .Property("pitch", &AudioSource::pitch, &AudioSource::SetPitch)
        .Property("loop", &AudioSource::loop, &AudioSource::SetLoop)
        .Property("mute", &AudioSource::mute, &AudioSource::SetMute)
        .Property("playOnAwake", &AudioSource::playOnAwake, &AudioSource::SetPlayOnAwake);
}

AudioSource::~AudioSource() {
    // Comes first so the device's loops can no longer reach this object.
    if (AudioDevice* d = AudioDevice::Get()) d->Unregister(this);
    ReleaseDevice();
}

double AudioSource::Now() const {
    return AudioDevice::Clock();
}

void AudioSource::Awake() {
    if (AudioDevice* d = AudioDevice::Get()) d->Register(this);
}

void AudioSource::OnEnable() {
    // Starts from the beginning on each call, since OnDisable has stopped the source and reset its
    // position.
    if (m_playOnAwake && m_clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    if (clip == m_clip) return;
    Stop();
    m_clip = std::move(clip);
    m_alDirty = true;
}

void AudioSource::SetVolume(float v) {
    // NaN would pass through std::clamp, so non-finite values are caught first and become 0.
    m_volume = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    m_alDirty = true;
}

void AudioSource::SetPitch(float p) {
    Advance();  // the time so far ran at the old speed
    m_pitch = std::isfinite(p) ? p : 1.0f;
    m_alDirty = true;
}

void AudioSource::SetLoop(bool l) {
    // Passes of the end so far count under the old setting: a looping 2 s clip at 5 s folds to 1
    // s, where switching first would end it.
    Advance();
    m_loop = l;
    m_alDirty = true;
}

void AudioSource::SetMute(bool m) {
    m_mute = m;
    m_alDirty = true;
}

void AudioSource::Play() {
    if (!m_clip) return;
    m_state = State::Playing;
    m_position = 0;
    m_anchor = Now();
    // Makes SyncDevice load the buffer and seek again instead of treating the device source as
    // already running.
    m_alState = State::Stopped;  // restart the device's source too
    m_alDirty = true;
}

void AudioSource::PlayDelayed(float delay) {
    if (!m_clip) return;
    // Written as a negation so that NaN also starts at once.
    if (!(delay > 0)) {
        Play();
        return;
    }
    m_state = State::Scheduled;
    m_position = 0;
    m_startAt = Now() + delay;
    m_anchor = Now();
    m_alDirty = true;
}

void AudioSource::Pause() {
    Advance();
    if (m_state == State::Playing || m_state == State::Scheduled) {
        // Pausing a scheduled play drops the rest of its delay; UnPause then starts from 0
        // immediately.
        m_state = State::Paused;
        m_alDirty = true;
    }
}

void AudioSource::UnPause() {
    Advance();
    if (m_state == State::Paused) {
        m_state = State::Playing;
        // A new anchor keeps the time spent paused out of the position.
        m_anchor = Now();
        m_alDirty = true;
    }
}

void AudioSource::Stop() {
    m_state = State::Stopped;
    m_position = 0;
    m_alDirty = true;
}

// Const, with mutable state, because isPlaying and time need it. A 2 s clip at pitch 1.5 anchored
// at 10 s stands at 1.5 at 11 s; at 12 s it reaches 3.0, which wraps to 1.0 when looping and
// otherwise stops.
void AudioSource::Advance() const {
    double now = Now();
    if (m_state == State::Scheduled) {
        if (now < m_startAt) return;
        m_state = State::Playing;
        m_position = 0;
        // Anchored at the due time, not now: a start due at 5.00 and noticed at 5.03 is already
        // 0.03 s in.
        m_anchor = m_startAt;
    }
    if (m_state != State::Playing) return;
    double length = m_clip ? m_clip->length() : 0.0;
    // Negative pitch counts as 0 and holds the position.
    m_position += (now - m_anchor) * std::max(0.0f, m_pitch);
    m_anchor = now;
    // Ends playback without a clip or with an empty one, and keeps a zero length away from fmod.
    if (length <= 0) {
        m_state = State::Stopped;
        m_position = 0;
    } else if (m_position >= length) {
        if (m_loop) {
            m_position = std::fmod(m_position, length);
        } else {
            m_state = State::Stopped;
            m_position = 0;
        }
    }
}

bool AudioSource::isPlaying() const {
    Advance();
    return m_state == State::Playing || m_state == State::Scheduled;
}

float AudioSource::time() const {
    Advance();
    return m_state == State::Playing || m_state == State::Paused ? float(m_position) : 0.0f;
}

void AudioSource::SetTime(float seconds) {
    Advance();
    double length = m_clip ? m_clip->length() : 0.0;
    // Stays just below the length, as reaching it would end or wrap playback at once; the max
    // keeps the upper bound from falling below 0.
    m_position = std::clamp<double>(std::isfinite(seconds) ? seconds : 0.0, 0.0,
                                    std::max(0.0, length - 1e-6));
    m_anchor = Now();
    m_alState = State::Stopped;  // reposition the device's source
    m_alDirty = true;
}

void AudioSource::ReleaseDevice() {
    AudioDevice* d = AudioDevice::Get();
    if (m_alSource && d && d->hasDevice() && d->generation() == m_alDevice) {
        ALuint s = m_alSource;
        AL().alSourceStop(s);
        // OpenAL refuses to delete a buffer still attached to a source, so it is detached for the
        // clip's sake.
        AL().alSourcei(s, AL_BUFFER, 0);
        AL().alDeleteSources(1, &s);
    }
    m_alSource = 0;
}

void AudioSource::SyncDevice() {
    AudioDevice* d = AudioDevice::Get();
    if (!d || !d->hasDevice()) return;
    Advance();
    State want = m_state;
    // A handle from an older generation is meaningless on this device and is replaced.
    if (!m_alSource || m_alDevice != d->generation()) {
        if (want == State::Stopped) return;  // no source needed yet
        ALuint s = 0;
        AL().alGetError();
        AL().alGenSources(1, &s);
        if (AL().alGetError() != AL_NO_ERROR) return;  // out of voices: stays silent
        m_alSource = s;
        m_alDevice = d->generation();
        m_alState = State::Stopped;
        m_alDirty = true;
        AL().alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    }
    ALuint s = m_alSource;
    // A finished one-shot leaves the device source stopped on its own.
    if (m_alState == State::Playing) {
        ALint st = AL_STOPPED;
        AL().alGetSourcei(s, AL_SOURCE_STATE, &st);
        // The device source ended while the state still plays; marking it stopped makes the switch
        // below reload it and seek to m_position.
        if (st == AL_STOPPED && want == State::Playing) m_alState = State::Stopped;
    }
    // OpenAL needs a positive pitch: a held source (pitch 0) is paused instead, as is
    // everything while the application is in the background.
    if (want == State::Playing && (m_pitch <= 0 || d->paused())) want = State::Paused;
    if (!m_alDirty && m_alState == want) return;
    AL().alSourcef(s, AL_GAIN, m_mute ? 0.0f : m_volume);
    AL().alSourcef(s, AL_PITCH, std::max(m_pitch, 0.01f));
    AL().alSourcei(s, AL_LOOPING, m_loop ? AL_TRUE : AL_FALSE);
    switch (want) {
        case State::Playing:
            // A paused device source resumes from its own place. Otherwise it is stopped first,
            // because the buffer of a playing or paused source cannot be changed.
            if (m_alState != State::Playing && m_alState != State::Paused) {
                AL().alSourceStop(s);
                AL().alSourcei(s, AL_BUFFER, ALint(m_clip ? m_clip->alBuffer() : 0));
                AL().alSourcef(s, AL_SEC_OFFSET, float(m_position));
            }
            AL().alSourcePlay(s);
            break;
        case State::Paused:
            if (m_alState == State::Playing)
                AL().alSourcePause(s);
            else if (m_alState != State::Paused)
                want = State::Stopped;
            break;
        case State::Stopped:
        case State::Scheduled:
            AL().alSourceStop(s);
            break;
    }
    // OpenAL has no scheduled state; counting it as stopped loads the clip when the start time
    // comes.
    m_alState = want == State::Scheduled ? State::Stopped : want;
    m_alDirty = false;
}

}  // namespace engine
