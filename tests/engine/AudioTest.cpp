/*
 * Builds small WAV files and follows them from header length through the clip cache to voices that
 * start, end, loop and stop on the test world's clock. The AudioSource tests also count voices
 * through AudioOutput, so a voice the output still holds shows up even when IsPlaying is false.
 * The mixer is tested alone. The last test picks an SDL driver through an environment variable
 * before each world installs its device, then puts the variable back.
 */
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SdlAudio.h"
#include "engine/core/Log.h"
#include "support/TestWorld.h"

using engine::AudioMixer;
using engine::AudioSource;
using testing_support::TestWorld;

namespace {

// Returns a 16-bit PCM WAV file of silence: a 44-byte header, then two zero bytes per channel in
// each frame. Wav(1000, 1, 500) has 1000 data bytes at 2000 bytes a second, so it lasts half a
// second.
std::vector<unsigned char> Wav(int sampleRate, int channels, int frames) {
    std::vector<unsigned char> b;
    // Taking the lowest byte first gives the little-endian order WAV needs, whatever the host's
    // own order.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        b.push_back(static_cast<unsigned char>(v));
        b.push_back(static_cast<unsigned char>(v >> 8));
    };
    // One byte at a time: GCC 12 at -O2 misreads a ranged insert here as an overflow.
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(t[i]));
    };
    const uint32_t data = static_cast<uint32_t>(frames * channels * 2);
    tag("RIFF");
    // The RIFF size leaves out its own tag and size field: 44 header bytes less 8 is 36.
    u32(36 + data);
    tag("WAVE");
    tag("fmt ");
    // The fmt fields that follow take 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes.
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(sampleRate));
    u32(static_cast<uint32_t>(sampleRate * channels * 2));
    u16(static_cast<uint16_t>(channels * 2));
    u16(16);
    tag("data");
    u32(data);
    b.resize(b.size() + data);
    return b;
}

TEST(AudioClipTest, LengthFromFileHeaders) {
    EXPECT_DOUBLE_EQ(engine::WavLength(Wav(22050, 1, 22050)), 1.0);
    // 11025 frames at 44100 a second last 0.25 s; counting the samples of both channels as time
    // would give 0.5.
    EXPECT_DOUBLE_EQ(engine::WavLength(Wav(44100, 2, 11025)), 0.25);
    auto truncated = Wav(1000, 1, 1000);
    // The header still claims 2000 data bytes but 1000 remain, so the length has to come from the
    // bytes present.
    truncated.resize(truncated.size() - 1000);  // half the samples lost
    EXPECT_DOUBLE_EQ(engine::WavLength(truncated), 0.5);
    const std::vector<unsigned char> junk = {'R', 'I', 'F', 'F', 0, 0};
    // Failure is a negative length, which keeps it apart from a clip of zero length.
    EXPECT_LT(engine::WavLength(junk), 0);
    EXPECT_LT(engine::WavLength({}), 0);
    EXPECT_LT(engine::OggVorbisLength(junk), 0);
}

TEST(AudioClipTest, CommittedClipsLoadWithTheirLengths) {
    TestWorld tw;
    auto& clips = tw->Service<engine::AudioClips>();
    struct Case {
        const char* path;
        double min, max;
    } cases[] = {{"sounds/click.wav", 0.01, 0.3},   {"sounds/draw_loop.wav", 0.3, 3},
                 {"sounds/erase_loop.wav", 0.3, 3}, {"sounds/success.wav", 0.3, 2},
                 {"sounds/lamp.wav", 0.1, 2},       {"sounds/wheel.wav", 0.3, 4},
                 {"sounds/music.ogg", 20, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto clip = clips.Load(c.path);
        ASSERT_TRUE(clip);
        EXPECT_GE(clip->Length(), c.min);
        EXPECT_LE(clip->Length(), c.max);
        EXPECT_EQ(clips.Load(c.path), clip);  // cached
    }
}

TEST(AudioClipTest, BadClipsAreReportedOnceAndPlayNothing) {
    TestWorld tw;
    testing_support::TempDir dir;
    // With the root on the temporary folder, missing.wav is really absent and noise.wav is the
    // text written below.
    tw->GetResources().SetRoot(dir.path);
    std::ofstream(dir.path / "noise.wav") << "not a sound";
    engine::LogCapture log;
    auto& clips = tw->Service<engine::AudioClips>();
    // Two paths fail on what is at the root; the other two fail as paths, one climbing out of the
    // root and one absolute.
    for (const char* path : {"missing.wav", "noise.wav", "../etc/passwd", "/abs.wav"}) {
        SCOPED_TRACE(path);
        log.Clear();
        EXPECT_FALSE(clips.Load(path));
        // The second load fails as well but adds no error. The log is cleared for each path, so
        // the count of 1 belongs to that path alone.
        EXPECT_FALSE(clips.Load(path));
        EXPECT_EQ(log.CountAt(engine::LogLevel::Error), 1) << log.Text();
    }
    auto* voice = tw->CreateNode("Voice")->AddComponent<AudioSource>();
    voice->clip = {"missing.wav"};
    voice->Play();
    EXPECT_FALSE(voice->IsPlaying());
}

class AudioSourceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tw->GetResources().SetRoot(dir.path);
        const auto bytes = Wav(1000, 1, 500);  // half a second
        // The temporary stream closes at the end of this statement, so the whole file is on disk
        // before a voice can load it.
        std::ofstream(dir.path / "half.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
        voice = tw->CreateNode("Voice")->AddComponent<AudioSource>();
        voice->clip = {"half.wav"};
    }
    // Declared before the world, so it is destroyed after it.
    testing_support::TempDir dir;
    TestWorld tw;
    AudioSource* voice = nullptr;
};

