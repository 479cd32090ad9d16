/*
 * Runs an erase level whose stages share one index, curLevelStep, into parallel lists: entry s of
 * each list belongs to stage s. OnLevelStart resets the index and shows stage 0. CheckWin then
 * compares a stroke's checkpoint count with what the current stage needs: too few answers false,
 * enough swaps in the next stage without an answer, and the last stage answers true. OnLevelEnd
 * clears the pictures and hints of all stages at once.
 */
#include "gameplay/MultiEraseLevelControl.h"

#include "engine/core/Log.h"
#include "engine/input/Button.h"
#include "engine/physics/Collider2D.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"
#include "gameplay/GameplayNotices.h"
#include "gameplay/UserControl.h"

// The lists are filled separately and may differ in length, so an index outside one gives null
// instead of reading past its end.
engine::Node* MultiEraseLevelControl::At(const std::vector<engine::Node*>& nodes, int index) {
    return index >= 0 && index < static_cast<int>(nodes.size()) ? nodes[static_cast<size_t>(index)]
                                                                : nullptr;
}

// An index that matches no entry hides the whole list; OnLevelStart passes -1 to clear the ticks
// and hints.
void MultiEraseLevelControl::ShowOnly(const std::vector<engine::Node*>& nodes, int index) {
    for (size_t i = 0; i < nodes.size(); ++i) SetShown(nodes[i], static_cast<int>(i) == index);
}

void MultiEraseLevelControl::OnLevelStart() {
    curLevelStep = 0;
    // A mismatch is only logged and the level still starts, because At() gives null for the stages
    // a list lacks.
    if (TotalLevelStep < 1 || TotalLevelStep > static_cast<int>(PointParent.size())) {
        engine::Log::Warning("MultiEraseLevelControl: TotalLevelStep " +
                             std::to_string(TotalLevelStep) + " does not fit its " +
                             std::to_string(PointParent.size()) + " stages");
    } else {
        for (int s = 0; s < TotalLevelStep; ++s)
            if (!PointParent[static_cast<size_t>(s)])
                engine::Log::Warning("MultiEraseLevelControl: stage " + std::to_string(s) +
                                     " has no checkpoints; any stroke passes it");
    }
    ShowOnly(PointParent, 0);
    for (auto* point : PointMulti)
        if (point) point->SetEnabled(true);
    ShowOnly(BaseMulti, 0);
    ShowOnly(HideBaseMulti, 0);
    ShowOnly(SmallTick, -1);
    SetShown(Win, false);
    ShowOnly(HintMulti, -1);
    ShowOnly(PassBox, 0);
}

void MultiEraseLevelControl::OnUseHint() {
    SetShown(At(HintMulti, curLevelStep), true);
}

void MultiEraseLevelControl::CheckWin(const engine::Args& par, CheckCallback AfterCheck) {
    const int passed = par.IntAt(0);
    engine::Node* stagePoints = At(PointParent, curLevelStep);
    // Direct children of the stage's parent are the checkpoints to pass: with 4 children a count
    // of 3 fails and 4 goes on. A null parent needs 0.
    const int needed = stagePoints ? static_cast<int>(stagePoints->ChildCount()) : 0;
    if (passed < needed) {
        // Only the shown stage's checkpoints were counted and switched off.
        for (auto* point : PointMulti)
            if (point && point->GetNode().ActiveInTree()) point->SetEnabled(true);
        // The stroke's rubbing fades back; the stages won before stay rubbed out.
        if (UserControl::Ins) UserControl::Ins->FadeBackFailedStroke();
        Answer(false, AfterCheck);
        return;
    }
    const int s = curLevelStep;
    // Advanced before StageStarted is raised, so a listener that reads CurLevelStep() gets the new
    // stage. With TotalLevelStep 3, s = 0 and s = 1 swap stages and s = 2 falls through to the
    // answer.
    curLevelStep = s + 1;
    if (s + 1 < TotalLevelStep) {
        SetShown(At(SmallTick, s), true);
        SetShown(At(PointParent, s), false);
        SetShown(At(BaseMulti, s), false);
        SetShown(At(HideBaseMulti, s), false);
        SetShown(At(HintMulti, s), false);
        SetShown(At(PassBox, s), false);
        SetShown(At(PointParent, s + 1), true);
        SetShown(At(BaseMulti, s + 1), true);
        SetShown(At(HideBaseMulti, s + 1), true);
        SetShown(At(PassBox, s + 1), true);
        // The new stage can have its own hint.
        GetWorld().Service<GameplayNotices>().StageStarted.Raise();
        return;  // a stage is no answer
    }
    Answer(true, AfterCheck);
}

void MultiEraseLevelControl::OnLevelEnd() {
    SetShown(Win, true);
    for (auto* node : HideBaseMulti) SetShown(node, false);
    for (auto* node : BaseMulti) SetShown(node, false);
    for (auto* node : HintMulti) SetShown(node, false);
}
