/*
 * Judges a drawn line and switches the level's pictures as play moves on. The two tests stand
 * apart: CheckWin looks only at the length passed as its first argument and never asks
 * LineEndsFit, so the end points have to be tested by a separate call.
 */
#include "gameplay/DrawLevelControl.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/scene/Node.h"

bool DrawLevelControl::Accepts(float length) const {
    // Single precision on purpose: 0.85 × 4 must accept a line of exactly 3.4.
    const float lower = minLength * 0.85f;
    return length >= lower && length <= maxLength;
}

bool DrawLevelControl::LineEndsFit(engine::Vec2 first, engine::Vec2 last) const {
    auto on = [](const engine::Collider2D* area, engine::Vec2 p) {
        return area && area->OverlapPoint(p);
    };
    // Each end needs its own area, so a line with both ends on StartArea alone does not fit.
    if (StartArea && EndArea)
        return (on(StartArea, first) && on(EndArea, last)) ||
               (on(StartArea, last) && on(EndArea, first));
    // With neither area set this stays null and every line fits.
    const engine::Collider2D* only = StartArea ? StartArea : EndArea;
    return !only || on(only, first) || on(only, last);
}

void DrawLevelControl::OnLevelStart() {
    // Written so that a NaN bound reads as an empty band too.
    if (!(minLength * 0.85f <= maxLength))
        engine::Log::Warning("DrawLevelControl: no line can win: minLength " +
                             std::to_string(minLength) + ", maxLength " +
                             std::to_string(maxLength));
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
    ShowSolution(Hint, Base, nullptr, Win);
}
