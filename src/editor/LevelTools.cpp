/*
 * Turns presses on the level canvas into edits of the selected node, and draws the overlay with
 * its colliders and handles. A press grabs a handle or the node's body and takes a snapshot into
 * drag_; each drag step recomputes the live node from that snapshot, and the release sends the
 * result to the document through the session. Drag and release do nothing unless a press started a
 * drag. The remembered polygon corner outlives the drag, so that it can be highlighted and removed
 * afterwards. Drawing and grabbing take handle positions from the same function, in canvas units.
 */
#include "editor/LevelTools.h"

#include <algorithm>
#include <cmath>

#include "editor/EditorSession.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/Canvas.h"
#include "engine/render/Gizmos.h"
#include "engine/render/LineRenderer.h"
#include "engine/scene/Node.h"
#include "gameplay/DrawLevelControl.h"
#include "gameplay/EraseLevelControl.h"
#include "gameplay/LevelMovePointControl.h"
#include "gameplay/MoveLevelControl.h"
#include "gameplay/MultiEraseLevelControl.h"

namespace editor {
namespace {

using Json = nlohmann::ordered_json;
using engine::Vec2;

constexpr float kPi = 3.14159265358979f;
constexpr float kGrab = 22;        // canvas units around a handle that take the press
constexpr float kRotateStem = 70;  // the turn handle stands this far above the top edge
constexpr engine::Color kInk{0.176f, 0.165f, 0.290f, 1};
constexpr engine::Color kWhite{1, 1, 1, 1};

engine::Color WithAlpha(engine::Color c, float a) {
    c.a = a;
    return c;
}

// Handles are kept in canvas units, so their grab distance and drawn size do not change with the
// node's scale.
Vec2 CanvasOfLocal(const engine::Node& node, Vec2 local) {
    return ToCanvas(node.LocalToWorld().Apply(local));
}
// Takes the node's rotation and scale out of a pointer position, so that sizes can be measured
// along the node's own axes.
Vec2 LocalOfCanvas(const engine::Node& node, Vec2 canvas) {
    return node.WorldToLocal().Apply(ToWorld(canvas));
}
// A point of the node's parent space (where anchoredPosition lives).
Vec2 ParentOfCanvas(const engine::Node& node, Vec2 canvas) {
    // Without a parent, world space serves as the parent space.
    return node.Parent() ? LocalOfCanvas(*node.Parent(), canvas) : ToWorld(canvas);
}

// The order matters to callers: the corner opposite i is (i + 2) % 4, and corners 2 and 3 make the
// top edge.
std::vector<Vec2> RectCorners(const engine::Node& node) {
    const Vec2 lo = node.RectMin(), hi = lo + node.RectSize();
    return {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
}

// Rounds to tenths and stores whole results as integers: 12.04 becomes 12 and -0.04 becomes 0,
// while 12.36 stays a fraction near 12.4.
Json Number(float f) {
    const float r = std::round(f * 10) / 10;
    if (r == std::round(r)) return static_cast<int>(std::lround(r));
    return r;
}
Json Pair(Vec2 v) {
    return Json::array({Number(v.x), Number(v.y)});
}

float Degrees(Vec2 v) {
    return std::atan2(v.y, v.x) * 180 / kPi;
}

}  // namespace

// A pure scale without an offset, so it converts distances as well as positions.
Vec2 ToCanvas(Vec2 world) {
    return world * engine::kCanvasUnitsPerWorldUnit;
}
Vec2 ToWorld(Vec2 canvas) {
    return canvas / engine::kCanvasUnitsPerWorldUnit;
}

engine::Color LevelTools::LayerColour(int layer) {
    switch (layer) {
        case 6:
            return kPassPoint;
        case 7:
            return kPassBox;
        case 8:
            return kMoveItem;
        default:
            return kOtherLayer;
    }
}

// The order of the result is a priority, since PointerDown takes the first handle within reach.
// Positions are worked out afresh on each call and hold only until the node changes.
std::vector<LevelTools::Handle> LevelTools::HandlesOf(const engine::Node& node) const {
    std::vector<Handle> handles;
    // Collider handles first: they lie inside the node, where a press would otherwise move it.
    if (auto* poly = node.GetComponent<engine::PolygonCollider2D>()) {
        const auto& p = poly->points;
        for (size_t i = 0; i < p.size(); ++i) {
            // Polygon points are stored relative to the collider's offset, so it is added before
            // mapping to the canvas.
            handles.push_back(
                {Grip::PolyCorner, CanvasOfLocal(node, p[i] + poly->offset), static_cast<int>(i)});
            // Edge i runs from corner i to the next one and wraps at the end: with 4 corners, edge
            // 3 joins corners 3 and 0.
            const Vec2 mid = (p[i] + p[(i + 1) % p.size()]) / 2 + poly->offset;
            handles.push_back({Grip::PolyEdge, CanvasOfLocal(node, mid), static_cast<int>(i)});
        }
    }
    // The radius handle sits on the circle's local +x side and therefore turns with the node.
    if (auto* circle = node.GetComponent<engine::CircleCollider2D>())
        handles.push_back(
            {Grip::Radius, CanvasOfLocal(node, circle->offset + Vec2{circle->radius, 0})});
    // A box that follows the node's rectangle is resized with it, by the rectangle's corners.
    if (auto* box = node.GetComponent<engine::BoxCollider2D>(); box && box->size != Vec2{0, 0})
        handles.push_back({Grip::BoxSize, CanvasOfLocal(node, box->offset + box->size / 2)});
    if (node.HasRect()) {
        const auto corners = RectCorners(node);
        for (size_t i = 0; i < corners.size(); ++i)
            handles.push_back({Grip::Corner, CanvasOfLocal(node, corners[i]), static_cast<int>(i)});
        const Vec2 top{(corners[2].x + corners[3].x) / 2, corners[2].y};
        const Vec2 topCanvas = CanvasOfLocal(node, top);
        // Mapping a step of one local unit gives the direction of "up" on the canvas, whatever the
        // node's rotation. Dividing by its length keeps the stem at kRotateStem canvas units at
        // any scale.
        const Vec2 up = CanvasOfLocal(node, top + Vec2{0, 1}) - topCanvas;
        // A node scaled to nothing has no up direction; the lower bound avoids a division by zero
        // and leaves the handle on the edge.
        const float length = std::max(up.Length(), 1e-6f);
        handles.push_back({Grip::Rotate, topCanvas + up / length * kRotateStem});
    }
    return handles;
}

void LevelTools::PointerDown(Vec2 at) {
    // A press whose release never arrived must not leak its snapshot into this one.
    drag_.reset();
    engine::Node* selected = session_.SelectedNode();
    // While pick is set, a press only reports the node under it: the selection stays and no drag
    // starts. A press on empty canvas reports nothing.
    if (pick) {
        if (auto path = session_.NodeAt(at)) pick(*path);
        return;
    }
    std::optional<Handle> grabbed;
    if (selected)
        for (const Handle& h : HandlesOf(*selected))
            if (Vec2::Distance(h.at, at) <= kGrab) {
                // The first match wins, not the nearest: a handle 20 units away beats one 3 units
                // away if it is listed earlier.
                grabbed = h;
                break;
            }
    if (!grabbed) {
        // A press inside the selected node moves it; elsewhere it selects what is drawn there.
        const bool inside =
            selected && selected != session_.LevelRoot() && selected->HasRect() && [&] {
                // Testing in the node's own space makes the rectangle check hold for turned and
                // scaled nodes too.
                const Vec2 p = LocalOfCanvas(*selected, at);
                const Vec2 lo = selected->RectMin(), hi = lo + selected->RectSize();
                return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
            }();
        if (!inside) {
            const auto path = session_.NodeAt(at);
            session_.Select(path);
            // The corner index belongs to the polygon that was selected before.
            corner_ = -1;
            selected = session_.SelectedNode();
            // The level root can be selected but not moved by its body. For another node the same
            // press goes on to drag it, without a second click.
            if (!selected || selected == session_.LevelRoot()) return;
        }
        grabbed = Handle{Grip::Body, at};
    }
    // The snapshot holds the values at the press, and Preview computes from them instead of from
    // its own last result. Rounding and clamping therefore do not add up over a long drag.
    Drag d;
    d.grip = grabbed->grip;
    d.index = grabbed->index;
    // A node is selected by this point, so the path can be dereferenced. Commit uses it to address
    // the node in the document.
    d.path = *session_.Selected();
    d.start = at;
    d.anchoredPosition = selected->AnchoredPosition();
    d.sizeDelta = selected->SizeDelta();
    d.rectSize = selected->RectSize();
    d.pivot = selected->Layout().pivot;
    d.position = selected->LocalPosition();
    d.rotation = selected->LocalEuler().z;
    if (auto* circle = selected->GetComponent<engine::CircleCollider2D>()) {
        d.radius = circle->radius;
        if (d.grip == Grip::Radius) d.offset = circle->offset;
    }
    if (auto* box = selected->GetComponent<engine::BoxCollider2D>();
        box && d.grip == Grip::BoxSize) {
        d.offset = box->offset;
        d.boxSize = box->size;
        if (box->size == Vec2{0, 0}) {
            // From here on the box has a size of its own, centred where the rectangle's was.
            d.boxSize = selected->RectSize();
            d.offset = selected->RectMin() + d.boxSize / 2 + box->offset;
        }
    }
    if (auto* poly = selected->GetComponent<engine::PolygonCollider2D>()) {
        d.points = poly->points;
        d.offset = poly->offset;
        // Remembered at the press, so a plain click is enough to choose the corner that
        // RemoveSelectedCorner takes out.
        if (d.grip == Grip::PolyCorner) corner_ = d.index;
        if (d.grip == Grip::PolyEdge) {
            // The new corner goes in between, and is the one dragged.
            const size_t at_ = static_cast<size_t>(d.index) + 1;
            // The modulo closes the outline. In a triangle, edge 2 takes the middle of corners 2
            // and 0, and the new corner is appended at index 3.
            const Vec2 mid = (d.points[static_cast<size_t>(d.index)] +
                              d.points[static_cast<size_t>(d.index + 1) % d.points.size()]) /
                             2;
            d.points.insert(d.points.begin() + static_cast<ptrdiff_t>(at_), mid);
            d.index = static_cast<int>(at_);
            corner_ = d.index;
        }
    }
    drag_ = d;
}

void LevelTools::PointerDrag(Vec2 at) {
    if (!drag_) return;
    engine::Node* node = session_.SelectedNode();
    // The node went away during the drag, so there is nothing left to apply the snapshot to.
    if (!node) {
        drag_.reset();
        return;
    }
    // A press that wanders 2 canvas units or less counts as a click. Once set, the flag stays, so
    // dragging back to the start is still previewed and committed.
    if (Vec2::Distance(at, drag_->start) > 2) drag_->moved = true;
    if (drag_->moved) Preview(*node, at);
}

void LevelTools::PointerUp(Vec2 at) {
    if (!drag_) return;
    engine::Node* node = session_.SelectedNode();
    if (node) {
        // The release point may differ from the last drag point, so it is applied before the
        // result is stored.
        PointerDrag(at);
        // An edge's "+" adds its corner even when only clicked.
        if (drag_->moved || drag_->grip == Grip::PolyEdge) Commit(*node);
    }
    drag_.reset();
}

// Changes the live node and its colliders only; the document is untouched until Commit, so the
// steps of a drag are not edits of their own.
void LevelTools::Preview(engine::Node& node, Vec2 at) {
    Drag& d = *drag_;
    switch (d.grip) {
        case Grip::Body: {
            // Both points are converted before subtracting, which cancels the parent's position
            // and accounts for its rotation and scale. Under a parent drawn at twice the size, the
            // same pointer path gives half the delta.
            const Vec2 delta = ParentOfCanvas(node, at) - ParentOfCanvas(node, d.start);
            // A node with a rectangle is placed by its anchored position; one without moves in x
            // and y and keeps its z.
            if (node.HasRect())
                node.SetAnchoredPosition(d.anchoredPosition + delta);
            else
                node.SetLocalPosition(d.position + engine::Vec3{delta.x, delta.y, 0});
            break;
        }
        case Grip::Corner: {
            // The opposite corner stays where it is.
            node.SetAnchoredPosition(d.anchoredPosition);
            node.SetSizeDelta(d.sizeDelta);
            // The rectangle of the press is back in place here. Without that, the fixed corner and
            // the pointer would be measured against the previous step's size.
            const auto corners = RectCorners(node);
            const Vec2 fixed = corners[static_cast<size_t>((d.index + 2) % 4)];
            // Kept in parent space, because the node's own space shifts when its size and position
            // change below.
            const Vec2 fixedParent = ParentOfCanvas(node, CanvasOfLocal(node, fixed));
            const Vec2 p = LocalOfCanvas(node, at);
            // Each side stays at least 4 units long, even when the pointer comes close to the
            // fixed corner.
            const Vec2 size{std::max(std::fabs(p.x - fixed.x), 4.0f),
                            std::max(std::fabs(p.y - fixed.y), 4.0f)};
            // sizeDelta need not equal the size, so only the change is added: growing from 200 to
            // 230 turns a sizeDelta of -40 into -10.
            node.SetSizeDelta(d.sizeDelta + (size - d.rectSize));
            // Where the fixed corner went with the new size; put it back.
            const auto moved = RectCorners(node);
            // Resizing works around the pivot, so the fixed corner moves as well. With the pivot
            // in the middle, 30 units of extra width push it out by 15, and the shift below brings
            // it back by 15.
            const Vec2 nowParent = ParentOfCanvas(
                node, CanvasOfLocal(node, moved[static_cast<size_t>((d.index + 2) % 4)]));
            node.SetAnchoredPosition(d.anchoredPosition + (fixedParent - nowParent));
            break;
        }
        case Grip::Rotate: {
            const Vec2 pivot = ToCanvas(node.WorldPosition().xy());
            // Only the turn since the press counts, so the node does not jump when the handle is
            // grabbed off its centre. Crossing from 170 to -170 degrees gives -340, which is the
            // same direction as +20.
            const float turn = Degrees(at - pivot) - Degrees(d.start - pivot);
            // Snaps to whole degrees and sets the x and y angles to zero.
            node.SetLocalEuler({0, 0, std::round(d.rotation + turn)});
            break;
        }
        case Grip::Radius:
            // The distance is taken in the node's own units and in any direction. The lower bound
            // of 2 keeps the circle from vanishing.
            if (auto* circle = node.GetComponent<engine::CircleCollider2D>())
                circle->radius = std::max(2.0f, Vec2::Distance(LocalOfCanvas(node, at), d.offset));
            break;
        case Grip::BoxSize:
            if (auto* box = node.GetComponent<engine::BoxCollider2D>()) {
                // The box grows around its centre, so the pointer marks half the size: 30 across
                // and 10 up give 60 by 20. The lower bound also keeps the size away from zero by
                // zero, which means that the box follows the rectangle.
                const Vec2 p = LocalOfCanvas(node, at) - d.offset;
                box->offset = d.offset;
                box->size = {std::max(4.0f, 2 * std::fabs(p.x)),
                             std::max(4.0f, 2 * std::fabs(p.y))};
            }
            break;
        case Grip::PolyCorner:
        case Grip::PolyEdge:
            if (auto* poly = node.GetComponent<engine::PolygonCollider2D>()) {
                // Starting from the snapshot's list each time means that a corner inserted on an
                // edge appears once, however many steps the drag has.
                poly->points = d.points;
                poly->points[static_cast<size_t>(d.index)] = LocalOfCanvas(node, at) - d.offset;
            }
            break;
    }
}

// Takes the values Preview left on the live node and records them under the node's path. Each grip
// makes a single edit.
void LevelTools::Commit(engine::Node& node) {
    // A copy, so that the path handed to the session does not refer into drag_.
    const Drag d = *drag_;
    switch (d.grip) {
        case Grip::Body:
            // A body drag passes no size. Nodes without a rectangle store their position rounded
            // to tenths.
            if (node.HasRect())
                session_.SetRect(d.path, node.AnchoredPosition(), std::nullopt);
            else
                session_.SetMember(
                    d.path, "position",
                    Json::array({Number(node.LocalPosition().x), Number(node.LocalPosition().y),
                                 Number(node.LocalPosition().z)}));
            return;
        case Grip::Corner:
            session_.SetRect(d.path, node.AnchoredPosition(), node.SizeDelta());
            return;
        case Grip::Rotate:
            session_.SetRotation(d.path, node.LocalEuler().z);
            return;
        case Grip::Radius:
            if (auto* circle = node.GetComponent<engine::CircleCollider2D>())
                session_.SetField(d.path, "CircleCollider2D", "radius", Number(circle->radius));
            return;
        case Grip::BoxSize:
            if (auto* box = node.GetComponent<engine::BoxCollider2D>()) {
                const Vec2 size = box->size, offset = box->offset;
                auto* document = session_.Document();
                if (!document) return;
                // Size and offset change together: one step of undo.
                const bool changed = document->AsOneStep([&] {
                    // Both calls run before the results are combined; a direct || would skip the
                    // offset whenever the size had changed.
                    const bool sized =
                        document->SetComponentField(d.path, "BoxCollider2D", "size", Pair(size));
                    const bool moved = document->SetComponentField(d.path, "BoxCollider2D",
                                                                   "offset", Pair(offset));
                    return sized || moved;
                });
                // These edits go straight to the document, so the rebuild has to be asked for
                // here.
                if (changed) session_.Refresh();
            }
            return;
        case Grip::PolyCorner:
        case Grip::PolyEdge:
            if (auto* poly = node.GetComponent<engine::PolygonCollider2D>()) {
                std::vector<Vec2> points = poly->points;
                // A corner dropped on its neighbour merges with it.
                const size_t n = points.size();
                // Neighbours wrap around: with 4 corners, corner 0 lies between 1 and 3. Adding n
                // before subtracting 1 keeps the unsigned index from going below zero. The merge
                // distance of 8 is in the polygon's own units, and a triangle does not merge, so
                // at least three corners remain.
                const size_t i = static_cast<size_t>(d.index);
                if (n > 3 && d.grip == Grip::PolyCorner &&
                    (Vec2::Distance(points[i], points[(i + 1) % n]) < 8 ||
                     Vec2::Distance(points[i], points[(i + n - 1) % n]) < 8)) {
                    points.erase(points.begin() + static_cast<ptrdiff_t>(i));
                    // The index no longer names the corner that was dragged.
                    corner_ = -1;
                }
                Json list = Json::array();
                for (const Vec2& p : points) list.push_back(Pair(p));
                session_.SetField(d.path, "PolygonCollider2D", "points", list);
            }
            return;
    }
}

// Refuses without a polygon or a chosen corner, when only three corners are left, and when the
// index lies past the end because the polygon has changed since the click.
bool LevelTools::RemoveSelectedCorner() {
    engine::Node* node = session_.SelectedNode();
    auto* poly = node ? node->GetComponent<engine::PolygonCollider2D>() : nullptr;
    if (!poly || corner_ < 0 || corner_ >= static_cast<int>(poly->points.size()) ||
        poly->points.size() <= 3)
        return false;
    Json list = Json::array();
    for (size_t i = 0; i < poly->points.size(); ++i)
        if (static_cast<int>(i) != corner_) list.push_back(Pair(poly->points[i]));
    // The new list is complete by now, and the old index would point at a different corner in it.
    corner_ = -1;
    return session_.SetField(*session_.Selected(), "PolygonCollider2D", "points", list);
}

// Gives the named collider the shape of the node's rectangle. Returns false for an unknown type,
// for a node without a rectangle, and when the fit changes nothing.
bool LevelTools::FitToPicture(const std::string& type) {
    engine::Node* node = session_.SelectedNode();
    if (!node || !node->HasRect() || !session_.Document()) return false;
    const std::string path = *session_.Selected();
    const Vec2 size = node->RectSize();
    const Vec2 centre = node->RectMin() + size / 2;
    LevelDocument& document = *session_.Document();
    // Both fields are always set: each change is made even when the other changed nothing.
    const auto both = [](bool first, bool second) { return first || second; };
    const bool changed = document.AsOneStep([&]() -> bool {
        if (type == "BoxCollider2D") {
            // A size of zero by zero makes the box follow the rectangle, so later resizing needs
            // no new fit.
            const bool sized = document.SetComponentField(path, type, "size", Json::array({0, 0}));
            return both(sized,
                        document.SetComponentField(path, type, "offset", Json::array({0, 0})));
        }
        if (type == "CircleCollider2D") {
            // The largest circle that fits inside: a rectangle of 80 by 50 gives a radius of 25.
            // Its offset is the rectangle's centre, which is not the origin when the pivot is
            // elsewhere.
            const bool sized = document.SetComponentField(path, type, "radius",
                                                          Number(std::min(size.x, size.y) / 2));
            return both(sized, document.SetComponentField(path, type, "offset", Pair(centre)));
        }
        if (type == "PolygonCollider2D") {
            Json list = Json::array();
            // The corners are already in the node's own space, so the offset has to be zero or the
            // outline would be shifted twice.
            for (const Vec2& p : RectCorners(*node)) list.push_back(Pair(p));
            const bool shaped = document.SetComponentField(path, type, "points", list);
            return both(shaped,
                        document.SetComponentField(path, type, "offset", Json::array({0, 0})));
        }
        return false;
    });
    // A fit that was already so changes nothing; otherwise the level is built again.
    if (changed) session_.Refresh();
    return changed;
}

// The flag covers the colliders and the level's marks; the outline and handles of the selected
// node are drawn either way.
void LevelTools::Draw(engine::GizmoLayer& layer, bool colliders) const {
    engine::Node* root = session_.LevelRoot();
    if (!root) return;
    if (colliders) {
        std::vector<engine::Collider2D*> all;
        root->GetComponentsInChildren(all);
        for (const engine::Collider2D* c : all) {
            const engine::Color colour = LayerColour(c->Layer());
            // Circles are drawn from centre and radius, other shapes as a closed line around their
            // world outline.
            if (const auto* circle = dynamic_cast<const engine::CircleCollider2D*>(c)) {
                const Vec2 centre = ToCanvas(circle->WorldCentre());
                const float r = circle->WorldRadius() * engine::kCanvasUnitsPerWorldUnit;
                layer.Disc(centre, r, WithAlpha(colour, 0.16f));
                layer.Ring(centre, r, colour, 5);
            } else {
                std::vector<Vec2> outline;
                for (const Vec2& p : c->WorldOutline()) outline.push_back(ToCanvas(p));
                layer.Polyline(outline, true, colour, 5);
            }
        }
        // May be null; the casts below then give null too, and their marks are left out.
        auto* level = root->GetComponent<BaseLevelControl>();
        auto label = [&](Vec2 at, const std::string& text, engine::Color colour) {
            layer.Disc(at, 24, colour);
            layer.Label(at, text, kWhite, 28);
        };
        // Checkpoints in the order a stroke must meet them.
        if (auto* multi = dynamic_cast<MultiEraseLevelControl*>(level)) {
            for (size_t s = 0; s < multi->PointParent.size(); ++s) {
                if (!multi->PointParent[s]) continue;
                // Counts only children that carry a circle and restarts with each stage, so "2.3"
                // is the third checkpoint of the second stage.
                int k = 0;
                for (const auto& child : multi->PointParent[s]->Children())
                    if (auto* point = child->GetComponent<engine::CircleCollider2D>())
                        label(ToCanvas(point->WorldCentre()),
                              std::to_string(s + 1) + "." + std::to_string(++k), kPassPoint);
            }
        } else if (auto* erase = dynamic_cast<EraseLevelControl*>(level)) {
            // The number is the place in the list, so an empty entry leaves a gap: with the second
            // one missing, the labels read 1 and 3.
            for (size_t i = 0; i < erase->Point.size(); ++i)
                if (erase->Point[i])
                    label(ToCanvas(erase->Point[i]->WorldCentre()), std::to_string(i + 1),
                          kPassPoint);
        }
        if (auto* draw = dynamic_cast<DrawLevelControl*>(level)) {
            const std::pair<engine::Collider2D*, const char*> areas[] = {{draw->StartArea, "START"},
                                                                         {draw->EndArea, "END"}};
            for (const auto& [area, name] : areas)
                if (area)
                    layer.Label(ToCanvas(area->GetNode().WorldPosition().xy()) + Vec2{0, 44}, name,
                                kPassBox, 30, kWhite);
            if (draw->Hint)
                if (const auto* line =
                        draw->Hint->GetComponentInChildren<engine::LineRenderer>(true)) {
                    // Points of a world-space line need no transform, so the identity is used;
                    // others go through the line's own node.
                    const engine::Affine2 toWorld =
                        line->useWorldSpace ? engine::Affine2{} : line->GetNode().LocalToWorld();
                    std::vector<Vec2> points;
                    for (const Vec2& p : line->points) points.push_back(ToCanvas(toWorld.Apply(p)));
                    layer.Polyline(points, false, WithAlpha(kInk, 0.55f), 8);
                    if (!points.empty())
                        layer.Label(points.front() + Vec2{0, 40}, "hint", kInk, 26, kWhite);
                }
        }
        if (auto* move = dynamic_cast<MoveLevelControl*>(level); move && move->WinPoint) {
            const Vec2 at = ToCanvas(move->WinPoint->WorldPosition().xy());
            layer.Ring(at, 30, kMoveItem, 6);
            layer.Line(at - Vec2{44, 0}, at + Vec2{44, 0}, kMoveItem, 5);
            layer.Line(at - Vec2{0, 44}, at + Vec2{0, 44}, kMoveItem, 5);
            layer.Label(at + Vec2{0, 58}, "target", kMoveItem, 28, kWhite);
        }
        // Drawn for whatever kind of level this is. The id is what LevelSolver matches with an
        // item's ItemId.
        std::vector<LevelMovePointControl*> targets;
        root->GetComponentsInChildren(targets);
        for (const auto* target : targets)
            label(ToCanvas(target->GetNode().WorldPosition().xy()),
                  "#" + std::to_string(target->id), kMoveItem);
    }

    engine::Node* node = session_.SelectedNode();
    // The root gets no outline and no handles, even when it is selected.
    if (!node || node == root) return;
    if (node->HasRect()) {
        std::vector<Vec2> outline;
        for (const Vec2& p : RectCorners(*node)) outline.push_back(CanvasOfLocal(*node, p));
        // The wider white line forms an edge around the coloured one, which keeps it visible on
        // any picture.
        layer.Polyline(outline, true, kWhite, 9);
        layer.Polyline(outline, true, kSelection, 5);
    }
    for (const Handle& h : HandlesOf(*node)) {
        switch (h.grip) {
            case Grip::Corner:
                layer.Handle(h.at, kHandleSize, kWhite, kSelection);
                break;
            case Grip::Rotate: {
                layer.Disc(h.at, kHandleSize / 2 + 3, kSelection);
                layer.Disc(h.at, kHandleSize / 2 - 2, kWhite);
                break;
            }
            case Grip::Radius:
            case Grip::BoxSize:
                layer.Handle(h.at, kHandleSize,
                             LayerColour(node->GetComponent<engine::Collider2D>()
                                             ? node->GetComponent<engine::Collider2D>()->Layer()
                                             : 0),
                             kWhite);
                break;
            case Grip::PolyCorner:
                // The larger dot marks the corner that RemoveSelectedCorner would take out.
                layer.Disc(h.at, h.index == corner_ ? 16 : 12, kWhite);
                layer.Disc(h.at, h.index == corner_ ? 12 : 8, kPassBox);
                break;
            case Grip::PolyEdge:
                layer.Disc(h.at, 12, WithAlpha(kWhite, 0.85f));
                layer.Label(h.at, "+", kPassBox, 26);
                break;
            // HandlesOf gives no handle for the body; PointerDown makes that grip itself.
            case Grip::Body:
                break;
        }
    }
}

}  // namespace editor
