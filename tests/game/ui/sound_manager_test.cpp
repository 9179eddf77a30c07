// Sound channels: stored settings, the repeat suppression, the pool and the sound switch.
#include <gtest/gtest.h>

#include "data/player/user_manager.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/platform/player_prefs.h"
#include "library/time_utility.h"
#include "sound/audio_clip_box.h"
#include "sound/sound_manager.h"
#include "tests/support/headless_game.h"
#include "ui/ui_manager.h"

namespace Velmora {
namespace {

using Library::DateTime;
using Library::TimeUtility;

// Plays generated tones through the sound manager and counts the busy audio sources to see which
// requests were played, dropped or held back. The fixture replaces the game's clock with one the
// tests set in milliseconds, so repeat suppression can be tested without waiting. Tones last two
// seconds by default, long enough to still be playing after the few frames most tests step. The
// last test covers the clip table, which has to be loaded before a lookup finds anything.
std::shared_ptr<engine::AudioClip> Tone(const std::string& name, float seconds = 2.0f) {
    return engine::AudioClip::Create(name, std::vector<int16_t>(size_t(8000 * seconds), 1000), 1,
                                     8000);
}

// Entries of the pool may be empty, so each is checked before it is asked whether it plays.
int PlayingCount(SoundPlayer* p) {
    int n = 0;
    for (auto& s : p->m_audioSources)
        if (s && s->isPlaying()) ++n;
    return n;
}

class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        base = DateTime(2026, 3, 15, 12, 0, 0);
        // The clock reads offsetMs on each call, so At() moves time without installing it again. A
        // tick is 100 ns, hence 10,000 per millisecond: 60 ms adds 600,000 ticks.
        TimeUtility::SetClock([this] { return base.AddTicks(offsetMs * 10'000); });
        sound = SoundManager::Create();
        ASSERT_NE(sound, nullptr);
    }
    // The installed clock captures this fixture, so it must be removed before the fixture is
    // destroyed.
    void TearDown() override { TimeUtility::SetClock({}); }
    void At(int64_t ms) { offsetMs = ms; }

    testing_support::HeadlessGame game;
    DateTime base;
    int64_t offsetMs = 0;
    SoundManager* sound = nullptr;
};

TEST_F(SoundManagerTest, RepeatSuppressionOverTheLastThreeEffects) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int64_t>> plays;  // (clip index, ms)
        int expectedPlays;
    };
    // A repeat is dropped at 60 ms but played at 120 ms, so the limit lies between the two. Only
    // the last three effects are remembered: after A B C D the list holds B C D, so A at 40 ms
    // plays and the total is 5. After A B C it still holds A, so the repeat at 30 ms is dropped
    // and the total is 3.
    const Case cases[] = {
        {"same clip at 0 and 60 ms plays once", {{0, 0}, {0, 60}}, 1},
        {"same clip at 0 and 120 ms plays twice", {{0, 0}, {0, 120}}, 2},
        {"two clips at once both play", {{0, 0}, {1, 0}}, 2},
        {"A B C D then A at 40 ms: A has left the list",
         {{0, 0}, {1, 10}, {2, 20}, {3, 30}, {0, 40}},
         5},
        {"A B C then A at 30 ms: still remembered", {{0, 0}, {1, 10}, {2, 20}, {0, 30}}, 3},
    };
    std::vector<std::shared_ptr<engine::AudioClip>> clips = {Tone("A"), Tone("B"), Tone("C"),
                                                             Tone("D")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again at 0 ms, so sounds and remembered effects from the previous case
        // must be cleared first.
        sound->Reset();
        for (auto [clip, ms] : c.plays) {
            At(ms);
            sound->PlaySFX(clips[clip]);
        }
        // No frames are stepped between the plays, so no tone has ended and the busy sources equal
        // the accepted requests.
        EXPECT_EQ(PlayingCount(sound->m_sfxPlayer.Get()), c.expectedPlays);
    }
}

TEST_F(SoundManagerTest, EffectsPoolGrowsBeyondSixteen) {
    EXPECT_EQ(sound->m_sfxPlayer->PoolSize(), 16u);
    EXPECT_EQ(sound->m_bgmPlayer->PoolSize(), 1u);
    // All 17 are requested at the same instant but are different clips, so none is dropped as a
    // repeat. The last finds sixteen sources busy and makes the pool grow by one.
    for (int i = 0; i < 17; ++i) sound->PlaySFX(Tone("fx" + std::to_string(i)));
    EXPECT_EQ(sound->m_sfxPlayer->PoolSize(), 17u);
    EXPECT_EQ(PlayingCount(sound->m_sfxPlayer.Get()), 17);
    // Initialize shrinks it back.
    sound->Reset();
    game.Step();
    EXPECT_EQ(sound->m_sfxPlayer->PoolSize(), 16u);
}

TEST_F(SoundManagerTest, StoredSettingsAndTheMusicVolume) {
    // The stored values are set before Reset because that is where the manager reads them again.
    // Switches are stored as the words "True" and "False".
    engine::PlayerPrefs::SetFloat("bgmvolume", 0.5f);
    engine::PlayerPrefs::SetString("sfxmute", "True");
    engine::PlayerPrefs::SetString("vibrate", "False");
    sound->Reset();
    EXPECT_FLOAT_EQ(sound->BGMVolume(), 0.5f);
    EXPECT_TRUE(sound->SFXMute());
    EXPECT_FALSE(sound->BGMMute());
    EXPECT_FALSE(sound->Vibrate());
    auto bgm = Tone("BGM", 4);
    sound->PlayBGM(bgm, 1, 0.3f, true, false, 0);
    engine::AudioSource* music = sound->m_bgmPlayer->m_audioSources.front().Get();
    EXPECT_TRUE(music->isPlaying());
    // The stored music volume scales the requested one: 0.5 * 0.3 = 0.15.
    EXPECT_NEAR(music->volume(), 0.15f, 1e-6);
    EXPECT_TRUE(music->loop());
    // Defaults are written back to the store.
    EXPECT_EQ(engine::PlayerPrefs::GetString("bgmmute"), "False");
    // The fallback of -1 would show that nothing was stored, so reading 1 proves the default was
    // written.
    EXPECT_FLOAT_EQ(engine::PlayerPrefs::GetFloat("sfxvolume", -1), 1.0f);
}

TEST_F(SoundManagerTest, SameMusicWithoutResetKeepsPlayingAndAnotherSwitches) {
    auto a = Tone("BGM", 4), b = Tone("Other", 4);
    sound->PlayBGM(a, 1, 0.3f, true, false, 0);
    game.Step(30);
    engine::AudioSource* music = sound->m_bgmPlayer->m_audioSources.front().Get();
    float position = music->time();
    EXPECT_GT(position, 0.3f);
    sound->PlayBGM(a, 1, 0.3f, true, false, 0);
    // No frame passes between the two requests, so an equal position means the clip was not
    // restarted.
    EXPECT_FLOAT_EQ(music->time(), position);
    sound->PlayBGM(b, 1, 0.3f, true, false, 0);
    // The music channel has a single source, so another clip takes over that source and starts
    // from the beginning.
    EXPECT_EQ(music->clip(), b);
    EXPECT_LT(music->time(), 0.05f);
    EXPECT_TRUE(sound->m_bgmPlayer->Stop("BGM"));
    EXPECT_FALSE(sound->m_sfxPlayer->Stop("unknown"));
}

TEST_F(SoundManagerTest, NothingPlaysWithTheSoundSettingOff) {
    UserManager* user = UserManager::Create();
    // No mute is set in this test, so the user's sound setting alone has to silence both channels.
    user->SetSound(false);
    sound->PlayBGM(Tone("BGM"), 1, 0.3f, true, false, 0);
    sound->PlaySFX(Tone("fx"));
    EXPECT_EQ(PlayingCount(sound->m_bgmPlayer.Get()), 0);
    EXPECT_EQ(PlayingCount(sound->m_sfxPlayer.Get()), 0);
}

TEST_F(SoundManagerTest, MusicRequestedInTheBackgroundWaitsForTheForeground) {
    UIManager* ui = engine::GameObject::Create("UIManager")->AddComponent<UIManager>();
    ui->isForeground = false;
    auto bgm = Tone("BGM");
    sound->PlayBGM(bgm, 1, 0.3f, true, false, 0);
    sound->PlaySFX(Tone("fx"));
    game.Step(3);
    EXPECT_EQ(PlayingCount(sound->m_bgmPlayer.Get()), 0);
    // The music request stays in playDatas while frames pass in the background. The first frame in
    // the foreground starts it and empties the list.
    EXPECT_EQ(sound->m_bgmPlayer->playDatas.size(), 1u);
    ui->isForeground = true;
    game.Step();
    EXPECT_EQ(PlayingCount(sound->m_bgmPlayer.Get()), 1);
    EXPECT_TRUE(sound->m_bgmPlayer->playDatas.empty());
    // The effect requested in the background was dropped, not queued.
    EXPECT_EQ(PlayingCount(sound->m_sfxPlayer.Get()), 0);
}

TEST(AudioClipBoxTest, LoadsEveryClipOfTheTableByName) {
    testing_support::HeadlessGame game;
    auto* box = engine::GameObject::Create("Box")->AddComponent<AudioClipBox>();
    // Looking up a clip before loading gives null instead of failing.
    EXPECT_EQ(AudioClipBox::GetAudioClip(AudioClipType::touch), nullptr);
    box->LoadAudioClips();
    for (auto t : {AudioClipType::BGM, AudioClipType::collision, AudioClipType::success,
                   AudioClipType::fail, AudioClipType::Pufflo1, AudioClipType::Pufflo2,
                   AudioClipType::popup, AudioClipType::touch, AudioClipType::line,
                   AudioClipType::land, AudioClipType::roll, AudioClipType::eat,
                   AudioClipType::star}) {
        auto clip = AudioClipBox::GetAudioClip(t);
        ASSERT_NE(clip, nullptr) << AudioClipName(t);
        EXPECT_GT(clip->length(), 0.01f) << AudioClipName(t);
    }
    // These two values have no clip even after loading, so callers must expect null from the
    // lookup.
    EXPECT_EQ(AudioClipBox::GetAudioClip(AudioClipType::BGM_Start), nullptr);
    EXPECT_EQ(AudioClipBox::GetAudioClip(AudioClipType::Count), nullptr);
    // The music loops: long enough not to wear on a player stuck at one stage.
    EXPECT_GT(AudioClipBox::GetAudioClip(AudioClipType::BGM)->length(), 60.0f);
    AudioClipBox::ResetSceneAudioClips();
    EXPECT_EQ(AudioClipBox::GetAudioClip(AudioClipType::touch), nullptr);
}

}  // namespace
}  // namespace Velmora
