/*
 * Routes music and effect voices through the groups of one mixer, so a switch changes a volume
 * there while clips and voices run on. The first manager created takes Ins and stays across
 * scenes; a later one removes itself. OnCreated must run before OnFirstActive, which needs the
 * mixer to build the music voice and then applies the stored switches. PlaySFX draws on a pool of
 * voices that grows on demand.
 */
#include "common/SoundManager.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/platform/PrefStore.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"

SoundManager* SoundManager::Ins = nullptr;

namespace {
constexpr const char* kSFXKey = "IsSFXOn";
constexpr const char* kMusicKey = "IsMusicOn";
}  // namespace

void SoundManager::Describe(engine::FieldList<SoundManager>& f) {
    f.Field("musicSource", &SoundManager::musicSource);
    f.Field("sfxClips", &SoundManager::sfxClips);
    f.Field("musicClips", &SoundManager::musicClips);
    f.Field("onSFXVol", &SoundManager::onSFXVol);
    f.Field("onMusicVol", &SoundManager::onMusicVol);
}

void SoundManager::OnCreated() {
    if (Ins != nullptr && Ins != this) {
        // A second manager (a reloaded scene): the first keeps playing without a break.
        duplicate_ = true;
        GetNode().Root()->Destroy();
        return;
    }
    Ins = this;
    GetWorld().KeepAcrossScenes(GetNode());
    mainMix = &GetWorld().Service<engine::AudioMixer>();
}

void SoundManager::OnFirstActive() {
    // A duplicate left OnCreated before mainMix was set, and it must not start a second music
    // voice.
    if (duplicate_) return;
    if (!musicSource) {
        musicSource = NewVoice("Music");
        musicSource->loop = true;
        if (!musicClips.empty()) {
            musicSource->clip = musicClips[0];
            musicSource->Play();
        }
    }
    // A key that was never stored counts as on; a stored value other than 1 counts as off.
    auto& prefs = GetWorld().Prefs();
    isSFXOn = prefs.GetInt(kSFXKey, 1) == 1;
    isMusicOn = prefs.GetInt(kMusicKey, 1) == 1;
    ApplySFX();
    ApplyMusic();
}

void SoundManager::OnDestroyed() {
    // A duplicate going away must leave the pointer to the manager that stays.
    if (Ins == this) Ins = nullptr;
}

engine::AudioSource* SoundManager::NewVoice(const char* group) {
    auto* voice = GetNode().AddComponent<engine::AudioSource>();
    const auto groups =
        mainMix ? mainMix->FindMatchingGroups(group) : std::vector<engine::AudioMixerGroup*>{};
    // The voice is returned even when no group matches; it then has no output group set here.
    if (groups.empty())
        engine::Log::Error(std::string("SoundManager: the mixer has no group matching \"") + group +
                           "\"");
    else
        voice->outputAudioMixerGroup = groups.front();
    return voice;
}

engine::AudioSource* SoundManager::GetAudioSource() {
    // A voice is handed out again once it stops playing, so a pointer from PlaySFX may later carry
    // another effect.
    for (engine::AudioSource* voice : sourcePool)
        if (!voice->IsPlaying()) return voice;
    engine::AudioSource* voice = NewVoice("SFX");
    sourcePool.push_back(voice);
    return voice;
}

engine::AudioSource* SoundManager::PlaySFX(int sfxId, bool IsLoop) {
    if (sfxId < 0 || static_cast<size_t>(sfxId) >= sfxClips.size()) {
        engine::Log::Error("SoundManager: no sound effect " + std::to_string(sfxId));
        return nullptr;
    }
    engine::AudioSource* voice = GetAudioSource();
    voice->clip = sfxClips[static_cast<size_t>(sfxId)];
    // Set on each play, because a reused voice may still have the loop flag of its last effect.
    voice->loop = IsLoop;
    voice->Play();
    return voice;
}

void SoundManager::PlayButtonSFX() {
    PlaySFX(SoundEffect::Click, false);
}

bool SoundManager::TurnOnOffSFX() {
    TurnOnOffSFX(!isSFXOn);
    return isSFXOn;
}

bool SoundManager::TurnOnOffMusic() {
    TurnOnOffMusic(!isMusicOn);
    return isMusicOn;
}

void SoundManager::TurnOnOffSFX(bool IsOn) {
    isSFXOn = IsOn;
    GetWorld().Prefs().SetInt(kSFXKey, IsOn ? 1 : 0);
    ApplySFX();
}

void SoundManager::TurnOnOffMusic(bool IsOn) {
    isMusicOn = IsOn;
    GetWorld().Prefs().SetInt(kMusicKey, IsOn ? 1 : 0);
    ApplyMusic();
}

void SoundManager::ApplySFX() {
    if (mainMix) mainMix->SetFloat("SFXVol", isSFXOn ? onSFXVol : engine::AudioMixer::kSilentDb);
}

void SoundManager::ApplyMusic() {
    if (mainMix)
        mainMix->SetFloat("MusicVol", isMusicOn ? onMusicVol : engine::AudioMixer::kSilentDb);
}

void SoundManager::ChangeBGM(int musicId) {
    // A null musicSource, as before OnFirstActive, is logged the same way as a bad index.
    if (musicId < 0 || static_cast<size_t>(musicId) >= musicClips.size() || !musicSource) {
        engine::Log::Error("SoundManager: no music " + std::to_string(musicId));
        return;
    }
    musicSource->clip = musicClips[static_cast<size_t>(musicId)];
    musicSource->loop = true;
    musicSource->Play();
}
