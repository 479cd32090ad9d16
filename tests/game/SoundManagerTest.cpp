/*
 * Checks the sound manager first on a bare test world with a clip list made by hand, then against
 * the clips that the start scene supplies. The fixture adds a manager and steps the world once,
 * after which the switches have been read, the mixer levels set and the music started. Results are
 * read from the mixer levels in decibels, the voice pool and the preference store.
 * SoundManager::Ins is static, so a test that builds a second world clears it first.
 */
#include <gtest/gtest.h>

#include "app/GameComponents.h"
#include "common/SoundManager.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"
#include "engine/platform/PrefStore.h"
#include "engine/scene/Resources.h"
#include "support/LevelTotals.h"
#include "support/TestWorld.h"

using engine::AudioSource;
using testing_support::TestWorld;

namespace {

constexpr double kClickLength = 0.3;  // comfortably longer than the committed click

class SoundManagerTest : public ::testing::Test {
  protected:
    void SetUp() override { Start(); }
    // Destroying the world also takes the manager with it and clears SoundManager::Ins for the
    // next test.
    void TearDown() override { tw.world.reset(); }
    // A manager as the start scene makes it, on a store that may already hold switches.
    void Start() {
        Node* node = tw->CreateNode("SoundManager");
        manager = node->AddComponent<SoundManager>();
        // The position is the effect's number: 0 is the click, 1 the drawing loop, 3 success. Slot
        // 5 is left empty on purpose, and with seven entries 7 is the first number out of range.
        manager->sfxClips = {{"sounds/click.wav"},      {"sounds/draw_loop.wav"},
                             {"sounds/erase_loop.wav"}, {"sounds/success.wav"},
                             {"sounds/lamp.wav"},       {""},
                             {"sounds/wheel.wav"}};
        manager->musicClips = {{"sounds/music.ogg"}};
        // The clips are set before this step because the manager starts its music during it.
        tw.Step();
    }
    float Param(const char* name) {
        // Starts at a value that none of the tests expects, so a failed lookup cannot pass for a
        // real level.
        float dB = 99;
        EXPECT_TRUE(manager->mainMix->GetFloat(name, dB));
        return dB;
    }
    using Node = engine::Node;
    TestWorld tw;
    SoundManager* manager = nullptr;
};

TEST_F(SoundManagerTest, FirstRunHasBothSwitchesOnAndTheMusicLooping) {
    EXPECT_EQ(SoundManager::Ins, manager);
    EXPECT_TRUE(manager->IsMusicOn());
    EXPECT_TRUE(manager->IsSFXOn());
    EXPECT_EQ(Param("SFXVol"), 0);
    EXPECT_EQ(Param("MusicVol"), -10);
    ASSERT_TRUE(manager->musicSource);
    EXPECT_TRUE(manager->musicSource->loop);
    EXPECT_EQ(manager->musicSource->clip.path, "sounds/music.ogg");
    EXPECT_EQ(manager->musicSource->outputAudioMixerGroup->name, "Music");
    tw.Run(60);
    EXPECT_TRUE(manager->musicSource->IsPlaying());
}

// Only exactly 1 means on; 2 and -1 are off like 0, so any other stored number silences the sound.
TEST_F(SoundManagerTest, StoredSwitchesAreReadAsOnOnlyWhenOne) {
    struct Case {
        int stored;
        bool on;
    } cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        auto prefs = engine::PrefStore::InMemory();
        prefs->SetInt("IsMusicOn", c.stored);
        prefs->SetInt("IsSFXOn", c.stored);
        // Without this the new manager would find the old one registered and destroy itself as a
        // duplicate.
        SoundManager::Ins = nullptr;
        tw.Reset(std::move(prefs));
        Start();
        EXPECT_EQ(manager->IsMusicOn(), c.on);
        EXPECT_EQ(manager->IsSFXOn(), c.on);
        EXPECT_EQ(Param("MusicVol"), c.on ? -10 : -80);
        EXPECT_EQ(Param("SFXVol"), c.on ? 0 : -80);
        // Music that is switched off still plays, silently, and keeps its place.
        EXPECT_TRUE(manager->musicSource->IsPlaying());
    }
}

