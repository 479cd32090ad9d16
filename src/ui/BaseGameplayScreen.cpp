/*
 * Runs a gameplay screen around the level that GameplayControl holds: it opens levels, keeps
 * buttons and texts in step, and celebrates a win. A win sets the guard flag behind traits_,
 * waits, shows an interstitial if there is an ad manager, and then calls AfterInterstitial; the
 * setting, hint and next buttons ignore taps while the flag is set. The celebration_ number lets a
 * level change or hiding end that sequence at any stage, because a late callback carrying an old
 * number does nothing.
 */
#include "ui/BaseGameplayScreen.h"

#include <cctype>
#include <charconv>

#include "common/SoundManager.h"
#include "data/DynamicDataControl.h"
#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "engine/tween/Tween.h"
#include "gameplay/BaseLevelControl.h"
#include "gameplay/GameplayControl.h"
#include "services/AdManager.h"
#include "ui/CanvasManager.h"
#include "ui/UIConfig.h"

namespace gameplay_screen {

// Reads a whole decimal number with an optional sign and blanks around it: " +12 " gives 12. Empty
// text, "12a", "1 2" and values too large for int are refused, and `number` is then left
// untouched.
bool ParseLevelNumber(const std::string& text, int& number) {
    size_t begin = 0, end = text.size();
    // isspace is undefined for negative values, which a plain char may hold for non-ASCII text,
    // hence the cast.
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    // from_chars accepts a minus but no plus, so the plus is skipped by hand. The check after it
    // refuses "+-5", which would otherwise be read as -5.
    if (begin < end && text[begin] == '+') {
        ++begin;
        if (begin < end && text[begin] == '-') return false;
    }
    if (begin == end) return false;
    int value = 0;
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    const auto [stop, error] = std::from_chars(first, last, value);
    // from_chars succeeds on a leading number alone; comparing `stop` with the end is what refuses
    // "12a".
    if (error != std::errc() || stop != last) return false;
    number = value;
    return true;
}

void ShowPart(engine::Component* c, bool shown) {
    if (c) c->GetNode().SetActive(shown);
}

void ClickSound() {
    if (SoundManager::Ins) SoundManager::Ins->PlayButtonSFX();
}

// Climbs from the node to the root, so a node also counts as destroyed when only one of its
// ancestors is marked.
bool InDestroyedTree(const engine::Node& node) {
    for (const engine::Node* n = &node; n; n = n->Parent())
        if (n->IsDestroying()) return true;
    return false;
}

void GrantLamps(int count) {
    auto* data = DynamicDataControl::Ins;
    // Without a store the lamps are lost, and the warning is the only trace of them.
    if (!data) {
        engine::Log::Warning("No player data store: " + std::to_string(count) +
                             " lamps cannot be stored");
        return;
    }
    data->AddLamp(count);
}

}  // namespace gameplay_screen

using gameplay_screen::ClickSound;
using gameplay_screen::ShowPart;

namespace {

// The check mark hidden and any grow-in of it dropped.
void HideCheckIcon(engine::Image* checkIcon) {
    if (!checkIcon) return;
    engine::Tween::Kill(&checkIcon->GetNode());
    checkIcon->GetNode().SetActive(false);
}

// The check mark grows from nothing.
void GrowCheckIcon(engine::Image* checkIcon) {
    if (!checkIcon) return;
    engine::Node* node = &checkIcon->GetNode();
    // An earlier grow-in still running would compete with the new one for the scale, so it is
    // dropped before the scale starts from zero.
    engine::Tween::Kill(node);
    node->SetActive(true);
    node->SetLocalScale({0, 0, 1});
    engine::Tween::Scale(node, engine::Vec3{1, 1, 1}, gameplay_screen::kCheckGrow)
        .SetEase(engine::Ease::OutBack);
}

// The confetti and the last emoji burst stopped and swept away.
void ClearWinEffects(engine::UIParticleEffect* winEffect,
                     engine::UIParticleEffect* curEmojiEffect) {
    for (engine::UIParticleEffect* effect : {winEffect, curEmojiEffect}) {
        if (!effect) continue;
        effect->Stop();
        effect->Clear();
    }
}

// Plays the confetti and one emoji burst drawn from the world's random numbers; returns it.
engine::UIParticleEffect* PlayWinEffects(engine::World& world, engine::UIParticleEffect* winEffect,
                                         const std::vector<engine::UIParticleEffect*>& emojis) {
    if (winEffect) winEffect->Play();
    // With no bursts to choose from, no random number is drawn. The caller stores the null, which
    // ClearWinEffects skips.
    if (emojis.empty()) return nullptr;
    engine::UIParticleEffect* emoji =
        emojis[static_cast<size_t>(world.GetRandom().Range(0, static_cast<int>(emojis.size())))];
    if (emoji) emoji->Play();
    return emoji;
}

}  // namespace

