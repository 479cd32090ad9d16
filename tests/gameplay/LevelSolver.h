#pragma once
// Works out strokes that should solve a level from its own template data only: an erase level
// is rubbed through its checkpoints in their listed order (stage by stage), a draw level is
// drawn along the line its hint carries. Points are canvas units, as touches are given.

#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/Canvas.h"
#include "engine/render/LineRenderer.h"
#include "gameplay/DrawLevelControl.h"
#include "gameplay/EraseLevelControl.h"
#include "gameplay/MultiEraseLevelControl.h"

namespace testing_support {

using Stroke = std::vector<engine::Vec2>;

inline Stroke ThroughCheckpoints(const std::vector<engine::CircleCollider2D*>& points) {
    Stroke stroke;
    for (const auto* point : points)
        if (point) stroke.push_back(point->WorldCentre() * engine::kCanvasUnitsPerWorldUnit);
    if (stroke.size() == 1) stroke.push_back(stroke.front() + engine::Vec2{4, 0});
    return stroke;
}

// One stroke per stroke the level needs, in order; empty when the data gives no way.
inline std::vector<Stroke> SolveFromTemplate(BaseLevelControl& level) {
    if (auto* multi = dynamic_cast<MultiEraseLevelControl*>(&level)) {
        std::vector<Stroke> strokes;
        for (int s = 0;
             s < multi->TotalLevelStep && s < static_cast<int>(multi->PointParent.size()); ++s) {
            std::vector<engine::CircleCollider2D*> stage;
            for (const auto& child : multi->PointParent[static_cast<size_t>(s)]->Children())
                if (auto* c = child->GetComponent<engine::CircleCollider2D>()) stage.push_back(c);
            strokes.push_back(ThroughCheckpoints(stage));
        }
        return strokes;
    }
    if (auto* erase = dynamic_cast<EraseLevelControl*>(&level))
        return {ThroughCheckpoints(erase->Point)};
    if (auto* draw = dynamic_cast<DrawLevelControl*>(&level)) {
        const auto* line =
            draw->Hint ? draw->Hint->GetComponentInChildren<engine::LineRenderer>(true) : nullptr;
        if (!line) return {};
        Stroke stroke;
        const engine::Affine2 toWorld =
            line->useWorldSpace ? engine::Affine2{} : line->GetNode().LocalToWorld();
        for (const auto& p : line->points)
            stroke.push_back(toWorld.Apply(p) * engine::kCanvasUnitsPerWorldUnit);
        return {stroke};
    }
    return {};
}

}  // namespace testing_support
