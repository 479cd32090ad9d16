/*
 * Turns a collider's fields and its node's transform into the world shape that 2D probes test.
 * Creating a collider registers it with Physics2D, which compares its ShapeKey with the one from
 * the last build and calls WorldShapeAt only when they differ. WorldShapeAt refuses unusable
 * transforms, then hands over to the BuildWorldShape of the circle, box or polygon, which either
 * fills the shape or leaves it empty and may log why. The colliders' own overlap tests take the
 * same path with a temporary shape. Layer names and numbers from templates are resolved here too.
 */
#include "engine/physics/Collider2D.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "engine/core/Log.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/internal/WorldShape.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

// Incremented before use, so the first collider gets 1. Physics2D keeps its entries sorted by
// serial and binary searches them, so a serial must stay unique and unchanged.
uint64_t nextSerial = 0;

std::optional<int> LookupLayer(const Json& j) {
    if (j.is_string()) {
        const int layer = LayerMask::NameToLayer(j.get<std::string>());
        if (layer >= 0) return layer;
    } else if (j.is_number_integer()) {
        // Read at 64 bits so the range test sees the real number: 4294967302 cut to 32 bits would
        // pass as layer 6.
        const auto v = j.get<int64_t>();
        if (v >= 0 && v < 32) return static_cast<int>(v);
    }
    return std::nullopt;
}

// The larger of the two axis scales of a transform: a circle stays round under it.
float LargerAxis(const Affine2& m) {
    return std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
}

// The shift is applied before `m`, so it is in local units: under a node scaled by 2, {10, 0}
// moves the shape 20 world units.
Affine2 Translated(const Affine2& m, Vec2 by) {
    return m * Affine2{1, 0, 0, 1, by.x, by.y};
}

bool AllWithinReach(const std::vector<Vec2>& points, const Affine2& m) {
    return std::all_of(points.begin(), points.end(),
                       [&](Vec2 p) { return WithinReach(m.Apply(p)); });
}

// Takes the full size and walks round the box: extent {4, 2} about the origin gives (-2,-1),
// (2,-1), (2,1), (-2,1).
std::vector<Vec2> BoxCorners(Vec2 centre, Vec2 extent) {
    const Vec2 h = extent / 2;
    return {centre + Vec2{-h.x, -h.y}, centre + Vec2{h.x, -h.y}, centre + Vec2{h.x, h.y},
            centre + Vec2{-h.x, h.y}};
}

std::vector<Vec2> Mapped(const std::vector<Vec2>& points, const Affine2& m) {
    std::vector<Vec2> out;
    out.reserve(points.size());
    for (Vec2 p : points) out.push_back(m.Apply(p));
    return out;
}

}  // namespace

// --- layers -------------------------------------------------------------------------------------

int LayerMask::NameToLayer(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<int>(i);
    return -1;
}

// "PassPoint" (6) and "MoveItem" (8) give 64 | 256 = 320.
int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    int mask = 0;
    for (std::string_view name : names) {
        const int layer = NameToLayer(name);
        if (layer < 0)
            Log::Warning("LayerMask: no layer is named \"" + std::string(name) + "\"");
        else
            mask |= MaskOf(layer);
    }
    return mask;
}

std::string FieldCodec<PhysicsLayer>::Check(const Json& j, const TemplateCheck&) {
    if (LookupLayer(j)) return "";
    std::string names;
    for (std::string_view n : LayerMask::kNames)
        names += (names.empty() ? "" : ", ") + std::string(n);
    return "expected a layer name (" + names + ") or a number 0 to 31, got " +
           (j.is_string() ? "\"" + j.get<std::string>() + "\"" : j.dump());
}

// Falls back to layer 0, "Default", for values Check would refuse.
void FieldCodec<PhysicsLayer>::Read(const Json& j, PhysicsLayer& out, const TemplateLinker&) {
    out.value = LookupLayer(j).value_or(0);
}

// --- collider -----------------------------------------------------------------------------------

Collider2D::Collider2D() : serial_(++nextSerial) {}