BaseLevelControl* BaseGameplayScreen::ShownLevel() {
    return GameplayControl::Ins ? GameplayControl::Ins->LiveLevel() : nullptr;
}

void BaseGameplayScreen::OnFirstActive() {
    using Self = BaseGameplayScreen;
    CallOnTap<Self>(SettingButton, this, [](Self& s) { s.OnSettingButtonClick(); });
    CallOnTap<Self>(HintButton, this, [](Self& s) { s.OnHintButtonClick(); });
    CallOnTap<Self>(NextButton, this, [](Self& s) { s.OnNextButtonClick(); });
    CallOnTap<Self>(WinLevelButton, this, [](Self& s) { s.OnWinLevelButtonClick(); });
    CallOnTap<Self>(PreLevelButton, this, [](Self& s) { s.OnPreLevelButtonClick(); });
    CallOnTap<Self>(ReplayLevelButton, this, [](Self& s) { s.OnReplayLevelButtonClick(); });
    CallOnTap<Self>(GoLevelButton, this, [](Self& s) { s.Golv100(); });
    // The win notice is subscribed to only here, so a controller that appears later would go
    // unheard by this screen.
    if (GameplayControl::Ins) {
        GameplayControl::Ins->Win.Subscribe(this, [](Self& screen) { screen.OnWin(); });
    } else {
        engine::Log::Warning(std::string(Name()) + ": no gameplay controller to hear wins from");
    }
}

void BaseGameplayScreen::OnHidden() {
    // Destroyed with the whole tree: nothing to tidy, and the tree must not be rearranged.
    if (gameplay_screen::InDestroyedTree(GetNode())) return;
    // Ending the celebration frees the guard and outdates its pending callbacks, so a hidden
    // screen does not move on to AfterInterstitial.
    DropCelebration();
    StopDemonstration();
}

void BaseGameplayScreen::Init(const engine::Args& initParams) {
    DropCelebration();
    HideCheckIcon(CheckIcon);
    ShowPart(HintButton, true);
    ShowPart(NextButton, false);

    GameplayControl* gameplay = GameplayControl::Ins;
    if (!gameplay) {
        engine::Log::Error(std::string(Name()) + ": no gameplay controller; no level to show");
        return;
    }
    // The controller is shared between gameplay screens, so it is pointed at this screen's parent
    // before a level is created.
    gameplay->levelParent = LevelParent;
    StopDemonstration();

    int level = 1;
    if (initParams[0].Is<int>() || initParams[0].Is<float>()) {
        level = initParams.IntAt(0);
    } else {
        engine::Log::Warning(std::string(Name()) + ": opened without a level number; level 1");
    }
    // If level 500 cannot be opened, level 1 is tried instead. A failed level 1 is not tried
    // again, since the second call would ask for the same thing.
    if (!gameplay->CreateLevel(level, traits_.gameplayType) && level != 1) {
        engine::Log::Warning(std::string(Name()) + ": level " + std::to_string(level) +
                             " cannot be opened; level 1 instead");
        gameplay->CreateLevel(1, traits_.gameplayType);
    }
    UpdateLevelUI();
    ClearWinEffects(WinEffect, curEmojiEffect);
    ApplyTutorialRule();
}

