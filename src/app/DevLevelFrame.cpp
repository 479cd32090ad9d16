/*
 * Plays single levels in a bare scene, outside the menus. LoadLevelFrame loads that scene, copies
 * the level totals and order lists from the start scene, and writes the requested level, mode and
 * tutorial flag onto the DevLevelFrame it finds. OnFirstActive reads those values later, so they
 * must be in place before the first frame; it wires the buttons and opens the level. From then on
 * a press on previous, replay or next puts the hand away, changes the level, redraws the texts and
 * starts the demonstration again. The shown level, its number and its won state live in
 * GameplayControl::Ins, which is tested for null before use.
 */
#include "app/DevLevelFrame.h"

#include <algorithm>
#include <functional>

#include "data/DynamicDataControl.h"
#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "engine/scene/World.h"
#include "engine/tween/Tween.h"
#include "gameplay/GameplayControl.h"
#include "gameplay/UserControl.h"

// Roots are searched in order and the first frame found wins, so a second one in the same world
// would be ignored.
DevLevelFrame* FindLevelFrame(engine::World& world) {
    for (const auto& root : world.Roots())
        if (auto* frame = root->GetComponentInChildren<DevLevelFrame>(true)) return frame;
    return nullptr;
}

namespace {

// The first component of `type` in a template's tree, or null.
const engine::Template::ComponentData* FindComponentData(const engine::Template::NodeData& node,
                                                         const std::string& type) {
    // A node's own components are tested before its children, so the search is depth first and a
    // match on a parent hides any below it. Components without a type are skipped.
    for (const auto& c : node.components)
        if (c.type && c.type->name == type) return &c;
    for (const auto& child : node.children)
        if (const auto* found = FindComponentData(child, type)) return found;
    return nullptr;
}

// Leaves `to` as it is when the component is missing or has no such field, so the value the
// frame's own scene gave it stays as the fallback.
template <typename T>
void CopyField(const engine::Template::ComponentData* from, const char* key, T& to) {
    if (!from) return;
    const auto it = from->fields.find(key);
    if (it != from->fields.end()) to = it->template get<T>();
}

// The frame plays the game's own levels: the level totals and both order lists come from the
// start scene, so that a level added there is the frame's too.
void TakeLevelTotalsFromStartScene(engine::World& world) {
    constexpr const char* kStart = "Scenes/Start";
    // Only the template's data is read here; the start scene is never put into the world, so none
    // of its nodes run.
    auto start = world.GetResources().LoadTemplate(kStart);
    if (!start) {
        engine::Log::Warning(std::string("DevLevelFrame: ") + kStart +
                             " does not load; the frame keeps its own level totals");
        return;
    }
    const auto* data = FindComponentData(start->Root(), "DynamicDataControl");
    const auto* gameplay = FindComponentData(start->Root(), "GameplayControl");
    // The targets are the live singletons, so this has to run after the frame's scene is loaded.
    // Each is tested by itself: a scene without one of them still gets the other's values.
    if (DynamicDataControl::Ins) {
        CopyField(data, "totalLevelNum", DynamicDataControl::Ins->totalLevelNum);
        CopyField(data, "findItemTotalLevelNum", DynamicDataControl::Ins->findItemTotalLevelNum);
    }
    if (GameplayControl::Ins) {
        CopyField(gameplay, "SexyLevelOrder", GameplayControl::Ins->SexyLevelOrder);
        CopyField(gameplay, "NoSexyLevelOrder", GameplayControl::Ins->NoSexyLevelOrder);
    }
}

}  // namespace

bool LoadLevelFrame(engine::World& world, int level, GameplayType mode, bool tutorial) {
    constexpr const char* kScene = "Scenes/LevelFrame";
    auto scene = world.GetResources().LoadTemplate(kScene);
    if (!scene) {
        engine::Log::Error(std::string("The scene ") + kScene +
                           " cannot load; is the asset folder right? (" +
                           world.GetResources().Root().string() + ")");
        return false;
    }
    // The scene goes in first because both steps below need it: the totals are written to its live
    // components, and the frame is looked up among its nodes.
    world.LoadScene(*scene);
    TakeLevelTotalsFromStartScene(world);
    DevLevelFrame* frame = FindLevelFrame(world);
    if (!frame) {
        engine::Log::Error(std::string("The scene ") + kScene + " has no DevLevelFrame");
        return false;
    }
    // Nothing opens yet. These fields wait for OnFirstActive, which hands the level and mode to
    // CreateLevel.
    frame->startLevel = level;
    frame->startMode = mode;
    frame->startTutorial = tutorial;
    return true;
}