// Without an argument the call flips the switch and returns the new state; with one it sets that
// state. The default of 7 in the reads shows that a value was really stored, since a missing key
// would give 7.
TEST_F(SoundManagerTest, TogglesFlipStoreAndApplyTheSwitch) {
    auto& prefs = tw->Prefs();
    EXPECT_FALSE(manager->TurnOnOffSFX());
    EXPECT_EQ(prefs.GetInt("IsSFXOn", 7), 0);
    EXPECT_EQ(Param("SFXVol"), -80);
    EXPECT_TRUE(manager->TurnOnOffSFX());
    EXPECT_EQ(prefs.GetInt("IsSFXOn", 7), 1);
    EXPECT_EQ(Param("SFXVol"), 0);

    EXPECT_FALSE(manager->TurnOnOffMusic());
    EXPECT_EQ(prefs.GetInt("IsMusicOn", 7), 0);
    EXPECT_EQ(Param("MusicVol"), -80);
    manager->TurnOnOffMusic(true);
    EXPECT_EQ(prefs.GetInt("IsMusicOn", 7), 1);
    EXPECT_EQ(Param("MusicVol"), -10);
    manager->TurnOnOffSFX(false);
    EXPECT_FALSE(manager->IsSFXOn());
    // A voice is never touched by a switch: effects play into a silent group.
    AudioSource* voice = manager->PlaySFX(3);
    EXPECT_TRUE(voice->IsPlaying());
    EXPECT_EQ(voice->EffectiveGain(), 0);
}

TEST_F(SoundManagerTest, VoicePoolGrowsToTheBusiestMomentAndReusesIdleVoices) {
    // Three effects start at the same moment, so none can reuse another's voice and the pool grows
    // to three.
    AudioSource* a = manager->PlaySFX(0);
    AudioSource* b = manager->PlaySFX(3);
    AudioSource* c = manager->PlaySFX(4);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_NE(a, c);
    ASSERT_EQ(manager->sourcePool.size(), 3u);
    for (AudioSource* v : manager->sourcePool) EXPECT_EQ(v->outputAudioMixerGroup->name, "SFX");
    EXPECT_NE(a, manager->musicSource);

    tw.Run(2);  // all three have ended
    // The search begins at the front of the pool, so with all three idle the first voice is taken.
    EXPECT_EQ(manager->PlaySFX(6), manager->sourcePool[0]);
    EXPECT_EQ(manager->sourcePool.size(), 3u);
}

TEST_F(SoundManagerTest, ALoopingEffectKeepsItsVoiceUntilItsCallerStopsIt) {
    AudioSource* pen = manager->PlaySFX(1, true);
    ASSERT_TRUE(pen);
    EXPECT_TRUE(pen->loop);
    // However long it runs, a loop does not end by itself, so its voice must not be handed to the
    // click.
    tw.Run(5);
    AudioSource* click = manager->PlaySFX(0);
    EXPECT_NE(click, pen);
    tw.Run(kClickLength);
    // The click has ended and its voice comes back; the pen's never does while it draws.
    EXPECT_EQ(manager->PlaySFX(0), click);
    EXPECT_FALSE(click->loop);
    pen->Stop();
    // The pen's voice is idle as soon as it is stopped, while the click has just been started
    // again. The pool therefore stays at two.
    EXPECT_EQ(manager->GetAudioSource(), pen);
    EXPECT_EQ(manager->sourcePool.size(), 2u);
}

TEST_F(SoundManagerTest, ButtonClickIsEffectZeroAndBadIndexesPlayNothing) {
    manager->PlayButtonSFX();
    ASSERT_EQ(manager->sourcePool.size(), 1u);
    EXPECT_EQ(manager->sourcePool[0]->clip.path, "sounds/click.wav");
    EXPECT_FALSE(manager->sourcePool[0]->loop);

    engine::LogCapture log;
    // One past the last entry and one below the first: each logs an error and returns null, so
    // callers have to allow for null.
    EXPECT_EQ(manager->PlaySFX(7), nullptr);
    EXPECT_EQ(manager->PlaySFX(-1), nullptr);
    EXPECT_EQ(log.CountAt(engine::LogLevel::Error), 2);
    AudioSource* silent = manager->PlaySFX(5);  // the unused slot: a voice, but no sound
    ASSERT_TRUE(silent);
    EXPECT_FALSE(silent->IsPlaying());
}

