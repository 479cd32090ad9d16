/*
 * Gives the endless screen its own behaviour on top of BaseGameplayScreen: the tutorial hand, the
 * lamp counter, the level kind's picture and name, and the next-level popup after a win. OnCreated
 * records where the hand sits before a tutorial can move it, and StopDemonstration brings it back
 * there from that record. Later code reaches the hand through Hand(), which gives null once it has
 * been destroyed. The running level and its number come from GameplayControl, and the static Ins
 * lets the next-level popup hand control back to this screen.
 */
#include "ui/GameplayUIControl.h"

#include "data/DynamicDataControl.h"
#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"
#include "gameplay/BaseLevelControl.h"
#include "gameplay/GameplayControl.h"
#include "gameplay/GameplayNotices.h"
#include "gameplay/UserControl.h"
#include "services/AdManager.h"
#include "ui/CanvasManager.h"
#include "ui/UIConfig.h"

GameplayUIControl* GameplayUIControl::Ins = nullptr;

using gameplay_screen::ShowPart;

void GameplayUIControl::OnCreated() {
    Ins = this;
    if (TutorialHand) {
        // The raw pointer cannot tell when the hand is destroyed; this reference can, and Hand()
        // compares the two.
        handAlive_ = TutorialHand;
        engine::Node* hand = TutorialHand->HandNode();
        handHome_ = hand->Parent();
        handHomeIndex_ = hand->SiblingIndex();
        handScale_ = hand->LocalScale();
    }
}

void GameplayUIControl::OnDestroyed() {
    // A newer screen may already have put itself in Ins; its entry must survive this one's end.
    if (Ins == this) Ins = nullptr;
}

void GameplayUIControl::OnFirstActive() {
    BaseGameplayScreen::OnFirstActive();
    CallOnTap<GameplayUIControl>(RewardButton, this,
                                 [](GameplayUIControl& s) { s.OnRewardButtonClick(); });
    // A level's next stage may have a hint of its own.
    GetWorld().Service<GameplayNotices>().StageStarted.Subscribe(this, [](GameplayUIControl& s) {
        // Giving a hint hides the button, so without this a later stage would offer none.
        if (s.HintButton) s.HintButton->GetNode().SetActive(true);
    });
    if (TutorialControl* hand = Hand(); hand && UserControl::Ins) {
        // The hand steps aside while a finger is on the level.
        UserControl::Ins->PauseTutorial.Subscribe(hand,
                                                  [](TutorialControl& h) { h.PauseTutorial(); });
        UserControl::Ins->ResumeTutorial.Subscribe(hand,
                                                   [](TutorialControl& h) { h.ResumeTutorial(); });
    }
}

TutorialControl* GameplayUIControl::Hand() {
    // Clearing the pointer makes the warning appear once; later calls return null quietly, as they
    // do when the template has no hand.
    if (TutorialHand && !handAlive_) {
        engine::Log::Warning("GameplayUIControl: the tutorial hand is gone; going on without it");
        TutorialHand = nullptr;
    }
    return TutorialHand;
}

void GameplayUIControl::Init(const engine::Args& initParams) {
    // Also sets the number from which PlusLampEffect counts: with 40 lamps stored here, a first
    // reward of 20 runs the counter from 40 to 60.
    if (lampFrame) lampFrame->UpdateLamp();
    BaseGameplayScreen::Init(initParams);
}

void GameplayUIControl::UpdateLevelUI() {
    BaseGameplayScreen::UpdateLevelUI();
    GameplayControl* gameplay = GameplayControl::Ins;
    if (!gameplay) return;
    // The kind's value is the index into GameTypeSprites, so the names must stand in the order of
    // the kinds. With three names, kinds 0 to 2 have a picture; kind 3 logs a warning and leaves
    // the previous picture up, while the text still changes.
    const auto kind = static_cast<size_t>(gameplay->curLevelType);
    if (GameTypeIcon) {
        if (kind < GameTypeSprites.size()) {
            GameTypeIcon->SetSprite(GameTypeSprites[kind]);
        } else {
            engine::Log::Warning("GameplayUIControl: no picture for the level kind " +
                                 LevelTypeName(gameplay->curLevelType));
        }
    }
    if (GameTypeText) GameTypeText->SetText(LevelTypeName(gameplay->curLevelType));
}

void GameplayUIControl::StopDemonstration() {
    TutorialControl* hand = Hand();
    if (!hand) return;
    if (hand->IsTutorialOn) hand->StopTutorial();
    engine::Node* node = hand->HandNode();
    node->SetActive(false);
    engine::Node* home = handHome_.Get();
    // The recorded parent may be gone; the screen's own node still keeps the hand out of the
    // level.
    if (!home) home = &GetNode();
    // Whatever moved it into the old level, it must not go down with that level; and it goes
    // back where the template put it, so that it draws above the level again.
    if (node->Parent() != home) node->SetParent(home);
    // Must follow SetParent, since the index counts among the children of the current parent. It
    // is -1 when no hand was there at creation.
    if (handHomeIndex_ >= 0) node->SetSiblingIndex(handHomeIndex_);
    node->SetLocalScale(handScale_);
    node->SetLocalEuler({0, 0, 0});
}

