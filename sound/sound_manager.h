#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/object.h"
#include "library/mono_singleton.h"
#include "library/time_utility.h"
#include "sound/audio_clip_type.h"
#include "sound/sound_player.h"

namespace Velmora {

/// One effect played recently (for the repeat suppression).
struct AudioClipPlayingData {
    Library::DateTime utcTime;
    std::shared_ptr<engine::AudioClip> clip;
};

/// Music and effects (a scene singleton living for the run). Owns the two channels
/// "BGMPlayer" (one source) and "SFXPlayer" (sixteen to start with), keeps the channel
/// settings in the stored settings, and drops an effect that would repeat the same clip
/// within 100 ms of one of the last three effects (local time, TimeUtility::Now). Nothing plays
/// while the player's sound setting is off.
class SoundManager : public Library::TMonoSingleton<SoundManager> {
public:
    using Clip = std::shared_ptr<engine::AudioClip>;

    engine::Ref<SoundPlayer> m_bgmPlayer;
    engine::Ref<SoundPlayer> m_sfxPlayer;
    bool m_vibrate = true;
    std::deque<AudioClipPlayingData> m_lastestPlayingAudioDataList;
    static constexpr int m_saveLastestPlayingAudioDataCount = 3;
    static constexpr double m_allowDuplicationPlayingMilliseconds = 100.0;

    /// Music volume at every request of the game.
    static constexpr float kBGMVolume = 0.3f;

    void Initialize() override;
    void Reset();

    /// Plays the music under the key "BGM".
    void PlayBGM(const Clip& clip, float pitch, float volume, bool loop, bool reset, float delay);
    /// The game's music request: BGM at pitch 1, volume 0.3, looping, no reset, no delay.
    void PlayBGM(AudioClipType type = AudioClipType::BGM);
    /// Plays an effect (volume −1: the channel volume).
    void PlaySFX(const Clip& clip, std::optional<std::string> key = std::nullopt, float pitch = 1,
                 float volume = -1, bool loop = false, float delay = 0);
    /// The effect of the clip table's `type`.
    void PlaySFX(AudioClipType type, float pitch = 1, float volume = -1);

    bool StopBGM();
    bool PauseBGM();
    bool UnPauseBGM();
    bool SetPropertyBGM(float pitch, float volume, bool loop);
    void StopAllSFX();
    bool StopSFX(const std::string& key);
    bool SetPropertySFX(const std::string& key, float pitch, float volume, bool loop);
    bool PauseSFX();
    bool UnPauseSFX();
    bool PauseSFX(const std::string& key);
    bool UnPauseSFX(const std::string& key);
    void SetSFXSoundSpeed(float speed);

    float BGMVolume() const;
    void SetBGMVolume(float v);
    float SFXVolume() const;
    void SetSFXVolume(float v);
    bool BGMMute() const;
    void SetBGMMute(bool m);
    bool SFXMute() const;
    void SetSFXMute(bool m);
    bool Vibrate() const { return m_vibrate; }
    void SetVibrate(bool v);

    /// Shorthands that do nothing when no manager exists.
    static void SFX(AudioClipType type, float pitch = 1, float volume = -1) {
        if (auto* m = Instance()) m->PlaySFX(type, pitch, volume);
    }

private:
    static bool SoundSettingOn();
};

}  // namespace Velmora
