#pragma once
#include <memory>

#include "engine/assets/component_registry.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"

namespace engine {

/// Plays one clip at a time. Playback runs on the wall clock (not on the time scale), so
/// pausing the game does not pause sound. The source's state (isPlaying, time) follows the
/// engine clock; with a sound device an OpenAL source mirrors it, and without one (headless
/// runs, machines without sound) the same state advances silently, frame by frame.
class AudioSource : public Component {
public:
    ~AudioSource() override;
    static void Describe(Fields<AudioSource>& f);

    std::shared_ptr<AudioClip> clip() const { return m_clip; }
    /// Changing the clip stops the source.
    void SetClip(std::shared_ptr<AudioClip> clip);
    /// Gain in 0..1.
    float volume() const { return m_volume; }
    void SetVolume(float v);
    /// Playback speed factor (1 = normal); 0 holds the position.
    float pitch() const { return m_pitch; }
    void SetPitch(float p);
    bool loop() const { return m_loop; }
    void SetLoop(bool l);
    /// Silences the source; it keeps playing.
    bool mute() const { return m_mute; }
    void SetMute(bool m);
    /// Start playing when the component first becomes active.
    bool playOnAwake() const { return m_playOnAwake; }
    void SetPlayOnAwake(bool p) { m_playOnAwake = p; }

    /// Plays the clip from the start (restarts a playing or paused source).
    void Play();
    /// Plays from the start after `delay` seconds of wall-clock time; isPlaying is true
    /// while it waits.
    void PlayDelayed(float delay);
    /// Holds the position; UnPause continues from it.
    void Pause();
    void UnPause();
    void Stop();
    /// Playing, or waiting to start after PlayDelayed (a paused source is not playing).
    bool isPlaying() const;
    /// Position in the clip, seconds (0 when stopped).
    float time() const;
    void SetTime(float seconds);

    /// Brings the OpenAL source in line with the state (the audio module calls it each frame).
    void SyncDevice();

    // Hooks.
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    enum class State { Stopped, Scheduled, Playing, Paused };
    // Folds the elapsed wall-clock time into the position (scheduled start, end, loops).
    void Advance() const;
    double Now() const;
    void ReleaseDevice();

    std::shared_ptr<AudioClip> m_clip;
    float m_volume = 1;
    float m_pitch = 1;
    bool m_loop = false;
    bool m_mute = false;
    bool m_playOnAwake = true;

    mutable State m_state = State::Stopped;
    mutable double m_position = 0;  // seconds into the clip at m_anchor
    mutable double m_anchor = 0;    // wall-clock seconds the position was taken at
    mutable double m_startAt = 0;   // wall-clock start of a scheduled play

    // OpenAL mirror.
    unsigned m_alSource = 0;
    uint64_t m_alDevice = 0;
    bool m_alDirty = true;
    State m_alState = State::Stopped;
};

}  // namespace engine