bool LoadLevelFrame(engine::World& world, const std::vector<int>& levels, GameplayType mode,
                    bool tutorial) {
    // Needed before front(), which is undefined on an empty vector.
    if (levels.empty()) return false;
    if (!LoadLevelFrame(world, levels.front(), mode, tutorial)) return false;
    // The lookup cannot give null here, as the call above returns true only after finding the
    // frame. The list index is still 0, which matches the first level just requested.
    FindLevelFrame(world)->levelList = levels;
    return true;
}

void DevLevelFrame::WalkList(int step) {
    auto* gameplay = GameplayControl::Ins;
    if (!gameplay || levelList.empty()) return;
    // The sum is done in int because the index is unsigned: at index 0 a step of -1 gives -1,
    // which clamps to 0 instead of wrapping to a huge number. With the list 3,7,12 `last` is 2, so
    // a step of 1 from index 2 gives 3, clamps back to 2 and opens level 12 again.
    const auto last = static_cast<int>(levelList.size()) - 1;
    listIndex_ = static_cast<size_t>(std::clamp(static_cast<int>(listIndex_) + step, 0, last));
    const int level = levelList[listIndex_];
    engine::Log::Info("DevLevelFrame: level " + std::to_string(level) + ", " +
                      std::to_string(listIndex_ + 1) + " of " + std::to_string(levelList.size()) +
                      " in the list");
    // The mode is the one now being played. The index has already moved, so after a failure the
    // next press counts from the new place.
    if (!gameplay->CreateLevel(level, gameplay->gameplayType))
        engine::Log::Error("DevLevelFrame: level " + std::to_string(level) + " cannot be opened");
}

void DevLevelFrame::OnFirstActive() {
    auto* gameplay = GameplayControl::Ins;
    if (!gameplay) {
        engine::Log::Error("DevLevelFrame: no GameplayControl in the scene");
        return;
    }
    gameplay->levelParent = LevelParent;
    // The raw pointer cannot tell that its component is gone; this reference can, and Hand()
    // compares the two.
    handAlive_ = TutorialHand;
    gameplay->Win.Subscribe(this, [](DevLevelFrame& frame) { frame.OnWin(); });
    if (HintButton)
        HintButton->onClick.Subscribe(this,
                                      [](DevLevelFrame& frame) { frame.OnHintButtonClick(); });
    if (TutorialHand && UserControl::Ins) {
        // The hand steps aside while a finger is on the level.
        UserControl::Ins->PauseTutorial.Subscribe(TutorialHand,
                                                  [](TutorialControl& h) { h.PauseTutorial(); });
        UserControl::Ins->ResumeTutorial.Subscribe(TutorialHand,
                                                   [](TutorialControl& h) { h.ResumeTutorial(); });
    }
    // Clearing the flag here is enough to keep the hand off for the whole run, since StartTutorial
    // returns at once without it.
    if (startTutorial && startMode != GameplayType::Endless) {
        engine::Log::Warning("DevLevelFrame: the tutorial hand plays in the endless mode only");
        startTutorial = false;
    }
    // A plain callable rather than a member pointer: calls through member pointers trip the
    // undefined-behaviour sanitizer's alignment check with this compiler.
    using Move = std::function<void(DevLevelFrame&, GameplayControl&)>;
    // Shared handler for the three level buttons; a button the scene leaves unset is skipped. The
    // order matters: the hand must leave the old level before `move` replaces it, and Refresh and
    // StartTutorial must come after, because they read the level that is then live.
    auto navigate = [this](engine::Button* button, Move move) {
        if (!button) return;
        button->onClick.Subscribe(this, [move = std::move(move)](DevLevelFrame& frame) {
            if (!GameplayControl::Ins) return;
            frame.PutHandAway();
            move(frame, *GameplayControl::Ins);
            frame.Refresh();
            frame.StartTutorial();
        });
    };
    // Without a list the button follows the game's own level order; with one it moves along the
    // list.
    navigate(PrevButton, [](DevLevelFrame& frame, GameplayControl& g) {
        frame.levelList.empty() ? g.PreLevel() : frame.WalkList(-1);
    });
    navigate(ReplayButton, [](DevLevelFrame&, GameplayControl& g) { g.ReplayLevel(); });
    navigate(NextButton, [](DevLevelFrame& frame, GameplayControl& g) {
        frame.levelList.empty() ? g.NextLevel() : frame.WalkList(1);
    });
    // A failure is only logged, and the buttons stay wired, so another level can still be tried.
    if (!gameplay->CreateLevel(startLevel, startMode))
        engine::Log::Error("DevLevelFrame: level " + std::to_string(startLevel) +
                           " cannot be opened");
    Refresh();
    StartTutorial();
}

