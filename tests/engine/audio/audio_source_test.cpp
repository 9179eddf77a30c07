/*
 * Checks audio playback by game steps instead of by ear: a source's position and playing flag are
 * compared with the time passed at 60 steps a second. The fixture runs on the silent device with a
 * clip of half a second, which is 30 steps, so many checks fall just before or just after that
 * point. The remaining tests decode WAV and Ogg data built on the spot, load a clip as a resource
 * and, where a device exists, play through OpenAL.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/assets/resources.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/core/error.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "tests/support/headless_game.h"

namespace {

using engine::AudioClip;
using engine::AudioSource;

// A clip of `seconds` of a quiet tone at 8 kHz.
std::shared_ptr<AudioClip> Tone(float seconds, int channels = 1) {
    int rate = 8000;
    // Cut to whole frames before the channels multiply it, so interleaved data does not end in a
    // partial frame; 0.5 s in mono gives 4000 samples.
    std::vector<int16_t> s(size_t(seconds * float(rate)) * size_t(channels));
    for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(1000 * std::sin(double(i) * 0.1));
    return AudioClip::Create("tone", std::move(s), channels, rate);
}

class AudioSourceTest : public ::testing::Test {
protected:
    // The game is built before SetUp creates objects in it; `source` belongs to its game object
    // and the fixture does not free it.
    testing_support::HeadlessGame game;
    AudioSource* source = nullptr;
    void SetUp() override {
        auto* go = engine::GameObject::Create("Speaker");
        source = go->AddComponent<AudioSource>();
        source->SetClip(Tone(0.5f));
    }
};

TEST_F(AudioSourceTest, HeadlessRunsUseTheSilentDevice) {
    ASSERT_NE(engine::AudioDevice::Get(), nullptr);
    EXPECT_FALSE(engine::AudioDevice::Get()->hasDevice());
}

TEST_F(AudioSourceTest, PlaysForTheClipLengthThenStops) {
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    game.Step(29);  // 0.483 s
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 29.0f / 60.0f, 1e-3);
    game.Step(2);  // 0.517 s
    EXPECT_FALSE(source->isPlaying());
    // A clip that ends by itself also goes back to position 0.
    EXPECT_EQ(source->time(), 0.0f);
}

TEST_F(AudioSourceTest, PitchScalesHowLongItPlays) {
    source->SetPitch(2.0f);
    source->Play();
    // At pitch 2 the clip lasts 0.25 s, or 15 steps; 14 and 16 lie on either side.
    game.Step(14);  // 0.233 s → 0.467 s of clip
    EXPECT_TRUE(source->isPlaying());
    game.Step(2);  // 0.267 s → past the end
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, PauseFreezesThePositionAndUnPauseResumes) {
    source->Play();
    game.Step(12);  // 0.2 s
    source->Pause();
    float held = source->time();
    EXPECT_FALSE(source->isPlaying());
    game.Step(60);  // a second paused: no progress
    EXPECT_FLOAT_EQ(source->time(), held);
    source->UnPause();
    EXPECT_TRUE(source->isPlaying());
    game.Step(12);
    EXPECT_NEAR(source->time(), held + 0.2f, 1e-3);
    // The 60 paused steps do not count: 12 + 12 + 7 = 31 played steps, one more than the clip.
    game.Step(7);  // 0.2 + 0.2 + 0.117 > 0.5
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, LoopKeepsPlayingAndWraps) {
    source->SetLoop(true);
    source->Play();
    game.Step(90);  // 1.5 s: three rounds
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.0f, 0.02f);
    game.Step(15);
    EXPECT_NEAR(source->time(), 0.25f, 1e-3);
}

TEST_F(AudioSourceTest, PlayDelayedWaitsThenPlaysTheWholeClip) {
    source->PlayDelayed(0.25f);
    EXPECT_TRUE(source->isPlaying());  // waiting counts as playing
    game.Step(15);
    EXPECT_NEAR(source->time(), 0.0f, 1e-3);
    game.Step(29);  // 0.733 s: 0.483 s into the clip
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 29.0f / 60.0f, 1e-3);
    // 46 steps are 0.767 s, past the 0.75 s of delay plus clip.
    game.Step(2);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, TimeScaleDoesNotSlowSound) {
    engine::Time::timeScale = 0;
    source->Play();
    game.Step(31);
    EXPECT_FALSE(source->isPlaying());
    // timeScale is static, so it is set back for the tests that follow.
    engine::Time::timeScale = 1;
}

TEST_F(AudioSourceTest, BackgroundHoldsEverySourceAndResumes) {
    source->Play();
    game.Step(12);
    float before = source->time();
    engine::AudioDevice::Get()->SetPaused(true);
    game.Step(120);  // two seconds in the background
    EXPECT_FLOAT_EQ(source->time(), before);
    // Unlike Pause on a source, the device's pause leaves isPlaying true.
    EXPECT_TRUE(source->isPlaying());
    engine::AudioDevice::Get()->SetPaused(false);
    game.Step(12);
    EXPECT_NEAR(source->time(), before + 0.2f, 1e-3);
}

TEST_F(AudioSourceTest, StopAndReplayStartsOver) {
    source->Play();
    game.Step(20);
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    source->Play();
    EXPECT_NEAR(source->time(), 0.0f, 1e-6);
    // 20 + 29 steps would be past the end if Stop had kept the position.
    game.Step(29);
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioSourceTest, WithoutAClipNothingPlays) {
    source->SetClip(nullptr);
    source->Play();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, DeactivatingTheObjectStopsIt) {
    source->Play();
    source->gameObject()->SetActive(false);
    EXPECT_FALSE(source->isPlaying());
}

// A 16-bit PCM WAV file in memory.
std::vector<uint8_t> Wav(int frames, int channels, int rate) {
    std::vector<uint8_t> b;
    // Both writers put the low byte first, the byte order of RIFF files.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    uint32_t data = uint32_t(frames * channels * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // 36 bytes lie between this size field and the samples: 4 for "WAVE", 24 for the format chunk
    // with its header and 8 for the data chunk's header.
    u32(36 + data);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // A 16-byte format chunk: PCM, channels, rate, bytes per second, bytes per frame, bits per
    // sample. Stereo at 22050 Hz gives 88200 bytes per second and 4 per frame.
    u32(16), u16(1), u16(uint16_t(channels)), u32(uint32_t(rate)),
        u32(uint32_t(rate * channels * 2)), u16(uint16_t(channels * 2)), u16(16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    u32(data);
    // Sample values wrap at 65536, which is fine because the tests check lengths and formats, not
    // the sound.
    for (int i = 0; i < frames * channels; ++i) u16(uint16_t(i * 37));
    return b;
}

TEST(AudioClipTest, DecodesWavAndRejectsGarbage) {
    auto clip = AudioClip::Decode("Sound/x", Wav(11025, 2, 22050));
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->frequency(), 22050);
    EXPECT_EQ(clip->frames(), 11025);
    // Length counts frames, not samples: 11025 / 22050 = 0.5, although the two channels hold 22050
    // samples.
    EXPECT_FLOAT_EQ(clip->length(), 0.5f);
    EXPECT_EQ(clip->name, "x");
    std::vector<uint8_t> junk(100, 7);
    EXPECT_THROW(AudioClip::Decode("Sound/junk", junk), engine::Error);
    try {
        AudioClip::Decode("Sound/junk", junk);
    } catch (const engine::Error& e) {
        EXPECT_NE(std::string(e.what()).find("Sound/junk"), std::string::npos);
    }
}

TEST(AudioClipTest, DecodesOggVorbis) {
    std::string dir = testing_support::MakeTempDir("sweetink-ogg");
    std::string file = dir + "/tone.ogg";
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = 1;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(out, nullptr) << sf_strerror(nullptr);
    std::vector<short> samples(22050 / 4);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = short(8000 * std::sin(double(i) * 0.05));
    sf_writef_short(out, samples.data(), sf_count_t(samples.size()));
    // Closing finishes the file, so it has to come before the read.
    sf_close(out);
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses keep this from being read as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    auto clip = AudioClip::Decode("Sound/tone", bytes);
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->frequency(), 22050);
    EXPECT_NEAR(clip->length(), 0.25f, 0.01f);
    std::filesystem::remove_all(dir);
}

TEST(AudioClipTest, LoadsSoundResourcesByPath) {
    std::string dir = testing_support::MakeTempDir("sweetink-audio");
    std::filesystem::create_directories(dir + "/Sound");
    auto bytes = Wav(800, 1, 8000);
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // load.
    std::ofstream(dir + "/Sound/beep.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    testing_support::HeadlessGame game({"--resources", dir});
    // The path has no extension, yet beep.wav is found; 800 frames at 8000 Hz are 0.1 s. A missing
    // name gives null rather than an error.
    auto clip = engine::Resources::Load<AudioClip>("Sound/beep");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name, "beep");
    EXPECT_NEAR(clip->length(), 0.1f, 1e-6);
    EXPECT_EQ(engine::Resources::Load<AudioClip>("Sound/missing"), nullptr);
    std::filesystem::remove_all(dir);
}

// The OpenAL path, on whatever device exists (the null backend on machines without sound).
TEST(AudioDeviceTest, OpenALSourceFollowsTheState) {
    testing_support::HeadlessGame game({"--audio", "openal"});
    auto* dev = engine::AudioDevice::Get();
    ASSERT_NE(dev, nullptr);
    if (!dev->hasDevice()) GTEST_SKIP() << "no OpenAL device on this machine";
    auto* go = engine::GameObject::Create("Speaker");
    auto* s = go->AddComponent<AudioSource>();
    s->SetClip(Tone(2.0f));
    s->Play();
    game.Step(1);
    EXPECT_TRUE(s->isPlaying());
    // OpenAL's buffer name 0 stands for no buffer, so a non-zero name shows that the clip has a
    // buffer of its own.
    EXPECT_NE(s->clip()->alBuffer(), 0u);
    s->Pause();
    game.Step(1);
    EXPECT_FALSE(s->isPlaying());
    s->UnPause();
    game.Step(1);
    EXPECT_TRUE(s->isPlaying());
}

}  // namespace
