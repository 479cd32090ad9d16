#include "app/DevLevelFrame.h"

#include <functional>

#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "engine/scene/World.h"
#include "engine/tween/Tween.h"
#include "gameplay/GameplayControl.h"
#include "gameplay/UserControl.h"

DevLevelFrame* FindLevelFrame(engine::World& world) {
    for (const auto& root : world.Roots())
        if (auto* frame = root->GetComponentInChildren<DevLevelFrame>(true)) return frame;
    return nullptr;
}

bool LoadLevelFrame(engine::World& world, int level, GameplayType mode, bool tutorial) {
    constexpr const char* kScene = "Scenes/LevelFrame";
    auto scene = world.GetResources().LoadTemplate(kScene);
    if (!scene) {
        engine::Log::Error(std::string("The scene ") + kScene +
                           " cannot load; is the asset folder right? (" +
                           world.GetResources().Root().string() + ")");
        return false;
    }
    world.LoadScene(*scene);
    DevLevelFrame* frame = FindLevelFrame(world);
    if (!frame) {
        engine::Log::Error(std::string("The scene ") + kScene + " has no DevLevelFrame");
        return false;
    }
    frame->startLevel = level;
    frame->startMode = mode;
    frame->startTutorial = tutorial;
    return true;
}

void DevLevelFrame::OnFirstActive() {
    auto* gameplay = GameplayControl::Ins;
    if (!gameplay) {
        engine::Log::Error("DevLevelFrame: no GameplayControl in the scene");
        return;
    }
    gameplay->levelParent = LevelParent;
    gameplay->Win += [self = engine::Ref<DevLevelFrame>(this)] {
        if (self) self->OnWin();
    };
    if (HintButton) HintButton->onClick += [this] { OnHintButtonClick(); };
    if (TutorialHand && UserControl::Ins) {
        // The hand steps aside while a finger is on the level.
        UserControl::Ins->PauseTutorial += [hand = engine::Ref<TutorialControl>(TutorialHand)] {
            if (hand) hand->PauseTutorial();
        };
        UserControl::Ins->ResumeTutorial += [hand = engine::Ref<TutorialControl>(TutorialHand)] {
            if (hand) hand->ResumeTutorial();
        };
    }
    if (startTutorial && startMode != GameplayType::Endless) {
        engine::Log::Warning("DevLevelFrame: the tutorial hand plays in the endless mode only");
        startTutorial = false;
    }
    // A plain callable rather than a member pointer: calls through member pointers trip the
    // undefined-behaviour sanitizer's alignment check with this compiler.
    auto navigate = [this](std::function<void(GameplayControl&)> move) {
        return [this, move = std::move(move)] {
            if (!GameplayControl::Ins) return;
            PutHandAway();
            move(*GameplayControl::Ins);
            Refresh();
            StartTutorial();
        };
    };
    if (PrevButton) PrevButton->onClick += navigate([](GameplayControl& g) { g.PreLevel(); });
    if (ReplayButton)
        ReplayButton->onClick += navigate([](GameplayControl& g) { g.ReplayLevel(); });
    if (NextButton) NextButton->onClick += navigate([](GameplayControl& g) { g.NextLevel(); });
    if (!gameplay->CreateLevel(startLevel, startMode))
        engine::Log::Error("DevLevelFrame: level " + std::to_string(startLevel) +
                           " cannot be opened");
    Refresh();
    StartTutorial();
}

void DevLevelFrame::OnHintButtonClick() {
    auto* gameplay = GameplayControl::Ins;
    if (!gameplay) return;
    // On the hint level the hand pointed at this very button: its job is done.
    if (TutorialHand && TutorialHand->IsTutorialOn &&
        gameplay->curLevelIndex == TutorialControl::kHintLevel) {
        TutorialHand->StopTutorial();
        TutorialHand->HandNode()->SetActive(false);
    }
    gameplay->ShowHint();
}

void DevLevelFrame::PutHandAway() {
    if (!TutorialHand) return;
    if (TutorialHand->IsTutorialOn) TutorialHand->StopTutorial();
    engine::Node* node = TutorialHand->HandNode();
    node->SetActive(false);
    // Whatever moved it into the old level, it must not go down with that level.
    if (node->Parent() != &GetNode()) node->SetParentKeepingWorld(&GetNode());
}

void DevLevelFrame::StartTutorial() {
    if (!startTutorial || !TutorialHand) return;
    auto* gameplay = GameplayControl::Ins;
    BaseLevelControl* level = gameplay ? gameplay->curLevel : nullptr;
    if (!level) return;
    TutorialHand->HandNode()->SetActive(true);
    // The levels that carry the hand in the game get the same demonstration here; any other
    // gets the one of its kind.
    switch (gameplay->curLevelIndex) {
        case 1:
            return TutorialHand->PlayScanTutorial(level);
        case 2:
            return TutorialHand->PlayEraseTutorial(level);
        case TutorialControl::kHintLevel:
            if (HintButton) return TutorialHand->PlayHintTutorial(&HintButton->GetNode());
            return TutorialHand->PlayHintTutorial(nullptr);
        case 6:
            return TutorialHand->PlayMoveTutorial(level);
        case 15:
            return TutorialHand->PlayDrawTutorial(level);
        default:
            break;
    }
    switch (level->levelType) {
        case LevelType::Erase:
            return TutorialHand->PlayEraseTutorial(level);
        case LevelType::Draw:
            return TutorialHand->PlayDrawTutorial(level);
        case LevelType::Scan:
            return TutorialHand->PlayScanTutorial(level);
        case LevelType::Move:
            return TutorialHand->PlayMoveTutorial(level);
        case LevelType::FindItem:
            engine::Log::Warning("DevLevelFrame: a find-item level has no hand demonstration");
            TutorialHand->HandNode()->SetActive(false);
            return;
    }
}

void DevLevelFrame::Refresh() {
    auto* gameplay = GameplayControl::Ins;
    if (CheckIcon) {
        engine::Tween::Kill(CheckIcon);
        CheckIcon->SetActive(false);
    }
    if (!gameplay || !gameplay->curLevel) {
        if (LevelText) LevelText->SetText("NO LEVEL");
        if (CommentText)
            CommentText->SetText("Level " + std::to_string(startLevel) + " is missing");
        return;
    }
    if (LevelText)
        LevelText->SetText("LEVEL " + std::to_string(gameplay->curLevelIndex) + " · " +
                           LevelTypeName(gameplay->curLevelType));
    if (CommentText) CommentText->SetText(gameplay->curLevel->levelComment);
}

void DevLevelFrame::OnWin() {
    if (GameplayControl::Ins)
        engine::Log::Info("Level " + std::to_string(GameplayControl::Ins->curLevelIndex) +
                          " solved");
    if (TutorialHand && TutorialHand->IsTutorialOn) {
        TutorialHand->StopTutorial();
        TutorialHand->HandNode()->SetActive(false);
    }
    if (!CheckIcon) return;
    CheckIcon->SetActive(true);
    CheckIcon->SetLocalScale({0, 0, 1});
    engine::Tween::Scale(CheckIcon, 1.0f, 0.6f).SetEase(engine::Ease::OutBack);
}
