#pragma once
// The touch input controller. Every frame it follows the first finger, moves the tool of the
// running level's kind under it (eraser, pen), probes the level's collision layers and, at the
// moments that decide a level, asks the gameplay controller to check for a win. It pauses the
// tutorial hand while the player touches the level, plays the looping stroke sounds and buzzes
// on a stroke that went wrong.

#include <string>
#include <vector>

#include "common/SoundEffect.h"
#include "engine/core/Args.h"
#include "engine/core/Math.h"
#include "engine/core/Notice.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"
#include "gameplay/LevelType.h"

namespace engine {
class AudioSource;
class Collider2D;
class LineRenderer;
class Node;
class StrokeCamera;
}  // namespace engine

class LevelMoveItemControl;

class UserControl : public engine::Component {
  public:
    static UserControl* Ins;
    // The render target the eraser camera draws into and erase levels' masks read.
    static constexpr const char* kEraseTextureName = "EraseTexture";
    // Probe radius of the eraser, world units.
    static constexpr float kEraseProbeRadius = 0.2f;
    // Two points closer than this are the same point.
    static constexpr float kSamePoint = 1e-5f;
    // The scanner sits this far above the fingertip, world units, so the finger does not hide it.
    static constexpr float kScanLift = 1;
    static constexpr float kScanProbeRadius = 0.5f;
    // Seconds the scanner must dwell on a target: moving over it, and held still.
    static constexpr float kScanDwellMoving = 0.5f;
    static constexpr float kScanDwellResting = 0.75f;
    // Seconds over which a failed erase stroke's rubbing comes back.
    static constexpr float kEraseFadeBack = 0.35f;

    engine::Notice PauseTutorial;
    engine::Notice ResumeTutorial;
    engine::LineRenderer* DrawLine = nullptr;
    engine::LineRenderer* EraseLine = nullptr;
    bool IsClear = false;
    bool IsTouched = false;
    float lineLong = 0;
    bool IsPlaying = false;
    bool IsWin = false;
    engine::Node* DrawPen = nullptr;
    engine::Node* EraseEraser = nullptr;
    engine::StrokeCamera* EraseCam = nullptr;

    void OnStartLevel(LevelType levelType);
    void OnEndLevel();
    void ResetLine();
    // Brings back everything the erase texture has rubbed away in this level.
    void ClearErasePicture();
    // The erase level did not take the stroke just judged: its rubbing fades back over
    // kEraseFadeBack seconds, so the picture shows only what was taken (won stages stay rubbed).
    void FadeBackFailedStroke();
    // Takes back at once what was rubbed since the last judged stroke (the tutorial hand's
    // demonstration draws into the erase line as a real stroke does).
    void TakeBackUnjudgedRubbing();

    static void Describe(engine::FieldList<UserControl>& f);

    // Of items lying on one another under the finger, the one the player sees: drawn last.
    static engine::Collider2D* TopmostDrawn(const std::vector<engine::Collider2D*>& hits);

  protected:
    void OnCreated() override;
    void OnFirstActive() override;
    void OnFrame() override;
    void OnDestroyed() override;

  private:
    // What the controller does for one kind of level. Each kind's file group
    // (UserControlErase.cpp, UserControlDraw.cpp, …) makes one; InputFor lists them.
    struct KindInput {
        void (*start)(UserControl&) = [](UserControl&) {};  // the level begins: its tool
        // True when the tool comes to the finger.
        bool (*down)(UserControl&, engine::Vec2) = [](UserControl&, engine::Vec2) { return true; };
        void (*move)(UserControl&, engine::Vec2) = [](UserControl&, engine::Vec2) {};
        void (*rest)(UserControl&, engine::Vec2) = [](UserControl&, engine::Vec2) {};  // held still
        void (*up)(UserControl&, engine::Vec2) = [](UserControl&, engine::Vec2) {};
        // Where the tool goes for a finger at a point.
        engine::Vec2 (*toolPoint)(const UserControl&, engine::Vec2) =
            [](const UserControl&, engine::Vec2 p) { return p; };
        // A stroke: a line with a looping sound and a tool, judged when the finger lifts.
        bool stroke = false;
        bool resumesTutorialOnRelease = true;
    };
    static const KindInput& InputFor(LevelType kind);
    static const KindInput& EraseInput();
    static const KindInput& DrawInput();
    static const KindInput& ScanInput();
    static const KindInput& MoveInput();
    static const KindInput& FindItemInput();
    void StartErase();
    void StartScan();

    void TouchDown(engine::Vec2 p);
    void TouchMove(engine::Vec2 p);
    void TouchRest(engine::Vec2 p);
    void TouchUp(engine::Vec2 p);

    // Erase and draw touches are strokes, with a looping sound, a line and a tool.
    bool IsStrokeKind() const;
    // Ends a stroke without judging it.
    void AbandonStroke();

    void EraseDown(engine::Vec2 p);
    void EraseMove(engine::Vec2 p);
    void EraseUp();
    void DrawDown(engine::Vec2 p);
    void DrawMove(engine::Vec2 p);
    void DrawUp();
    void ScanDown();
    // One frame of the scanner at `p` (already lifted): dwell on a target, a check past `dwell`.
    void ScanDwell(engine::Vec2 p, float dwell);
    // False when the touch is over at touch-down and the item is not to be brought to the
    // finger: nothing was picked, or the level settled the item the moment it was touched.
    bool MoveDown(engine::Vec2 p);
    void LowerHeldItem();
    void MoveDrag(engine::Vec2 p);
    void MoveUp(engine::Vec2 p);
    void FindDown(engine::Vec2 p);
    // Where the tool of the running kind goes for a finger at `p`.
    engine::Vec2 ToolPoint(engine::Vec2 p) const;
    // The pass-layer object under a dragged item's point, or null.
    engine::Collider2D* TargetUnder(engine::Vec2 itemPoint);
    // The item's check: over a target (and which), the item, released.
    void RequestMoveCheck(engine::Collider2D* target, bool released);

    // One all-circle probe of the eraser: the stroke stays valid on a pass box, and each
    // checkpoint met is counted and switched off.
    void ProbeEraser(engine::Vec2 p, bool logHits);
    // Whether `p` is the line's last point; a line without points has none.
    static bool IsLastPoint(const engine::LineRenderer* line, engine::Vec2 p);
    void MoveTool(engine::Vec2 p);
    void ShowTool(engine::Vec2 p);
    void HideTool();
    void StartStrokeSound(SoundEffect sfx);
    void StopStrokeSound();
    // A wrong attempt the level is not asked about: answered as a failure, without its event.
    void AnswerFailure();
    void RequestCheck(const engine::Args& par);

    int raycastMask = 0;
    int moveItemMask = 0;
    int numPointPass = 0;
    LevelType curLevelType = LevelType::Erase;
    // Weak: a move level's tool is one of its items, freed with the level.
    engine::Ref<engine::Node> tool;
    // The item under the finger, drawn above the level until it is let go.
    engine::Ref<LevelMoveItemControl> heldItem_;
    bool eraseTextureMade_ = false;
    engine::AudioSource* playSFX = nullptr;
    engine::Vec2 moveItemDistance{0, 0};
    float scanTime = 0;
};