// The service holds a raw pointer to this collider, so it must be dropped here if OnDestroyed has
// not already done so. A service that dies first clears `physics_` itself.
Collider2D::~Collider2D() {
    if (physics_) physics_->Remove(*this);
}

void Collider2D::OnCreated() {
    // Must come before Add, which ignores colliders that are not live.
    live_ = true;
    GetWorld().Service<Physics2D>().Add(*this);
}

void Collider2D::OnDestroyed() {
    // Cleared first, so a replacement service walking the tree can no longer take this collider
    // on.
    live_ = false;
    if (physics_) physics_->Remove(*this);
}

bool Collider2D::IsProbed() const {
    return IsActiveAndEnabled();
}

bool Collider2D::OverlapPoint(Vec2 worldPoint) const {
    float radius = 0;
    if (!UsableProbe(worldPoint, radius)) return false;
    // Built afresh instead of read from the service's fixtures, so the answer holds for a disabled
    // collider too.
    WorldShape shape;
    WorldShapeAt(GetNode().LocalToWorld(), shape);
    return !shape.Empty() && ShapeContains(shape, worldPoint);
}

bool Collider2D::OverlapCircle(Vec2 worldCentre, float worldRadius) const {
    if (!UsableProbe(worldCentre, worldRadius)) return false;
    WorldShape shape;
    WorldShapeAt(GetNode().LocalToWorld(), shape);
    return !shape.Empty() && ShapeOverlapsCircle(shape, worldCentre, worldRadius);
}

// Whatever a shape is built from must be in the key, or a change to it leaves the old fixtures in
// place. A NaN never equals itself, so such a key forces a rebuild at each look.
void Collider2D::ShapeKey(const Affine2& m, std::vector<float>& key) const {
    key.assign({m.a, m.b, m.c, m.d, m.tx, m.ty, offset.x, offset.y});
    AppendShapeKey(key);
}

void Collider2D::WorldShapeAt(const Affine2& toWorld, WorldShape& out) const {
    // Physics2D reuses one shape for all colliders; clearing it first is what lets every early
    // return mean "empty".
    out.Clear();
    if (!IsFinite(toWorld)) {
        ReportOnce(Problem::BadTransform, "its node's transform is not a number");
        return;
    }
    BuildWorldShape(toWorld, out);
}

void Collider2D::ReportOnce(Problem kind, const std::string& problem) const {
    const auto bit = static_cast<uint8_t>(kind);
    // After BadOutline (1), TooFar (4) is still logged and leaves 5; a repeat of either is silent,
    // even if the shape was fine in between.
    if (reported_ & bit) return;
    reported_ |= bit;
    Log::Warning("Collider on \"" + NodePath(GetNode()) + "\" is not probed: " + problem);
}

// --- circle -------------------------------------------------------------------------------------

std::vector<Vec2> CircleCollider2D::WorldOutline() const {
    return {WorldCentre()};
}

Vec2 CircleCollider2D::WorldCentre() const {
    return GetNode().LocalToWorld().Apply(offset);
}

float CircleCollider2D::WorldRadius() const {
    // Radius 50 under scales 2 and 3 gives 150.
    return radius * LargerAxis(GetNode().LocalToWorld());
}

void CircleCollider2D::Describe(FieldList<CircleCollider2D>& f) {
    Collider2D::Describe(f);
    f.Field("radius", &CircleCollider2D::radius);
}

void CircleCollider2D::AppendShapeKey(std::vector<float>& key) const {
    key.push_back(radius);
}

void CircleCollider2D::BuildWorldShape(const Affine2& toWorld, WorldShape& out) const {
    // The negated test also catches NaN, which fails every comparison; infinity passes it and
    // needs the second one.
    if (!(radius > 0) || !std::isfinite(radius)) {
        char text[64];
        std::snprintf(text, sizeof text, "its radius %g is not above 0", radius);
        ReportOnce(Problem::BadOutline, text);
        return;
    }
    // A node scaled to nothing (while it pops in, say) has no circle to probe: nothing to log.
    switch (SetWorldCircle(toWorld.Apply(offset), radius * LargerAxis(toWorld), out)) {
        case ShapeFault::TooFar:
            ReportOnce(Problem::TooFar, "it lies too far out");
            break;
        case ShapeFault::BadTransform:
            ReportOnce(Problem::BadTransform, "its world size is not a number");
            break;
        case ShapeFault::Degenerate:
        case ShapeFault::None:
            break;
    }
}

