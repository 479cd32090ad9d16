#include "gameplay/UserControl.h"

#include <cmath>

#include "common/SoundManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/platform/Device.h"
#include "engine/render/Graphic.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/StrokeCamera.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"
#include "gameplay/DrawLevelControl.h"
#include "gameplay/EraseLevelControl.h"
#include "gameplay/FindItemControl.h"
#include "gameplay/GameplayControl.h"
#include "gameplay/LevelMoveItemControl.h"
#include "gameplay/LevelMovePointControl.h"
#include "gameplay/ScanLevelControl.h"

UserControl* UserControl::Ins = nullptr;

namespace {
constexpr int kPassPointLayer = 6;
constexpr int kPassBoxLayer = 7;
}  // namespace

void UserControl::Describe(engine::FieldList<UserControl>& f) {
    f.Field("DrawLine", &UserControl::DrawLine);
    f.Field("EraseLine", &UserControl::EraseLine);
    f.Field("DrawPen", &UserControl::DrawPen);
    f.Field("EraseEraser", &UserControl::EraseEraser);
    f.Field("EraseCam", &UserControl::EraseCam);
}

void UserControl::OnCreated() {
    Ins = this;
}

void UserControl::OnDestroyed() {
    if (Ins == this) Ins = nullptr;
}

void UserControl::OnFirstActive() {
    raycastMask = engine::LayerMask::GetMask({"PassBox", "PassPoint"});
    moveItemMask = engine::LayerMask::GetMask({"MoveItem"});
    if (EraseCam) {
        if (!EraseCam->line) EraseCam->line = EraseLine;
        EraseCam->CreateTarget(kEraseTextureName, engine::Device::ScreenWidth(),
                               engine::Device::ScreenHeight());
        eraseTextureMade_ = true;
    } else {
        engine::Log::Warning("UserControl: no eraser camera; erased pictures will not show");
    }
}

void UserControl::OnStartLevel(LevelType levelType) {
    engine::Log::Info("LevelType " + LevelTypeName(levelType));
    IsClear = false;
    IsTouched = false;
    lineLong = 0;
    numPointPass = 0;
    IsPlaying = true;
    IsWin = false;
    if (DrawLine) DrawLine->Clear();
    if (EraseLine) EraseLine->Clear();
    moveItemDistance = {0, 0};
    scanTime = 0;
    StopStrokeSound();
    HideTool();
    curLevelType = levelType;
    tool = nullptr;
    heldItem_ = nullptr;  // the items went with the level before
    switch (levelType) {
        case LevelType::Erase: {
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
            // A new level starts from an untouched picture: the strokes of the level before
            // would otherwise show as holes in this one.
            ClearErasePicture();
            break;
        }
        case LevelType::Draw:
            tool = DrawPen;
            break;
        case LevelType::Scan: {
            auto* level = GameplayControl::Ins
                              ? dynamic_cast<ScanLevelControl*>(GameplayControl::Ins->curLevel)
                              : nullptr;
            if (level && level->ScanTool)
                tool = level->ScanTool;
            else
                engine::Log::Warning("UserControl: the scan level has no ScanTool");
            break;
        }
        default:
            break;  // a move level's tool is the item picked; find-item levels have none
    }
}

void UserControl::OnEndLevel() {
    IsPlaying = false;
    IsWin = true;
}

void UserControl::ResetLine() {
    IsPlaying = true;
    if (DrawLine) DrawLine->Clear();
    if (EraseLine) EraseLine->Clear();
}

void UserControl::ClearErasePicture() {
    if (EraseCam && eraseTextureMade_) EraseCam->Clear();
}

void UserControl::FadeBackFailedStroke() {
    if (EraseCam && eraseTextureMade_) EraseCam->FadeBack(kEraseFadeBack);
}

void UserControl::TakeBackUnjudgedRubbing() {
    if (EraseCam && eraseTextureMade_) EraseCam->FadeBack(0);
}

void UserControl::OnFrame() {
    // A drag the level ended itself (a win under the finger, an item placed) lets go of the item.
    if (heldItem_.Get() && (!IsTouched || !IsPlaying)) LowerHeldItem();
    if (!IsPlaying) {
        // The level ended under the finger (a debug win, say): the stroke goes with it rather
        // than loop its sound and leave its tool and line over the solution.
        if (IsTouched && IsStrokeKind()) AbandonStroke();
        return;
    }
    auto& input = GetWorld().Service<engine::Input>();
    if (input.TouchCount() == 0) return;
    const engine::Touch touch = input.GetTouch(0);
    const engine::Vec2 p = engine::Input::CanvasToWorld(touch.position);
    switch (touch.phase) {
        case engine::TouchPhase::Began:
            if (engine::IsPointerOverInteractive(GetWorld(), touch.position)) return;
            PauseTutorial.Raise();
            IsTouched = true;
            TouchDown(p);
            break;
        case engine::TouchPhase::Moved:
            if (IsTouched) TouchMove(p);
            break;
        case engine::TouchPhase::Stationary:
            if (IsTouched) TouchRest(p);
            break;
        // A touch the platform takes away (focus lost, say) ends as a release would: the stroke
        // is judged, so the checkpoints it switched off come back on a failure.
        case engine::TouchPhase::Ended:
        case engine::TouchPhase::Canceled:
            if (!IsTouched) return;
            TouchUp(p);
            IsTouched = false;
            if (curLevelType != LevelType::Move) {
                engine::Log::Info("ResumeTutorial");
                ResumeTutorial.Raise();
            }
            break;
    }
}

