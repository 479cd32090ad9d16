// Find-item levels: a tap decides at once, on the item under it or on the empty picture.

#include "gameplay/UserControl.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"
#include "gameplay/FindItemControl.h"

const UserControl::KindInput& UserControl::FindItemInput() {
    static const KindInput kind{
        .down =
            [](UserControl& u, engine::Vec2 p) {
                u.FindDown(p);
                return false;  // no tool comes to the finger
            },
    };
    return kind;
}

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
