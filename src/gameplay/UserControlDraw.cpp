// Draw levels: the pen leaves a line; it counts while every point of it lies on the allowed
// area (and, where the level says so, it begins and ends in the right places).

#include "gameplay/UserControl.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/LineRenderer.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"
#include "gameplay/DrawLevelControl.h"
#include "gameplay/GameplayControl.h"

const UserControl::KindInput& UserControl::DrawInput() {
    static const KindInput kind{
        .start = [](UserControl& u) { u.tool = u.DrawPen; },
        .down =
            [](UserControl& u, engine::Vec2 p) {
                u.DrawDown(p);
                return true;
            },
        .move = [](UserControl& u, engine::Vec2 p) { u.DrawMove(p); },
        .up = [](UserControl& u, engine::Vec2) { u.DrawUp(); },
        .stroke = true,
    };
    return kind;
}

void UserControl::DrawDown(engine::Vec2 p) {
    if (DrawLine) DrawLine->points = {p, p};
    IsClear = GetWorld().Service<engine::Physics2D>().OverlapPoint(p, raycastMask) != nullptr;
}

void UserControl::DrawMove(engine::Vec2 p) {
    if (IsLastPoint(DrawLine, p)) return;
    MoveTool(p);
    StartStrokeSound(SoundEffect::Drawing);
    if (DrawLine) {
        if (DrawLine->PositionCount() > 0)
            lineLong += engine::Vec2::Distance(DrawLine->points.back(), p);
        DrawLine->AddPosition(p);
    }
    if (IsClear)
        IsClear = GetWorld().Service<engine::Physics2D>().OverlapPoint(p, raycastMask) != nullptr;
}

void UserControl::DrawUp() {
    StopStrokeSound();
    // A level that says where a line begins and ends judges a line with the wrong ends as one
    // that left the allowed area.
    if (IsClear && DrawLine && DrawLine->PositionCount() > 0) {
        auto* level = GameplayControl::Ins
                          ? dynamic_cast<DrawLevelControl*>(GameplayControl::Ins->LiveLevel())
                          : nullptr;
        if (level && !level->LineEndsFit(DrawLine->points.front(), DrawLine->points.back()))
            IsClear = false;
    }
    if (DrawLine) DrawLine->Clear();
    HideTool();
    if (IsClear && !IsWin)
        RequestCheck({lineLong});
    else
        AnswerFailure();
    lineLong = 0;
    IsClear = false;
}