void BaseGameplayScreen::UpdateLevelUI() {
    GameplayControl* gameplay = GameplayControl::Ins;
    if (!gameplay) return;
    BaseLevelControl* level = gameplay->LiveLevel();
    if (LevelText) LevelText->SetText("LEVEL " + std::to_string(gameplay->curLevelIndex));
    // With no live level the comment is emptied, so the text of an earlier level does not stay on
    // screen.
    if (LevelCommentText) LevelCommentText->SetText(level ? level->levelComment : "");
}

// Brings the screen in line with whatever level the controller now holds. Unlike Init, it creates
// no level itself.
void BaseGameplayScreen::ResetScreen() {
    GameplayControl* gameplay = GameplayControl::Ins;
    BaseLevelControl* level = gameplay ? gameplay->LiveLevel() : nullptr;
    // A level change that failed leaves a won level shown, and its check mark with it.
    if (!(level && gameplay->IsWin)) HideCheckIcon(CheckIcon);
    ShowPart(HintButton, true);
    ShowPart(NextButton, false);
    UpdateLevelUI();
    ClearWinEffects(WinEffect, curEmojiEffect);
    StopDemonstration();
    ApplyTutorialRule();
}

void BaseGameplayScreen::DropCelebration() {
    if (!celebrating_) return;
    engine::Log::Info(std::string(Name()) + ": the win celebration ends before " +
                      traits_.afterWin);
    celebrating_ = false;
    // CancelDelay stops only the waiting delay, not an interstitial completion already handed to
    // AdManager. Raising the number covers that case: if the win was number 3, the counter is now
    // 4, and the completion holding 3 returns without acting.
    ++celebration_;
    GetWorld().CancelDelay(showNext_);
    showNext_ = {};
    *traits_.animGuard = false;
}

// The common path for level changes. The celebration and demonstration end first, while the old
// level is still in place, and the screen is refreshed afterwards whether or not the change
// succeeded.
void BaseGameplayScreen::ChangeLevel(const std::function<void(GameplayControl&)>& change) {
    GameplayControl* gameplay = GameplayControl::Ins;
    if (!gameplay) return;
    DropCelebration();
    StopDemonstration();
    change(*gameplay);
    ResetScreen();
}

// --- buttons ----------------------------------------------------------------------------------

void BaseGameplayScreen::OnSettingButtonClick() {
    if (*traits_.animGuard) return;
    ClickSound();
    if (CanvasManager::Ins)
        CanvasManager::Ins->OpenUI(UIConfig::SettingPopup, {traits_.settingsCaller}, 99);
}

void BaseGameplayScreen::OnHintButtonClick() {
    if (*traits_.animGuard) return;
    ClickSound();
    BaseLevelControl* level = ShownLevel();
    // The order matters: the free hint is tried first, and the video is offered only when
    // TakeFreeHint returns false.
    if (!level || TakeFreeHint(*level) || !AdManager::Ins) return;
    // The answer comes after the video, when the screen or the level may be gone, so both are held
    // as Refs and looked up again.
    auto watchedFor = [self = engine::Ref<BaseGameplayScreen>(this),
                       asked = engine::Ref<BaseLevelControl>(level)](bool watched) {
        if (!watched) return;
        // The hint belongs to the level it was asked for.
        BaseGameplayScreen* screen = self.Get();
        BaseLevelControl* hinted = asked.Get();
        if (!screen || !hinted || ShownLevel() != hinted) return;
        screen->GiveHint(*hinted);
    };
    AdManager::Ins->ShowRewardedVideo(traits_.hintVideo, std::move(watchedFor));
}