void GameplayUIControl::ApplyTutorialRule() {
    GameplayControl* gameplay = GameplayControl::Ins;
    BaseLevelControl* level = ShownLevel();
    // A level change that failed leaves the old level; once won it needs no hand.
    if (!level || gameplay->IsWin) return;
    TutorialControl* hand = Hand();
    // Wakes the hand, which StopDemonstration leaves hidden, before a tutorial plays on it.
    // Returning the pointer lets each case skip its Play call when there is no hand; the level's
    // hint is still given.
    auto showHand = [hand] {
        if (hand) hand->HandNode()->SetActive(true);
        return hand;
    };
    // The demonstrated levels show their hint at once, so the button has nothing to offer.
    auto hintAtOnce = [this, level] {
        ShowPart(HintButton, false);
        level->OnUseHint();
    };
    // Levels not listed get neither hand nor automatic hint. On level 6, for example, the hint
    // button goes, the level shows its hint, and the hand then plays the move tutorial over it.
    switch (gameplay->curLevelIndex) {
        case gameplay_screen::kScanTutorialLevel:
            hintAtOnce();
            if (showHand()) hand->PlayScanTutorial(level);
            break;
        case gameplay_screen::kEraseTutorialLevel:
            hintAtOnce();
            if (showHand()) hand->PlayEraseTutorial(level);
            break;
        // The one case that gives no hint by itself: the hand points at the button, and the
        // player's tap ends in TakeFreeHint.
        case TutorialControl::kHintLevel:
            if (showHand()) hand->PlayHintTutorial(HintButton ? &HintButton->GetNode() : nullptr);
            break;
        case gameplay_screen::kMoveTutorialLevel:
            hintAtOnce();
            if (showHand()) hand->PlayMoveTutorial(level);
            break;
        case gameplay_screen::kDrawTutorialLevel:
            hintAtOnce();
            if (showHand()) hand->PlayDrawTutorial(level);
            break;
        default:
            break;
    }
}

// --- buttons ----------------------------------------------------------------------------------

bool GameplayUIControl::TakeFreeHint(BaseLevelControl& level) {
    // False means nothing was given here, and the hint is left to the ordinary path.
    if (GameplayControl::Ins->curLevelIndex != TutorialControl::kHintLevel) return false;
    // Its job is done.
    StopDemonstration();
    // Hidden as after any other hint; the next StageStarted shows it again.
    ShowPart(HintButton, false);
    level.OnUseHint();
    return true;
}

void GameplayUIControl::GiveHint(BaseLevelControl& level) {
    level.OnUseHint();
    ShowPart(HintButton, false);
}

void GameplayUIControl::OnRewardButtonClick() {
    if (!AdManager::Ins) {
        engine::Log::Info("GameplayUIControl: no ad manager, no reward video");
        return;
    }
    // The video can outlast the screen, so the callback holds a reference it can test. The lamps
    // are granted either way; only the flying effect needs the screen.
    auto watchedFor = [self = engine::Ref<GameplayUIControl>(this)](bool watched) {
        if (!watched) return;
        // Must come before PlusLampEffect, which reads the stored count as the number to count up
        // to.
        gameplay_screen::GrantLamps(kRewardLamps);
        GameplayUIControl* screen = self.Get();
        if (screen && screen->lampFrame) screen->lampFrame->PlusLampEffect(screen->iconLamp);
    };
    AdManager::Ins->ShowRewardedVideo("use_reward", std::move(watchedFor));
}

void GameplayUIControl::NextLevel() {
    ChangeLevel([this](GameplayControl& g) {
        g.NextLevel();
        // The next-level popup feeds countPlay to its IQ meter, so the count starts again with the
        // new level.
        if (DynamicDataControl::Ins) DynamicDataControl::Ins->countPlay = 0;
        if (lampFrame) lampFrame->UpdateLamp();
    });
}

// --- the win ----------------------------------------------------------------------------------

void GameplayUIControl::AfterInterstitial() {
    // The player can leave the screen before this step comes; the popup must not open over
    // whatever is shown then.
    if (!GetNode().ActiveInTree()) {
        engine::Log::Info("GameplayUIControl: left before the next-level popup");
        return;
    }
    if (CanvasManager::Ins) CanvasManager::Ins->OpenUI(UIConfig::NextPopup, {1}, 99);
}