TEST_F(AudioSourceTest, AVoiceStopsPlayingWhenItsClipHasPassedOnTheClock) {
    voice->Play();
    EXPECT_TRUE(voice->IsPlaying());
    // 0.45 s is inside the 0.5 s clip and 0.45 + 0.1 = 0.55 s is past it, so neither check sits
    // right on the end.
    tw.Run(0.45);
    EXPECT_TRUE(voice->IsPlaying());
    tw.Run(0.1);
    EXPECT_FALSE(voice->IsPlaying());
    EXPECT_EQ(tw->Service<engine::AudioOutput>().PlayingVoices(), 0u);
    // Playing again starts from the beginning.
    voice->Play();
    // If the second Play carried on, 0.3 + 0.3 = 0.6 s would be past the end; starting over leaves
    // 0.2 s to go.
    tw.Run(0.3);
    voice->Play();
    tw.Run(0.3);
    EXPECT_TRUE(voice->IsPlaying());
}

TEST_F(AudioSourceTest, LoopingVoicesPlayUntilStoppedOrHidden) {
    voice->loop = true;
    voice->Play();
    tw.Run(5);
    EXPECT_TRUE(voice->IsPlaying());
    voice->Stop();
    EXPECT_FALSE(voice->IsPlaying());
    voice->Play();
    // Hiding the node is enough to stop the loop, with no call to Stop.
    voice->GetNode().SetActive(false);
    EXPECT_FALSE(voice->IsPlaying());
}

