#pragma once
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace Velmora {

/// One sound channel: a pool of audio sources on one object, the source playing under
/// each key, a channel volume and mute, and a queue of requests made while the
/// application is in the background (played when it returns to the foreground).
class SoundPlayer : public engine::Component {
public:
    using Clip = std::shared_ptr<engine::AudioClip>;

    /// One play request.
    struct PlayData {
        Clip clip;
        std::optional<std::string> key;
        float pitch = 1;
        float volume = -1;
        bool loop = false;
        bool reset = false;
        float delay = 0;
    };

    std::vector<engine::Ref<engine::AudioSource>> m_audioSources;
    std::map<std::string, engine::Ref<engine::AudioSource>> m_audioSourceDic;
    int m_defaultAudioSourceCount = 0;
    /// Music channel: always plays on its first source.
    bool m_isBGM = false;
    std::optional<PlayData> playData;
    std::deque<PlayData> playDatas;

    /// Sets the pool to `defaultCount` sources (adding or destroying) and empties the key map.
    void Initialize(int defaultCount, bool isBGM);
    /// Plays `clip` (volume −1: the channel volume; else channel × volume), keyed when
    /// `key` is given, after `delay` seconds when not 0. Same clip without reset while
    /// playing: nothing changes.
    void Play(const Clip& clip, std::optional<std::string> key, float pitch, float volume,
              bool loop, bool reset, float delay);
    bool Stop(const std::string& key);
    bool SetProperty(const std::string& key, float pitch, float volume, bool loop);
    bool Pause(const std::string& key);
    bool UnPause(const std::string& key);
    /// Pauses every keyed source that has a clip and plays; always true.
    bool Pause();
    /// Resumes every keyed source that has a clip; always true.
    bool UnPause();
    /// Stops every keyed source, then every pooled one.
    void AllStop();
    /// Sets every pooled source's pitch.
    void SetSoundSpeed(float speed);

    float Volume() const { return m_volume; }
    void SetVolume(float v);
    bool Mute() const { return m_mute; }
    void SetMute(bool m);

    /// The source a request would use now (for tests: pool growth).
    size_t PoolSize() const { return m_audioSources.size(); }

private:
    engine::AudioSource* ChooseSource();
    engine::AudioSource* NewSource();
    void Apply(engine::AudioSource* source, float pitch, float volume, bool loop) const;
    engine::Routine QueuePoll();
    void StopQueuePolls();

    float m_volume = 1;
    bool m_mute = false;
    std::vector<engine::RoutineId> m_polls;
};

}  // namespace Velmora
