/*
 * Plays music and effects through two child SoundPlayers and keeps their volume and mute settings,
 * with the vibration flag, in PlayerPrefs. Play requests pass the player's sound setting first,
 * and effects also a foreground test and a filter for quick repeats. Initialize must run before
 * anything else that reaches the players, because they are used without a null check.
 */
#include "sound/sound_manager.h"

#include "data/player/user_manager.h"
#include "engine/core/game_object.h"
#include "engine/platform/player_prefs.h"
#include "sound/audio_clip_box.h"
#include "ui/ui_manager.h"

namespace Velmora {

namespace {
// Reset() compares the stored text with "True" exactly, so these spellings must stay as they are.
const char* BoolText(bool b) {
    return b ? "True" : "False";
}
}  // namespace

bool SoundManager::SoundSettingOn() {
    // No player record yet (the authoring scene before its bootstrap): sound on.
    UserManager* user = UserManager::Instance();
    // The one isBGM flag decides for effects as well as music.
    return !user || user->userInfo.isBGM;
}

void SoundManager::Initialize() {
    engine::GameObject* bgm = engine::GameObject::Create("BGMPlayer", gameObject());
    engine::GameObject* sfx = engine::GameObject::Create("SFXPlayer", gameObject());
    m_bgmPlayer = bgm->AddComponent<SoundPlayer>();
    m_sfxPlayer = sfx->AddComponent<SoundPlayer>();
    Reset();
}

void SoundManager::Reset() {
    // Drops the shared clip table, so playing by type finds no clip until AudioClipBox has loaded
    // again.
    AudioClipBox::ResetSceneAudioClips();
    m_lastestPlayingAudioDataList.clear();
    m_bgmPlayer->Initialize(1, true);
    m_sfxPlayer->AllStop();
    m_sfxPlayer->Initialize(16, false);
    using engine::PlayerPrefs;
    // Each setter writes the value it was just given back to PlayerPrefs, so a first run stores
    // the defaults: full volume, nothing muted, vibration on.
    SetBGMVolume(PlayerPrefs::GetFloat("bgmvolume", 1));
    SetSFXVolume(PlayerPrefs::GetFloat("sfxvolume", 1));
    SetBGMMute(PlayerPrefs::GetString("bgmmute", "False") == "True");
    SetSFXMute(PlayerPrefs::GetString("sfxmute", "False") == "True");
    SetVibrate(PlayerPrefs::GetString("vibrate", "True") == "True");
}

void SoundManager::PlayBGM(const Clip& clip, float pitch, float volume, bool loop, bool reset,
                           float delay) {
    if (!SoundSettingOn()) return;
    // The fixed key "BGM" is what the stop, pause and property calls below use to find the music.
    m_bgmPlayer->Play(clip, std::string("BGM"), pitch, volume, loop, reset, delay);
}

void SoundManager::PlayBGM(AudioClipType type) {
    PlayBGM(AudioClipBox::GetAudioClip(type), 1, kBGMVolume, true, false, 0);
}

void SoundManager::PlaySFX(const Clip& clip, std::optional<std::string> key, float pitch,
                           float volume, bool loop, float delay) {
    UIManager* ui = UIManager::Instance();
    // Effects are dropped while the game is in the background; without a UIManager they play.
    if (ui && !ui->isForeground) return;
    if (!clip || !SoundSettingOn()) return;
    Library::DateTime now = Library::TimeUtility::Now();
    for (const auto& recent : m_lastestPlayingAudioDataList) {
        double ms = (now - recent.utcTime).TotalSeconds() * 1000.0;
        // With a window of 50 ms, for example, the same clip is refused 30 ms after it played and
        // accepted at 50 ms. Refused requests are not recorded, so they do not extend the window.
        if (recent.clip == clip && ms < m_allowDuplicationPlayingMilliseconds) return;
    }
    m_sfxPlayer->Play(clip, std::move(key), pitch, volume, loop, true, delay);
    m_lastestPlayingAudioDataList.push_back({now, clip});
    // New entries go to the back, so the oldest leave first once the list exceeds its limit.
    while (m_lastestPlayingAudioDataList.size() > size_t(m_saveLastestPlayingAudioDataCount))
        m_lastestPlayingAudioDataList.pop_front();
}

void SoundManager::PlaySFX(AudioClipType type, float pitch, float volume) {
    // Effects started by type carry no key, unlike those meant for the keyed calls below.
    PlaySFX(AudioClipBox::GetAudioClip(type), std::nullopt, pitch, volume, false, 0);
}

bool SoundManager::StopBGM() {
    return m_bgmPlayer->Stop("BGM");
}
bool SoundManager::PauseBGM() {
    return m_bgmPlayer->Pause("BGM");
}
bool SoundManager::UnPauseBGM() {
    return m_bgmPlayer->UnPause("BGM");
}
bool SoundManager::SetPropertyBGM(float pitch, float volume, bool loop) {
    return m_bgmPlayer->SetProperty("BGM", pitch, volume, loop);
}
void SoundManager::StopAllSFX() {
    m_sfxPlayer->AllStop();
}
bool SoundManager::StopSFX(const std::string& key) {
    return m_sfxPlayer->Stop(key);
}
bool SoundManager::SetPropertySFX(const std::string& key, float pitch, float volume, bool loop) {
    return m_sfxPlayer->SetProperty(key, pitch, volume, loop);
}
// Without a key the call goes to the effect player as a whole; the overload below addresses one
// key.
bool SoundManager::PauseSFX() {
    return m_sfxPlayer->Pause();
}
bool SoundManager::UnPauseSFX() {
    return m_sfxPlayer->UnPause();
}
bool SoundManager::PauseSFX(const std::string& key) {
    return m_sfxPlayer->Pause(key);
}
bool SoundManager::UnPauseSFX(const std::string& key) {
    return m_sfxPlayer->UnPause(key);
}
void SoundManager::SetSFXSoundSpeed(float speed) {
    m_sfxPlayer->SetSoundSpeed(speed);
}

float SoundManager::BGMVolume() const {
    return m_bgmPlayer->Volume();
}
void SoundManager::SetBGMVolume(float v) {
    // Saved as well as applied, so that the next Reset() restores it. The value is passed on
    // without clamping here.
    engine::PlayerPrefs::SetFloat("bgmvolume", v);
    m_bgmPlayer->SetVolume(v);
}
float SoundManager::SFXVolume() const {
    return m_sfxPlayer->Volume();
}
void SoundManager::SetSFXVolume(float v) {
    engine::PlayerPrefs::SetFloat("sfxvolume", v);
    m_sfxPlayer->SetVolume(v);
}
bool SoundManager::BGMMute() const {
    return m_bgmPlayer->Mute();
}
void SoundManager::SetBGMMute(bool m) {
    engine::PlayerPrefs::SetString("bgmmute", BoolText(m));
    m_bgmPlayer->SetMute(m);
}
bool SoundManager::SFXMute() const {
    return m_sfxPlayer->Mute();
}
void SoundManager::SetSFXMute(bool m) {
    engine::PlayerPrefs::SetString("sfxmute", BoolText(m));
    m_sfxPlayer->SetMute(m);
}
void SoundManager::SetVibrate(bool v) {
    engine::PlayerPrefs::SetString("vibrate", BoolText(v));
    // Only remembers the choice; nothing vibrates here.
    m_vibrate = v;
}

}  // namespace Velmora