// A voice nobody can hear must not start: it would never be stopped by hiding, and one that was
// never shown is not told when it is destroyed, which left the sound output holding it.
TEST_F(AudioSourceTest, AVoiceThatIsNotShownDoesNotStart) {
    struct Case {
        const char* what;
        bool parentInactive, nodeHidden, disabled;
    } cases[] = {
        {"under an inactive parent, never shown", true, false, false},
        {"on a node hidden after it was shown", false, true, false},
        {"disabled", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Node* parent = tw->CreateNode("Parent");
        // Set before the child exists, so in the first row the voice is never shown. The other two
        // rows hide or disable a voice that has already been live.
        parent->SetActive(!c.parentInactive);
        engine::Node* node = parent->CreateChild("Voice");
        auto* hidden = node->AddComponent<AudioSource>();
        hidden->clip = {"half.wav"};
        hidden->loop = true;
        if (c.nodeHidden) node->SetActive(false);
        if (c.disabled) hidden->SetEnabled(false);
        engine::LogCapture log;
        hidden->Play();
        EXPECT_FALSE(hidden->IsPlaying());
        EXPECT_TRUE(log.HasContaining("not active")) << log.Text();
        EXPECT_EQ(tw->Service<engine::AudioOutput>().PlayingVoices(), 0u);
        parent->Destroy();
        // The world runs on between rows, so a looping voice that stayed behind in the output
        // would spoil the next row's count of zero.
        tw.Step(2);
    }
    // A voice that plays on awake starts as soon as it is shown.
    engine::Node* later = tw->CreateNode("Later");
    // Hidden before the component is added, so playOnAwake is already set when the voice is first
    // shown.
    later->SetActive(false);
    auto* awake = later->AddComponent<AudioSource>();
    awake->clip = {"half.wav"};
    awake->playOnAwake = true;
    EXPECT_FALSE(awake->IsPlaying());
    later->SetActive(true);
    EXPECT_TRUE(awake->IsPlaying());
}

TEST(AudioMixerTest, ExposedVolumesInDecibels) {
    AudioMixer mixer;
    // Starts at 1 so that the 0 below must have come from GetFloat.
    float dB = 1;
    ASSERT_TRUE(mixer.GetFloat("MusicVol", dB));
    EXPECT_EQ(dB, 0);
    EXPECT_TRUE(mixer.SetFloat("SFXVol", -6));
    ASSERT_TRUE(mixer.GetFloat("SFXVol", dB));
    EXPECT_EQ(dB, -6);

    engine::LogCapture log;
    EXPECT_FALSE(mixer.SetFloat("MasterVol", 0));
    EXPECT_FALSE(mixer.GetFloat("MasterVol", dB));
    // The failed set and the failed get share one unknown name and give one warning between them.
    EXPECT_EQ(log.CountAt(engine::LogLevel::Warning), 1);

    const auto sfx = mixer.FindMatchingGroups("SFX");
    const auto music = mixer.FindMatchingGroups("Music");
    ASSERT_EQ(sfx.size(), 1u);
    ASSERT_EQ(music.size(), 1u);
    EXPECT_EQ(sfx[0]->name, "SFX");
    EXPECT_TRUE(mixer.FindMatchingGroups("Voices").empty());
    // A gain is 10^(dB / 20), so -6 dB gives 10^-0.3, about 0.501.
    EXPECT_NEAR(mixer.GroupGain(sfx[0]), 0.501f, 0.001f);
    EXPECT_EQ(mixer.GroupGain(music[0]), 1);
    mixer.SetFloat("MusicVol", AudioMixer::kSilentDb);
    // The floor means a gain of exactly 0, not the tiny number the formula would give.
    EXPECT_EQ(mixer.GroupGain(music[0]), 0);
    mixer.SetFloat("MusicVol", -500);  // clamped to silence
    ASSERT_TRUE(mixer.GetFloat("MusicVol", dB));
    EXPECT_EQ(dB, AudioMixer::kSilentDb);
    // Not a number: full volume, and the log says so.
    log.Clear();
    // The set succeeds because the name is known. The volume was at silence before, so reading 0
    // dB shows that the value was replaced and not just left alone.
    EXPECT_TRUE(mixer.SetFloat("MusicVol", std::numeric_limits<float>::quiet_NaN()));
    ASSERT_TRUE(mixer.GetFloat("MusicVol", dB));
    EXPECT_EQ(dB, 0);
    EXPECT_EQ(log.CountAt(engine::LogLevel::Warning), 1) << log.Text();
}

}  // namespace

namespace {

// The real device, on SDL's dummy driver so that no sound card is needed.
TEST(SdlAudioTest, InstallsPlaysAndFallsBackToSilence) {
    const char* before = std::getenv("SDL_AUDIODRIVER");
    // Copied at once because a later setenv may invalidate the pointer from getenv; after this,
    // before only tells whether the variable was set.
    const std::string saved = before ? before : "";
    {
        // The variable must be set before InstallSdlAudio runs. Each block has its own world, so
        // the first is gone before the second driver is tried.
        setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        TestWorld tw;
        engine::LogCapture log;
        EXPECT_FALSE(engine::InstallSdlAudio(*tw));
        EXPECT_EQ(log.CountAt(engine::LogLevel::Warning), 1) << log.Text();
        EXPECT_STREQ(tw->Service<engine::AudioOutput>().Device().Name(), "silent");
    }
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        TestWorld tw;
        ASSERT_TRUE(engine::InstallSdlAudio(*tw));
        EXPECT_STREQ(tw->Service<engine::AudioOutput>().Device().Name(), "SDL2_mixer");
        engine::LogCapture log;
        auto* music = tw->CreateNode("Music")->AddComponent<AudioSource>();
        music->clip = {"sounds/music.ogg"};
        music->loop = true;
        music->Play();
        // More voices than the device starts with channels.
        std::vector<AudioSource*> voices;
        for (int i = 0; i < 20; ++i) {
            voices.push_back(tw->CreateNode("Fx")->AddComponent<AudioSource>());
            voices.back()->clip = {"sounds/click.wav"};
            voices.back()->Play();
        }
        // Longer than click.wav, which is held to 0.3 s at most above, so the first effect has
        // ended while the music loops on.
        tw.Run(0.5);
        EXPECT_TRUE(music->IsPlaying());
        EXPECT_FALSE(voices[0]->IsPlaying());
        EXPECT_EQ(log.CountAt(engine::LogLevel::Error), 0) << log.Text();
        EXPECT_EQ(log.CountAt(engine::LogLevel::Warning), 0) << log.Text();
    }
    // An unset variable is unset again and not left empty, so later tests in this process see the
    // environment as it was.
    if (before)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