// --- box ----------------------------------------------------------------------------------------

void BoxCollider2D::LocalBox(Vec2& centre, Vec2& extent) const {
    // Only both zeros select the rectangle; {0, 40} is taken literally and later refused as having
    // no area.
    if (size == Vec2{0, 0}) {
        const Node& node = GetNode();
        extent = node.RectSize();
        centre = node.RectMin() + extent / 2 + offset;
    } else {
        // A negative size means the same box: {-30, 20} becomes 30 by 20.
        extent = {std::fabs(size.x), std::fabs(size.y)};
        centre = offset;
    }
}

std::vector<Vec2> BoxCollider2D::WorldOutline() const {
    Vec2 centre, extent;
    LocalBox(centre, extent);
    return Mapped(BoxCorners(centre, extent), GetNode().LocalToWorld());
}

void BoxCollider2D::Describe(FieldList<BoxCollider2D>& f) {
    Collider2D::Describe(f);
    f.Field("size", &BoxCollider2D::size);
}

// Stores the resolved box, not `size`, so resizing the node's rectangle also triggers a rebuild.
void BoxCollider2D::AppendShapeKey(std::vector<float>& key) const {
    Vec2 centre, extent;
    LocalBox(centre, extent);
    key.insert(key.end(), {centre.x, centre.y, extent.x, extent.y});
}

void BoxCollider2D::BuildWorldShape(const Affine2& toWorld, WorldShape& out) const {
    Vec2 centre, extent;
    LocalBox(centre, extent);
    if (!(extent.x > 0 && extent.y > 0) || !IsFinite(centre) || !IsFinite(extent)) {
        ReportOnce(Problem::BadOutline, "the box has no area");
        return;
    }
    const std::vector<Vec2> corners = BoxCorners(centre, extent);
    if (!AllWithinReach(corners, toWorld)) {
        ReportOnce(Problem::TooFar, "it lies too far out");
        return;
    }
    AddWorldPiece(corners, toWorld, out);
}

// --- polygon ------------------------------------------------------------------------------------

std::vector<Vec2> PolygonCollider2D::WorldOutline() const {
    return Mapped(points, Translated(GetNode().LocalToWorld(), offset));
}

void PolygonCollider2D::Describe(FieldList<PolygonCollider2D>& f) {
    Collider2D::Describe(f);
    f.Field("points", &PolygonCollider2D::points);
}

void PolygonCollider2D::AppendShapeKey(std::vector<float>& key) const {
    for (Vec2 p : points) key.insert(key.end(), {p.x, p.y});
}

void PolygonCollider2D::BuildWorldShape(const Affine2& toWorld, WorldShape& out) const {
    // Splitting depends on the points alone, so a moving node or a new offset reuses the pieces.
    if (!split_ || splitFrom_ != points) {
        splitFrom_ = points;
        localPieces_ = SplitConvex(points);
        split_ = true;
    }
    if (localPieces_.empty()) {
        ReportOnce(Problem::BadOutline,
                   "the outline has fewer than 3 distinct points, no area or over 256 points");
        return;
    }
    const Affine2 m = Translated(toWorld, offset);
    // Checked before any piece is added, so one point too far out refuses the whole collider
    // instead of leaving part of it.
    if (!AllWithinReach(points, m)) {
        ReportOnce(Problem::TooFar, "it lies too far out");
        return;
    }
    // Each piece becomes its own fixture in Physics2D, which reduces several hits on one collider
    // to one.
    for (const auto& piece : localPieces_) AddWorldPiece(piece, m, out);
}

}  // namespace engine
