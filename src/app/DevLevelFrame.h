#pragma once
// A bare frame around one level, for playing levels without the menus (`lamplit --level N`):
// the level's number, kind and riddle above it, a hint, replay and next buttons below, and a
// check mark when it is won. With the tutorial on, the pointing hand demonstrates each level as
// the first levels of the game do. Developer aid; the game's own screens do the same job for
// players.

#include <vector>

#include "engine/input/Button.h"
#include "engine/render/Graphic.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"
#include "gameplay/LevelType.h"
#include "gameplay/TutorialControl.h"

class DevLevelFrame : public engine::Component {
  public:
    // Set before the first frame by the start-up code.
    int startLevel = 1;
    GameplayType startMode = GameplayType::Endless;
    // Show the tutorial hand's demonstration on every level opened (endless mode only).
    bool startTutorial = false;
    // When set, the previous and next buttons walk these levels instead of every level.
    std::vector<int> levelList;

    engine::Node* LevelParent = nullptr;
    engine::Text* LevelText = nullptr;
    engine::Text* CommentText = nullptr;
    engine::Button* HintButton = nullptr;
    engine::Button* PrevButton = nullptr;
    engine::Button* ReplayButton = nullptr;
    engine::Button* NextButton = nullptr;
    engine::Node* CheckIcon = nullptr;
    TutorialControl* TutorialHand = nullptr;

    static void Describe(engine::FieldList<DevLevelFrame>& f) {
        f.Field("LevelParent", &DevLevelFrame::LevelParent);
        f.Field("LevelText", &DevLevelFrame::LevelText);
        f.Field("CommentText", &DevLevelFrame::CommentText);
        f.Field("HintButton", &DevLevelFrame::HintButton);
        f.Field("PrevButton", &DevLevelFrame::PrevButton);
        f.Field("ReplayButton", &DevLevelFrame::ReplayButton);
        f.Field("NextButton", &DevLevelFrame::NextButton);
        f.Field("CheckIcon", &DevLevelFrame::CheckIcon);
        f.Field("TutorialHand", &DevLevelFrame::TutorialHand);
    }

  protected:
    void OnFirstActive() override;

  private:
    // TutorialHand while it lives: its node may go with a level or a scene change.
    TutorialControl* Hand();
    void Refresh();
    void OnWin();
    void OnHintButtonClick();
    // Before a level change: the hand stops and goes back under the frame.
    void PutHandAway();
    // After a level change: the demonstration this level gets in the game, or the one of its kind.
    void StartTutorial();
    // The list's level `step` places from the one shown (clamped to the list's ends).
    void WalkList(int step);

    size_t listIndex_ = 0;

    engine::Ref<TutorialControl> handAlive_;
};

// The frame of a loaded scene, or null.
DevLevelFrame* FindLevelFrame(engine::World& world);

// Loads the frame's scene ("Scenes/LevelFrame") into `world` and asks it for level `level` of
// `mode`, which opens at the first frame, with the tutorial hand if `tutorial`. False, after a
// log line, when the scene does not load or holds no frame.
bool LoadLevelFrame(engine::World& world, int level, GameplayType mode = GameplayType::Endless,
                    bool tutorial = false);
// The same for a list of levels played one after the other, starting with the first.
bool LoadLevelFrame(engine::World& world, const std::vector<int>& levels, GameplayType mode,
                    bool tutorial);
