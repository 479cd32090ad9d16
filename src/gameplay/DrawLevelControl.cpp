#include "gameplay/DrawLevelControl.h"

#include "engine/scene/Node.h"

bool DrawLevelControl::Accepts(float length) const {
    // Single precision on purpose: 0.85 × 4 must accept a line of exactly 3.4.
    const float lower = minLength * 0.85f;
    return length >= lower && length <= maxLength;
}

void DrawLevelControl::OnLevelStart() {
    SetShown(Hint, false);
    SetShown(Win, false);
    SetShown(Base, true);
}

void DrawLevelControl::OnUseHint() {
    SetShown(Hint, true);
}

void DrawLevelControl::CheckWin(const engine::Args& par, CheckCallback AfterCheck) {
    Answer(Accepts(par.FloatAt(0)), AfterCheck);
}

void DrawLevelControl::OnLevelEnd() {
    SetShown(Hint, false);
    SetShown(Win, true);
    SetShown(Base, false);
}