bool UserControl::IsStrokeKind() const {
    return curLevelType == LevelType::Erase || curLevelType == LevelType::Draw;
}

void UserControl::AbandonStroke() {
    StopStrokeSound();
    if (DrawLine) DrawLine->Clear();
    if (EraseLine) EraseLine->Clear();
    HideTool();
    IsTouched = false;
    IsClear = false;
    lineLong = 0;
    numPointPass = 0;
}

void UserControl::TouchDown(engine::Vec2 p) {
    switch (curLevelType) {
        case LevelType::Erase:
            EraseDown(p);
            break;
        case LevelType::Draw:
            DrawDown(p);
            break;
        case LevelType::Scan:
            ScanDown();
            break;
        case LevelType::Move:
            if (!MoveDown(p)) return;
            break;
        case LevelType::FindItem:
            FindDown(p);
            return;
    }
    ShowTool(ToolPoint(p));
}

void UserControl::TouchMove(engine::Vec2 p) {
    switch (curLevelType) {
        case LevelType::Erase:
            EraseMove(p);
            break;
        case LevelType::Draw:
            DrawMove(p);
            break;
        case LevelType::Scan:
            MoveTool(ToolPoint(p));
            ScanDwell(ToolPoint(p), kScanDwellMoving);
            break;
        case LevelType::Move:
            MoveDrag(p);
            break;
        case LevelType::FindItem:
            break;
    }
}

void UserControl::TouchRest(engine::Vec2 p) {
    // Only the scanner cares about a finger held still: it keeps dwelling.
    if (curLevelType != LevelType::Scan) return;
    MoveTool(ToolPoint(p));
    ScanDwell(ToolPoint(p), kScanDwellResting);
}

void UserControl::TouchUp(engine::Vec2 p) {
    switch (curLevelType) {
        case LevelType::Erase:
            EraseUp();
            break;
        case LevelType::Draw:
            DrawUp();
            break;
        case LevelType::Move:
            MoveUp(p);
            break;
        case LevelType::Scan:  // the scanner stays where it was left
        case LevelType::FindItem:
            break;
    }
}

// --- erase ------------------------------------------------------------------------------------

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

// --- draw -------------------------------------------------------------------------------------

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

// --- scan -------------------------------------------------------------------------------------

void UserControl::ScanDown() {
    scanTime = 0;
}

void UserControl::ScanDwell(engine::Vec2 p, float dwell) {
    engine::Collider2D* hit =
        GetWorld().Service<engine::Physics2D>().OverlapCircle(p, kScanProbeRadius, raycastMask);
    if (!hit) {
        scanTime = 0;
        return;
    }
    scanTime += static_cast<float>(GetWorld().GetClock().DeltaTime());
    // Past the dwell every further frame on a target sends a check, one count higher, until
    // the scanner leaves the targets for a frame.
    if (scanTime < dwell) return;
    ++numPointPass;
    RequestCheck({numPointPass, hit->GetNode().InstanceId()});
}

// --- move -------------------------------------------------------------------------------------

namespace {

// Whether `a` is drawn after `b` (depth first, children in order, later siblings on top).
bool DrawnAfter(const engine::Node& a, const engine::Node& b) {
    auto path = [](const engine::Node& n) {
        std::vector<int> indices;
        for (const engine::Node* at = &n; at; at = at->Parent())
            indices.push_back(at->SiblingIndex());
        return std::vector<int>(indices.rbegin(), indices.rend());
    };
    return path(b) < path(a);
}

}  // namespace

// Items dropped on one another: the finger takes the one the player sees, on top.
engine::Collider2D* UserControl::TopmostDrawn(const std::vector<engine::Collider2D*>& hits) {
    engine::Collider2D* top = nullptr;
    for (engine::Collider2D* hit : hits)
        if (!top || DrawnAfter(hit->GetNode(), top->GetNode())) top = hit;
    return top;
}