TEST_F(SoundManagerTest, ChangeBGMLoopsTheChosenMusic) {
    manager->ChangeBGM(0);
    EXPECT_TRUE(manager->musicSource->loop);
    EXPECT_TRUE(manager->musicSource->IsPlaying());
    engine::LogCapture log;
    // There is one track, so 1 is out of range. The error leaves the running music as it was.
    manager->ChangeBGM(1);
    EXPECT_EQ(log.CountAt(engine::LogLevel::Error), 1);
    EXPECT_TRUE(manager->musicSource->IsPlaying());
}

TEST_F(SoundManagerTest, ASecondManagerDestroysItsTreeAndTheFirstPlaysOn) {
    AudioSource* music = manager->musicSource;
    engine::Node* second = tw->CreateNode("Second");
    // The second manager sits on a child, yet its root node must go as well, not just the
    // component.
    second->CreateChild("Child")->AddComponent<SoundManager>();
    tw.Step();
    EXPECT_EQ(SoundManager::Ins, manager);
    EXPECT_EQ(tw->Find("Second"), nullptr);
    EXPECT_EQ(manager->musicSource, music);
    EXPECT_TRUE(music->IsPlaying());
    // The first survives a scene change.
    tw->UnloadScene();
    EXPECT_EQ(SoundManager::Ins, manager);
}

TEST(SoundManagerSceneTest, TheStartSceneSuppliesEveryEffectAndTheMusic) {
    RegisterGameComponents();
    TestWorld tw;
    SoundManager::Ins = nullptr;
    auto scene = tw->GetResources().LoadTemplate("Scenes/Start");
    ASSERT_TRUE(scene);
    tw->LoadScene(*scene);
    tw.Step();
    ASSERT_TRUE(SoundManager::Ins);
    // The scene lists one effect more than the fixture does; slot 5 is empty here too and is
    // skipped when loading.
    EXPECT_EQ(SoundManager::Ins->sfxClips.size(), 8u);
    EXPECT_TRUE(SoundManager::Ins->sfxClips[5].Empty());
    for (int i : {0, 1, 2, 3, 4, 6, 7})
        EXPECT_TRUE(tw->Service<engine::AudioClips>().Load(SoundManager::Ins->sfxClips[i].path));
    EXPECT_TRUE(SoundManager::Ins->musicSource->IsPlaying());
    tw.world.reset();
    EXPECT_EQ(SoundManager::Ins, nullptr);
}

}  // namespace

// Reads the clip list from the scene template without running the scene, so a gap in the data is
// reported by effect number.
TEST(SoundEffectTableTest, TheStartSceneHasAClipForEveryEffect) {
    RegisterGameComponents();
    TestWorld tw;
    engine::LogCapture log;
    const auto start = tw->GetResources().LoadTemplate("Scenes/Start");
    ASSERT_TRUE(start) << log.Text();
    const auto* sound = testing_support::FindComponent(start->Root(), "SoundManager");
    ASSERT_TRUE(sound);
    const auto clips = sound->fields.value("sfxClips", std::vector<std::string>{});
    // More clips than effects are allowed, fewer are not, since the loop indexes the list by
    // effect.
    ASSERT_GE(clips.size(), static_cast<size_t>(SoundEffect::Count));
    for (int i = 0; i < static_cast<int>(SoundEffect::Count); ++i) {
        const auto effect = static_cast<SoundEffect>(i);
        const std::string& clip = clips[static_cast<size_t>(i)];
        if (!SoundEffectHasClip(effect)) continue;
        // Must come before the file check: an empty name joined to the asset folder gives the
        // folder itself, which exists.
        ASSERT_FALSE(clip.empty()) << "effect " << i << " has no clip";
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(LAMPLIT_ASSET_DIR) / clip))
            << "effect " << i << ": " << clip;
    }
}
