// Scan levels: the scanner rides above the fingertip and sends a check for each frame it has
// dwelt long enough on a target, moving or held still.

#include "gameplay/UserControl.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"
#include "gameplay/GameplayControl.h"
#include "gameplay/ScanLevelControl.h"

const UserControl::KindInput& UserControl::ScanInput() {
    static const KindInput kind{
        .start = [](UserControl& u) { u.StartScan(); },
        .down =
            [](UserControl& u, engine::Vec2) {
                u.ScanDown();
                return true;
            },
        .move =
            [](UserControl& u, engine::Vec2 p) {
                u.MoveTool(u.ToolPoint(p));
                u.ScanDwell(u.ToolPoint(p), kScanDwellMoving);
            },
        .rest =
            [](UserControl& u, engine::Vec2 p) {
                u.MoveTool(u.ToolPoint(p));
                u.ScanDwell(u.ToolPoint(p), kScanDwellResting);
            },
        // A lifted finger leaves the scanner where it was: nothing to do on release.
        .toolPoint =
            [](const UserControl&, engine::Vec2 p) {
                return engine::Vec2{p.x, p.y + kScanLift};
            },
    };
    return kind;
}

void UserControl::StartScan() {
    auto* level = GameplayControl::Ins
                      ? dynamic_cast<ScanLevelControl*>(GameplayControl::Ins->curLevel)
                      : nullptr;
    if (level && level->ScanTool)
        tool = level->ScanTool;
    else
        engine::Log::Warning("UserControl: the scan level has no ScanTool");
}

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