bool UserControl::MoveDown(engine::Vec2 p) {
    // The probe looks under the finger. (An offset left over from a drag that the level ended
    // itself would make it look beside the finger and pick the wrong item, or none.)
    moveItemDistance = {0, 0};
    engine::Collider2D* hit =
        TopmostDrawn(GetWorld().Service<engine::Physics2D>().OverlapPointAll(p, moveItemMask));
    if (!hit) {
        engine::Log::Info("HitColliderNull");
        IsTouched = false;
        ResumeTutorial.Raise();
        return false;
    }
    engine::Log::Info("HitColliderNotNUll");
    engine::Node& item = hit->GetNode();
    tool = &item;
    auto* control = item.GetComponent<LevelMoveItemControl>();
    if (control && control->IsMoving) {
        IsTouched = false;  // sliding back: it cannot be picked now
        return true;
    }
    const engine::Vec3 at = item.WorldPosition();
    moveItemDistance = {p.x - at.x, p.y - at.y};
    if (engine::Collider2D* target = TargetUnder(at.xy())) {
        RequestMoveCheck(target, false);
        // The check may have settled the item (solved the level, or placed it and ended the
        // touch): it stays as the level left it, hidden or posed, rather than come to the finger.
        if (!IsPlaying || !IsTouched) return false;
    }
    if (control) {
        control->Lift();
        heldItem_ = control;
    }
    return true;
}

void UserControl::LowerHeldItem() {
    if (LevelMoveItemControl* held = heldItem_.Get()) held->Lower();
    heldItem_ = nullptr;
}

void UserControl::MoveDrag(engine::Vec2 p) {
    const engine::Vec2 at = p - moveItemDistance;
    MoveTool(at);
    RequestMoveCheck(TargetUnder(at), false);
}

void UserControl::MoveUp(engine::Vec2 p) {
    engine::Log::Info("MoveRun");
    // Back in its own drawing order before the level judges the drop (and maybe slides it back).
    LowerHeldItem();
    RequestMoveCheck(TargetUnder(p - moveItemDistance), true);
    moveItemDistance = {0, 0};
}

engine::Collider2D* UserControl::TargetUnder(engine::Vec2 itemPoint) {
    return GetWorld().Service<engine::Physics2D>().OverlapPoint(itemPoint, raycastMask);
}

void UserControl::RequestMoveCheck(engine::Collider2D* target, bool released) {
    engine::Node* item = tool.Get();
    auto* control = item ? item->GetComponent<LevelMoveItemControl>() : nullptr;
    if (!control) return;
    engine::Component* point =
        target ? target->GetNode().GetComponent<LevelMovePointControl>() : nullptr;
    RequestCheck({target != nullptr, static_cast<engine::Component*>(control), released, point});
}

// --- find -------------------------------------------------------------------------------------

void UserControl::FindDown(engine::Vec2 p) {
    // A tap decides at once; the rest of the touch is ignored.
    IsTouched = false;
    engine::Collider2D* hit = GetWorld().Service<engine::Physics2D>().OverlapPoint(p, raycastMask);
    if (!hit) {
        AnswerFailure();  // a tap on the empty picture
        return;
    }
    auto* item = hit->GetNode().GetComponent<FindItemControl>();
    if (!item) {
        engine::Log::Warning(
            "UserControl: a tapped target of the find-item level has no "
            "FindItemControl on " +
            hit->GetNode().Name());
        return;
    }
    RequestCheck({item->Id});
}

// --- shared -----------------------------------------------------------------------------------

bool UserControl::IsLastPoint(const engine::LineRenderer* line, engine::Vec2 p) {
    if (!line || line->points.empty()) return false;
    const engine::Vec2 last = line->points.back();
    return std::fabs(last.x - p.x) <= kSamePoint && std::fabs(last.y - p.y) <= kSamePoint;
}

engine::Vec2 UserControl::ToolPoint(engine::Vec2 p) const {
    switch (curLevelType) {
        case LevelType::Scan:
            return {p.x, p.y + kScanLift};
        case LevelType::Move:
            // A picked item stays where the finger took hold of it: brought to the fingertip it
            // would jump by the grip's offset, and a mere tap would leave it moved there (over a
            // target, say) without the move ever being judged where it lies.
            return p - moveItemDistance;
        default:
            return p;
    }
}

void UserControl::MoveTool(engine::Vec2 p) {
    engine::Node* node = tool.Get();
    if (!node) return;
    const float depth = node->WorldPosition().z;
    node->SetWorldPosition({p.x, p.y, depth});
}

void UserControl::ShowTool(engine::Vec2 p) {
    engine::Node* node = tool.Get();
    if (!node) return;
    node->SetActive(true);
    MoveTool(p);
}

void UserControl::HideTool() {
    if (engine::Node* node = tool.Get()) node->SetActive(false);
}

void UserControl::StartStrokeSound(SoundEffect sfx) {
    if (playSFX || !SoundManager::Ins) return;
    playSFX = SoundManager::Ins->PlaySFX(sfx, true);
}

void UserControl::StopStrokeSound() {
    if (playSFX) playSFX->Stop();
    playSFX = nullptr;
}

void UserControl::AnswerFailure() {
    if (GameplayControl::Ins) GameplayControl::Ins->AnswerFailure();
}

void UserControl::RequestCheck(const engine::Args& par) {
    if (GameplayControl::Ins) GameplayControl::Ins->CheckWin(par);
}
