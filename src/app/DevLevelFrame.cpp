#include "app/DevLevelFrame.h"

#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "engine/scene/World.h"
#include "engine/tween/Tween.h"
#include "gameplay/GameplayControl.h"

DevLevelFrame* FindLevelFrame(engine::World& world) {
    for (const auto& root : world.Roots())
        if (auto* frame = root->GetComponentInChildren<DevLevelFrame>(true)) return frame;
    return nullptr;
}

bool LoadLevelFrame(engine::World& world, int level, GameplayType mode) {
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
    if (HintButton)
        HintButton->onClick += [] {
            if (GameplayControl::Ins) GameplayControl::Ins->ShowHint();
        };
    auto navigate = [this](void (GameplayControl::*move)()) {
        return [this, move] {
            if (!GameplayControl::Ins) return;
            (GameplayControl::Ins->*move)();
            Refresh();
        };
    };
    if (PrevButton) PrevButton->onClick += navigate(&GameplayControl::PreLevel);
    if (ReplayButton) ReplayButton->onClick += navigate(&GameplayControl::ReplayLevel);
    if (NextButton) NextButton->onClick += navigate(&GameplayControl::NextLevel);
    if (!gameplay->CreateLevel(startLevel, startMode))
        engine::Log::Error("DevLevelFrame: level " + std::to_string(startLevel) +
                           " cannot be opened");
    Refresh();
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
    if (!CheckIcon) return;
    CheckIcon->SetActive(true);
    CheckIcon->SetLocalScale({0, 0, 1});
    engine::Tween::Scale(CheckIcon, 1.0f, 0.6f).SetEase(engine::Ease::OutBack);
}