// The warning appears once: the pointer is cleared with it, so later calls return null quietly.
// Callers must therefore test the result each time rather than use TutorialHand directly.
TutorialControl* DevLevelFrame::Hand() {
    if (TutorialHand && !handAlive_) {
        engine::Log::Warning("DevLevelFrame: the tutorial hand was destroyed; going on without it");
        TutorialHand = nullptr;
    }
    return TutorialHand;
}

void DevLevelFrame::OnHintButtonClick() {
    auto* gameplay = GameplayControl::Ins;
    if (!gameplay) return;
    // On the hint level the hand pointed at this very button: its job is done.
    TutorialControl* hand = Hand();
    if (hand && hand->IsTutorialOn && gameplay->curLevelIndex == TutorialControl::kHintLevel) {
        hand->StopTutorial();
        hand->HandNode()->SetActive(false);
    }
    // Runs on any level, whether or not a demonstration was stopped above.
    gameplay->ShowHint();
}

void DevLevelFrame::PutHandAway() {
    TutorialControl* hand = Hand();
    if (!hand) return;
    if (hand->IsTutorialOn) hand->StopTutorial();
    engine::Node* node = hand->HandNode();
    // The node is reached through the hand, so this works wherever a demonstration has moved it.
    node->SetActive(false);
    // Whatever moved it into the old level, it must not go down with that level.
    if (node->Parent() != &GetNode()) node->SetParentKeepingWorld(&GetNode());
}

void DevLevelFrame::StartTutorial() {
    TutorialControl* hand = Hand();
    if (!startTutorial || !hand) return;
    auto* gameplay = GameplayControl::Ins;
    BaseLevelControl* level = (GameplayControl::Ins ? GameplayControl::Ins->LiveLevel() : nullptr);
    // A level change that failed leaves the level shown; once won, it needs no demonstration.
    if (!level || gameplay->IsWin) return;
    // Switched on before a demonstration starts, because PutHandAway and OnWin leave the node
    // inactive.
    hand->HandNode()->SetActive(true);
    // The levels that carry the hand in the game get the same demonstration here; any other
    // gets the one of its kind.
    switch (gameplay->curLevelIndex) {
        case 1:
            return hand->PlayScanTutorial(level);
        case 2:
            return hand->PlayEraseTutorial(level);
        case TutorialControl::kHintLevel:
            if (HintButton) return hand->PlayHintTutorial(&HintButton->GetNode());
            return hand->PlayHintTutorial(nullptr);
        case 6:
            return hand->PlayMoveTutorial(level);
        case 15:
            return hand->PlayDrawTutorial(level);
        default:
            break;
    }
    // False means no demonstration was started, so the node switched on above is hidden again
    // instead of standing idle over the level.
    if (!hand->PlayKindTutorial(level)) {
        engine::Log::Warning("DevLevelFrame: a find-item level has no hand demonstration");
        hand->HandNode()->SetActive(false);
    }
}

void DevLevelFrame::Refresh() {
    auto* gameplay = GameplayControl::Ins;
    BaseLevelControl* level = (GameplayControl::Ins ? GameplayControl::Ins->LiveLevel() : nullptr);
    // A level change that failed leaves a won level shown, and its check mark with it.
    if (CheckIcon && !(level && gameplay->IsWin)) {
        // The pop-in from OnWin may still be running; it is ended first so that it does not go on
        // scaling a hidden icon.
        engine::Tween::Kill(CheckIcon);
        CheckIcon->SetActive(false);
    }
    // `level` is null also when there is no GameplayControl, so this return is what lets the lines
    // below use `gameplay` without a test.
    if (!level) {
        if (LevelText) LevelText->SetText("NO LEVEL");
        if (CommentText)
            CommentText->SetText("Level " + std::to_string(startLevel) + " is missing");
        return;
    }
    if (LevelText)
        LevelText->SetText("LEVEL " + std::to_string(gameplay->curLevelIndex) + " · " +
                           LevelTypeName(gameplay->curLevelType));
    if (CommentText) CommentText->SetText(level->levelComment);
}

void DevLevelFrame::OnWin() {
    if (GameplayControl::Ins)
        engine::Log::Info("Level " + std::to_string(GameplayControl::Ins->curLevelIndex) +
                          " solved");
    // A level can be won in the middle of its demonstration, so the hand is stopped and hidden
    // before the check mark appears.
    if (TutorialControl* hand = Hand(); hand && hand->IsTutorialOn) {
        hand->StopTutorial();
        hand->HandNode()->SetActive(false);
    }
    if (!CheckIcon) return;
    CheckIcon->SetActive(true);
    // Starting from zero width and height makes the icon grow from a point. OutBack carries it a
    // little past full size before it settles at 1.
    CheckIcon->SetLocalScale({0, 0, 1});
    engine::Tween::Scale(CheckIcon, 1.0f, 0.6f).SetEase(engine::Ease::OutBack);
}