void BaseGameplayScreen::OnNextButtonClick() {
    if (*traits_.animGuard) return;
    ClickSound();
    StopDemonstration();
    NextLevel();
}

void BaseGameplayScreen::NextLevel() {
    ChangeLevel([](GameplayControl& g) { g.NextLevel(); });
}

// --- the win ----------------------------------------------------------------------------------

void BaseGameplayScreen::OnWin() {
    engine::Log::Info(traits_.winLog);
    // Both gameplay screens hear the same notice; only the screen being played celebrates.
    if (GetNode().ActiveInTree()) SetWinForNormalMode();
}

void BaseGameplayScreen::SetWinForNormalMode() {
    *traits_.animGuard = true;
    // The guard is already set at this point, so taps on the guarded buttons are ignored until the
    // celebration ends or is dropped.
    StopDemonstration();
    ShowPart(HintButton, false);
    GrowCheckIcon(CheckIcon);
    curEmojiEffect = PlayWinEffects(GetWorld(), WinEffect, EmojiEffect);
    // A second win during a celebration replaces the first: the old delay is cancelled, and the
    // new number below makes an older callback return early.
    GetWorld().CancelDelay(showNext_);
    celebrating_ = true;
    const int id = ++celebration_;
    showNext_ = GetWorld().Delay(
        gameplay_screen::kCelebration,
        [self = engine::Ref<BaseGameplayScreen>(this), id] {
            BaseGameplayScreen* screen = self.Get();
            if (!screen || screen->celebration_ != id) return;
            // The delay has fired, so its handle is emptied and a later CancelDelay does not refer
            // to a finished one.
            screen->showNext_ = {};
            screen->WaitShowNext();
        },
        &GetNode());
}

void BaseGameplayScreen::WaitShowNext() {
    // The number is captured before the ad, and celebrating_ stays true while it shows, so
    // DropCelebration can still end the celebration during that time.
    const int id = celebration_;
    // The flag is a static of the screen's class: it is there to free even once the screen is
    // gone.
    bool* guard = traits_.animGuard;
    std::function<void()> done = [self = engine::Ref<BaseGameplayScreen>(this), id, guard] {
        BaseGameplayScreen* screen = self.Get();
        if (!screen) {
            *guard = false;
            return;
        }
        // A celebration dropped meanwhile has already given the guard back.
        if (screen->celebration_ != id) return;
        // Cleared before AfterInterstitial: if that step changes the level, DropCelebration finds
        // nothing to drop and does not report a celebration cut short.
        screen->celebrating_ = false;
        *guard = false;
        screen->AfterInterstitial();
    };
    if (AdManager::Ins) {
        AdManager::Ins->ShowFull("level_end", std::move(done));
    } else {
        // Without an ad manager the completion runs at once, so the guard is freed and the game
        // goes on.
        done();
    }
}

// --- developer controls -----------------------------------------------------------------------

void BaseGameplayScreen::OnWinLevelButtonClick() {
    if (GameplayControl::Ins) GameplayControl::Ins->CheatWin();
}

// This control does not look at the guard, so it also works during a celebration, which
// ChangeLevel then drops.
void BaseGameplayScreen::OnPreLevelButtonClick() {
    engine::Log::Info("Next button click");
    ChangeLevel([](GameplayControl& g) { g.PreLevel(); });
}

void BaseGameplayScreen::OnReplayLevelButtonClick() {
    engine::Log::Info("Next button click");
    ChangeLevel([](GameplayControl& g) { g.ReplayLevel(); });
}

// Goes to the level typed into LevelInput; text that is not a whole number changes nothing. The
// range is not checked here, so "0" or "-3" is passed on to GoToLevel.
void BaseGameplayScreen::Golv100() {
    int number = 0;
    if (!LevelInput || !gameplay_screen::ParseLevelNumber(LevelInput->GetText(), number)) return;
    ChangeLevel([number](GameplayControl& g) { g.GoToLevel(number); });
}
