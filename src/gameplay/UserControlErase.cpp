// Erase levels: the eraser rubs the picture away. A stroke counts the checkpoints it meets while
// it stays on the pass area and is judged when the finger lifts; a failed one fades back.

#include "gameplay/UserControl.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Graphic.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/StrokeCamera.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"
#include "gameplay/EraseLevelControl.h"
#include "gameplay/GameplayControl.h"

namespace {
constexpr int kPassPointLayer = 6;
constexpr int kPassBoxLayer = 7;
}  // namespace

const UserControl::KindInput& UserControl::EraseInput() {
    static const KindInput kind{
        .start = [](UserControl& u) { u.StartErase(); },
        .down =
            [](UserControl& u, engine::Vec2 p) {
                u.EraseDown(p);
                return true;
            },
        .move = [](UserControl& u, engine::Vec2 p) { u.EraseMove(p); },
        .up = [](UserControl& u, engine::Vec2) { u.EraseUp(); },
        .stroke = true,
    };
    return kind;
}

void UserControl::StartErase() {
    tool = EraseEraser;
    auto* level = GameplayControl::Ins
                      ? dynamic_cast<EraseLevelControl*>(GameplayControl::Ins->curLevel)
                      : nullptr;
    if (level && level->MaskObject) {
        level->MaskObject->texture = kEraseTextureName;
        level->MaskObject->mode = engine::RawImageMode::EraseChildren;
    } else {
        engine::Log::Warning("UserControl: the erase level has no MaskObject");
    }
    // A new level starts from an untouched picture: the strokes of the level before would
    // otherwise show as holes in this one.
    ClearErasePicture();
}

void UserControl::EraseDown(engine::Vec2 p) {
    // Everything rubbed so far was taken (a failed stroke fades back): a failure of this stroke
    // returns to here.
    if (EraseCam && eraseTextureMade_) EraseCam->Keep();
    if (EraseLine) EraseLine->points = {p, p};
    ProbeEraser(p, true);
}

void UserControl::ProbeEraser(engine::Vec2 p, bool logHits) {
    const auto hits =
        GetWorld().Service<engine::Physics2D>().OverlapCircleAll(p, kEraseProbeRadius, raycastMask);
    IsClear = false;
    if (logHits) engine::Log::Info("NumColliderHit" + std::to_string(hits.size()));
    for (engine::Collider2D* hit : hits) {
        if (hit->Layer() == kPassBoxLayer) {
            IsClear = true;
        } else if (hit->Layer() == kPassPointLayer) {
            ++numPointPass;
            hit->SetEnabled(false);  // a checkpoint counts once a stroke
            engine::Log::Info("NumPointPass" + std::to_string(numPointPass));
        }
    }
}

void UserControl::EraseMove(engine::Vec2 p) {
    if (IsLastPoint(EraseLine, p)) return;
    MoveTool(p);
    StartStrokeSound(SoundEffect::Erasing);
    if (EraseLine) EraseLine->AddPosition(p);
    // Once the eraser has left the pass area the stroke is lost: no more probing.
    if (IsClear) ProbeEraser(p, false);
}

void UserControl::EraseUp() {
    StopStrokeSound();
    if (EraseLine) EraseLine->Clear();
    HideTool();
    // A stroke off the pass area is a check of nothing: the level's failure answers it (once).
    if (!IsClear || IsWin) {
        RequestCheck({0});
    } else {
        RequestCheck({numPointPass});
    }
    // A stroke the level did not send back (a stage won, say) is part of the picture now: the
    // tutorial's trail, taken back before the next stroke, must not take it along.
    if (EraseCam && eraseTextureMade_ && !EraseCam->IsFadingBack()) EraseCam->Keep();
    numPointPass = 0;
    IsClear = false;
}
