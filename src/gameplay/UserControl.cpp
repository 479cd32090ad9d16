/*
 * Turns the first touch into actions on the running level. OnStartLevel resets the shared stroke
 * state and picks the level kind; from then on OnFrame reads the touch phase and passes it through
 * the Touch methods to that kind's KindInput table. IsPlaying gates all touch handling, and
 * IsTouched marks a touch that was accepted at its start, so later phases of a refused touch are
 * ignored. Sounds, tools and lines are shared between the kinds through the helpers at the end.
 */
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
#include "gameplay/GameplayControl.h"
#include "gameplay/LevelMoveItemControl.h"

UserControl* UserControl::Ins = nullptr;

void UserControl::Describe(engine::FieldList<UserControl>& f) {
    // DrawLine, EraseLine and EraseCam may be left unset, so the methods below test them before
    // calling on them.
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
    // The comparison keeps a newer controller registered if it was created before this one was
    // destroyed.
    if (Ins == this) Ins = nullptr;
}

void UserControl::OnFirstActive() {
    raycastMask = engine::LayerMask::GetMask({"PassBox", "PassPoint"});
    moveItemMask = engine::LayerMask::GetMask({"MoveItem"});
    if (EraseCam) {
        // A line already given to the camera is kept; the eraser line is just the default.
        if (!EraseCam->line) EraseCam->line = EraseLine;
        EraseCam->CreateTarget(kEraseTextureName, engine::Device::ScreenWidth(),
                               engine::Device::ScreenHeight());
        // From here on the picture may be cleared or faded; before the target exists, those
        // requests are dropped.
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
    // Must come before `tool` is emptied, since HideTool finds the old level's tool through it.
    HideTool();
    curLevelType = levelType;
    tool = nullptr;
    heldItem_ = nullptr;  // the items went with the level before
    // Runs last, so the kind sets up its tool on clean state and with curLevelType already
    // pointing to it.
    InputFor(levelType).start(*this);
}

void UserControl::OnEndLevel() {
    // A finger may still be down at this point; the next OnFrame sees IsPlaying false and cleans
    // up its stroke.
    IsPlaying = false;
    IsWin = true;
}

void UserControl::ResetLine() {
    // Lets play go on after an attempt. Only the lines are emptied: what the eraser camera has
    // already rubbed away stays.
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
    // Zero seconds makes the fade immediate, where a failed stroke takes 0.35 s.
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
    // Further fingers are ignored.
    const engine::Touch touch = input.GetTouch(0);
    const engine::Vec2 p = engine::Input::CanvasToWorld(touch.position);
    switch (touch.phase) {
        case engine::TouchPhase::Began:
            // A touch that begins on a button or the like never sets IsTouched, so dragging off it
            // onto the level draws nothing.
            if (engine::IsPointerOverInteractive(GetWorld(), touch.position)) return;
            // Raised before TouchDown, so the demonstration can empty the shared eraser line
            // before the player's stroke starts in it.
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
            // The kind handles the release while IsTouched is still true, and the tutorial is
            // resumed only after that, so it sees the outcome of the attempt.
            TouchUp(p);
            IsTouched = false;
            if (InputFor(curLevelType).resumesTutorialOnRelease) {
                engine::Log::Info("ResumeTutorial");
                ResumeTutorial.Raise();
            }
            break;
    }
}

bool UserControl::IsStrokeKind() const {
    return InputFor(curLevelType).stroke;
}

void UserControl::AbandonStroke() {
    // TouchUp is not called, so no check is requested. With IsTouched lowered, the remaining
    // phases of the same touch have no effect.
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
    // The kind decides first: a false answer means the tool is not brought to the finger, as when
    // a move touch picks nothing.
    if (InputFor(curLevelType).down(*this, p)) ShowTool(ToolPoint(p));
}

void UserControl::TouchMove(engine::Vec2 p) {
    InputFor(curLevelType).move(*this, p);
}

void UserControl::TouchRest(engine::Vec2 p) {
    InputFor(curLevelType).rest(*this, p);
}

void UserControl::TouchUp(engine::Vec2 p) {
    InputFor(curLevelType).up(*this, p);
}

// Each kind of level has its own file group (UserControlErase.cpp, …); a new kind is one more
// file group and its line here.
const UserControl::KindInput& UserControl::InputFor(LevelType kind) {
    // Find-item levels leave the switch and share the final return, which also gives any unlisted
    // value a valid table.
    switch (kind) {
        case LevelType::Erase:
            return EraseInput();
        case LevelType::Draw:
            return DrawInput();
        case LevelType::Scan:
            return ScanInput();
        case LevelType::Move:
            return MoveInput();
        case LevelType::FindItem:
            break;
    }
    return FindItemInput();
}

// --- shared -----------------------------------------------------------------------------------

bool UserControl::IsLastPoint(const engine::LineRenderer* line, engine::Vec2 p) {
    if (!line || line->points.empty()) return false;
    const engine::Vec2 last = line->points.back();
    // Compared per axis with a tolerance of 0.00001: a last point of (1, 1) matches (1.000005, 1)
    // but not (1.001, 1).
    return std::fabs(last.x - p.x) <= kSamePoint && std::fabs(last.y - p.y) <= kSamePoint;
}

engine::Vec2 UserControl::ToolPoint(engine::Vec2 p) const {
    return InputFor(curLevelType).toolPoint(*this, p);
}

void UserControl::MoveTool(engine::Vec2 p) {
    engine::Node* node = tool.Get();
    if (!node) return;
    // The tool keeps its own depth, so following the finger does not change how it lies against
    // the level.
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
    // A sound already running is left alone, so repeated calls during one stroke do not stack
    // loops.
    if (playSFX || !SoundManager::Ins) return;
    playSFX = SoundManager::Ins->PlaySFX(sfx, true);
}

void UserControl::StopStrokeSound() {
    if (playSFX) playSFX->Stop();
    // Forgetting the source is what allows the next stroke to start its sound.
    playSFX = nullptr;
}

void UserControl::AnswerFailure() {
    if (GameplayControl::Ins) GameplayControl::Ins->AnswerFailure();
}

void UserControl::RequestCheck(const engine::Args& par) {
    // Without a gameplay controller the request is dropped, and the level goes on undecided.
    if (GameplayControl::Ins) GameplayControl::Ins->CheckWin(par);
}
