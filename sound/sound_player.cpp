/*
 * Plays clips through a pool of audio sources on one game object and keeps a map from key to the
 * source last started under it. A request made in the background is queued with a polling routine
 * that replays it through Play once the application is in front again. In the foreground, Play
 * picks a source, loads it, records the key and starts it. Initialize must run first, because it
 * builds the pool and selects music or effect behaviour. Sources added later take the channel's
 * volume and mute from the stored members.
 */
#include "sound/sound_player.h"

#include <algorithm>

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "ui/ui_manager.h"

namespace Velmora {

namespace {
// Without a UIManager the application counts as being in the foreground, so requests play at once.
bool InBackground() {
    UIManager* ui = UIManager::Instance();
    return ui && !ui->isForeground;
}
}  // namespace

// Copies the current mute and volume, so a source added while the channel is muted starts muted as
// well.
engine::AudioSource* SoundPlayer::NewSource() {
    auto* s = gameObject()->AddComponent<engine::AudioSource>();
    s->SetPlayOnAwake(false);
    s->SetMute(m_mute);
    s->SetVolume(m_volume);
    m_audioSources.push_back(s);
    return s;
}

void SoundPlayer::Initialize(int defaultCount, bool isBGM) {
    m_isBGM = isBGM;
    // Keys are dropped before the pool shrinks, so none is left pointing to a source destroyed
    // below.
    m_audioSourceDic.clear();
    m_defaultAudioSourceCount = defaultCount;
    // The pool is every source on this object, in creation order.
    m_audioSources.clear();
    for (auto* s : gameObject()->GetComponents<engine::AudioSource>()) m_audioSources.push_back(s);
    int n = static_cast<int>(m_audioSources.size());
    for (int i = n; i < defaultCount; ++i) NewSource();
    // With 3 sources found and a count of 1, indices 1 and 2 are stopped and destroyed, and the
    // resize then drops their references.
    if (defaultCount < n) {
        for (int i = defaultCount; i < n; ++i) {
            engine::AudioSource* s = m_audioSources[i].Get();
            s->Stop();
            s->SetClip(nullptr);
            engine::Destroy(s);
        }
        m_audioSources.resize(defaultCount);
    }
}

engine::AudioSource* SoundPlayer::ChooseSource() {
    if (m_isBGM) {
        if (m_audioSources.empty()) NewSource();
        return m_audioSources.front().Get();
    }
    for (auto& ref : m_audioSources) {
        engine::AudioSource* s = ref.Get();
        if (!s || s->isPlaying()) continue;
        // The idle source may still be listed under the key of its last sound. Left there, that
        // key would stop or change the new sound.
        for (auto it = m_audioSourceDic.begin(); it != m_audioSourceDic.end(); ++it)
            if (it->second.Get() == s) {
                m_audioSourceDic.erase(it);
                break;
            }
        return s;
    }
    // Every source is busy, so the pool grows by one: with 16 playing, the next request gets a
    // 17th.
    return NewSource();
}

void SoundPlayer::Apply(engine::AudioSource* source, float pitch, float volume, bool loop) const {
    // At channel volume 0.8, a request of 0.5 gives 0.4, and −1 gives 0.8.
    source->SetVolume(volume == -1 ? m_volume : m_volume * volume);
    source->SetPitch(pitch);
    source->SetLoop(loop);
}

void SoundPlayer::Play(const Clip& clip, std::optional<std::string> key, float pitch, float volume,
                       bool loop, bool reset, float delay) {
    if (InBackground()) {
        PlayData data{clip, key, pitch, volume, loop, reset, delay};
        playData = data;
        playDatas.push_back(data);
        m_polls.push_back(StartRoutine(QueuePoll()));
        return;
    }
    engine::AudioSource* source = ChooseSource();
    if (source->clip() != clip || reset) {
        source->SetClip(clip);
        Apply(source, pitch, volume, loop);
        if (key) {
            // A key names one source at a time, so its previous sound is stopped first. On the
            // music channel that is the same source, which is why this must come before the start
            // below.
            if (auto it = m_audioSourceDic.find(*key); it != m_audioSourceDic.end()) {
                if (auto* old = it->second.Get()) old->Stop();
                m_audioSourceDic.erase(it);
            }
            m_audioSourceDic[*key] = source;
        }
    } else if (source->isPlaying()) {
        // Reached on the music channel, since the pooled choice returns an idle or new source.
        return;
    }
    if (delay != 0)
        source->PlayDelayed(delay);
    else
        source->Play();
}

engine::Routine SoundPlayer::QueuePoll() {
    while (true) {
        co_await engine::NextFrame();
        if (InBackground() || playDatas.empty()) continue;
        PlayData data = playDatas.front();
        // Removed before playing, so no other poll can take the same request.
        playDatas.pop_front();
        Play(data.clip, data.key, data.pitch, data.volume, data.loop, data.reset, data.delay);
        if (playDatas.empty()) {
            // Each queued request started its own poll, and a poll that finds the queue empty just
            // keeps waiting. Whichever takes the last request therefore ends them all, itself
            // included.
            StopQueuePolls();
            co_return;
        }
    }
}

void SoundPlayer::StopQueuePolls() {
    auto polls = std::move(m_polls);
    m_polls.clear();
    for (auto id : polls) StopRoutine(id);
}

bool SoundPlayer::Stop(const std::string& key) {
    auto it = m_audioSourceDic.find(key);
    if (it == m_audioSourceDic.end() || !it->second) return false;
    it->second->Stop();
    return true;
}

bool SoundPlayer::SetProperty(const std::string& key, float pitch, float volume, bool loop) {
    auto it = m_audioSourceDic.find(key);
    if (it == m_audioSourceDic.end() || !it->second) return false;
    Apply(it->second.Get(), pitch, volume, loop);
    return true;
}

bool SoundPlayer::Pause(const std::string& key) {
    auto it = m_audioSourceDic.find(key);
    if (it == m_audioSourceDic.end() || !it->second) return false;
    it->second->Pause();
    return true;
}

bool SoundPlayer::UnPause(const std::string& key) {
    auto it = m_audioSourceDic.find(key);
    if (it == m_audioSourceDic.end() || !it->second) return false;
    it->second->UnPause();
    return true;
}

bool SoundPlayer::Pause() {
    for (auto& [key, ref] : m_audioSourceDic)
        if (auto* s = ref.Get(); s && s->clip() && s->isPlaying()) s->Pause();
    return true;
}

bool SoundPlayer::UnPause() {
    for (auto& [key, ref] : m_audioSourceDic)
        if (auto* s = ref.Get(); s && s->clip()) s->UnPause();
    return true;
}

void SoundPlayer::AllStop() {
    for (auto& [key, ref] : m_audioSourceDic)
        if (auto* s = ref.Get()) s->Stop();
    // The pool also holds sources playing without a key, which the map cannot reach.
    for (auto& ref : m_audioSources)
        if (auto* s = ref.Get()) s->Stop();
}

void SoundPlayer::SetSoundSpeed(float speed) {
    for (auto& ref : m_audioSources)
        if (auto* s = ref.Get()) s->SetPitch(speed);
}

void SoundPlayer::SetVolume(float v) {
    m_volume = v;
    for (auto& ref : m_audioSources)
        if (auto* s = ref.Get()) s->SetVolume(v);
}

void SoundPlayer::SetMute(bool m) {
    m_mute = m;
    for (auto& ref : m_audioSources)
        if (auto* s = ref.Get()) s->SetMute(m);
}

}  // namespace Velmora
