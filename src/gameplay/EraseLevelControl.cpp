#include "gameplay/EraseLevelControl.h"

#include "engine/physics/Collider2D.h"
#include "engine/render/Graphic.h"
#include "engine/scene/Node.h"
#include "gameplay/BaseLevelCompleteAnim.h"
#include "gameplay/UserControl.h"

void EraseLevelControl::OnLevelStart() {
    SetShown(Hint, false);
    ShowRiddle(Base, HideBase, Win);  // Win lies beneath Base: erasing uncovers it
}

void EraseLevelControl::OnUseHint() {
    SetShown(Hint, true);
}

void EraseLevelControl::CheckWin(const engine::Args& par, CheckCallback AfterCheck) {
    const int passed = par.IntAt(0);
    const bool solved = passed >= static_cast<int>(Point.size());
    if (!solved) {
        // The input controller switched off the checkpoints it counted; the next stroke must
        // pass all of them again.
        for (auto* point : Point)
            if (point) point->SetEnabled(true);
        // ... and the picture shows only what was taken.
        if (UserControl::Ins) UserControl::Ins->FadeBackFailedStroke();
    }
    Answer(solved, AfterCheck);
}

void EraseLevelControl::OnLevelEnd() {
    ShowSolution(Hint, Base, HideBase, Win);
    if (Win)
        if (auto* anim = Win->GetComponent<BaseLevelCompleteAnim>()) anim->OnLevelComplete();
}
