/*
 * Turns outlines and circles into world-space shapes that Box2D accepts, and answers point and
 * circle tests against them. SplitConvex cleans an outline, winds it counter-clockwise and cuts it
 * into convex local pieces. AddWorldPiece then maps one piece at a time through a transform,
 * rebuilds its hull and appends it, or rejects it and leaves the output alone. Circles take the
 * shorter way through SetWorldCircle. The tests build temporary Box2D shapes on each call, so
 * nothing is shared between calls.
 */
#include "engine/physics/internal/WorldShape.h"

#include <algorithm>
#include <cmath>

#include <box2d/box2d.h>

#include "engine/scene/Node.h"

namespace engine {
namespace {

// A full piece goes to b2PolygonShape::Set as it is, so the build must fail if Box2D's limit ever
// drops below ours.
static_assert(kMaxPieceVertices <= b2_maxPolygonVertices);

// Box2D merges polygon points closer than half its linear slop; welding at twice that keeps
// every point we hand over distinct in its eyes too.
constexpr float kWeld = b2_linearSlop;
// A piece thinner than this (twice its area over its longest side) could come out of Box2D's own
// hull with fewer than three points, which asserts. One canvas unit is about 0.0052.
constexpr float kThinnest = b2_linearSlop;
// Templates give outlines by hand; a few dozen points is a lot. Ear clipping is cubic at worst.
constexpr size_t kMostOutlinePoints = 256;

// Positive when b lies counter-clockwise from a. The sign convention of every turn, area and
// inside test below rests on this.
float Cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// Summed about the first point: products of whole coordinates lose a small piece's area once it
// lies a few dozen units out, and a piece Box2D finds flatter than we did aborts.
float SignedArea(const std::vector<Vec2>& p) {
    // Positive for counter-clockwise outlines, negative for clockwise ones, and zero for fewer
    // than three points because the loop never runs.
    float twice = 0;
    for (size_t i = 1; i + 1 < p.size(); ++i) twice += Cross(p[i] - p[0], p[i + 1] - p[0]);
    return twice / 2;
}

// Drops repeated points and points on a straight line through their neighbours.
std::vector<Vec2> CleanOutline(const std::vector<Vec2>& outline) {
    // An empty result means the outline is unusable: no points, a non-finite point, no extent or
    // no area.
    if (outline.empty()) return {};
    Vec2 lo = outline[0], hi = outline[0];
    for (Vec2 p : outline) {
        if (!IsFinite(p)) return {};
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    // Finite points can still be so far apart that the length overflows, hence the second check.
    // Both tolerances scale with the outline's size: an extent of 100 gives 1e-4 for equal points
    // and 1e-5 for flat corners.
    const float extent = (hi - lo).Length();
    if (!(extent > 0) || !std::isfinite(extent)) return {};
    const float same = extent * 1e-6f;
    const float flat = extent * extent * 1e-9f;

    // Compares each point with the last one kept, then trims the end where an outline repeats its
    // first point to close itself.
    std::vector<Vec2> p;
    for (Vec2 q : outline)
        if (p.empty() || Vec2::Distance(p.back(), q) > same) p.push_back(q);
    while (p.size() > 1 && Vec2::Distance(p.front(), p.back()) <= same) p.pop_back();

    bool changed = true;
    // Erasing a point changes the corners of both its neighbours, so the scan starts over after
    // each removal. A spike that doubles back on itself also has a zero cross product and goes the
    // same way.
    while (changed && p.size() >= 3) {
        changed = false;
        for (size_t i = 0; i < p.size() && p.size() >= 3; ++i) {
            const Vec2 a = p[(i + p.size() - 1) % p.size()], b = p[i], c = p[(i + 1) % p.size()];
            if (std::fabs(Cross(b - a, c - b)) <= flat) {
                p.erase(p.begin() + static_cast<long>(i));
                changed = true;
                break;
            }
        }
    }
    if (p.size() < 3 || std::fabs(SignedArea(p)) <= flat) return {};
    return p;
}

// Needs a counter-clockwise triangle. Points on an edge count as inside, so an ear that touches
// another vertex is not cut.
bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return Cross(b - a, p - a) >= 0 && Cross(c - b, p - b) >= 0 && Cross(a - c, p - c) >= 0;
}

// Fans out from p[0], which is only valid for a convex outline. Ten points give 0 to 7 as the
// first piece and 0, 7, 8, 9 as the second: the step is 6, and point 7 is in both.
std::vector<std::vector<Vec2>> FanSplit(const std::vector<Vec2>& p) {
    std::vector<std::vector<Vec2>> pieces;
    const size_t n = p.size();
    // Each piece shares its first side with the last one, so together they cover the outline.
    for (size_t i = 1; i + 1 < n; i += kMaxPieceVertices - 2) {
        std::vector<Vec2> piece{p[0]};
        for (size_t j = i; j < n && j < i + kMaxPieceVertices - 1; ++j) piece.push_back(p[j]);
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

// Expects counter-clockwise points. The ring holds indices into p, and each pass removes exactly
// one, so n points yield at most n - 2 triangles.
std::vector<std::vector<Vec2>> EarClip(const std::vector<Vec2>& p) {
    std::vector<std::vector<Vec2>> triangles;
    std::vector<size_t> ring(p.size());
    for (size_t i = 0; i < ring.size(); ++i) ring[i] = i;
    auto corner = [&](size_t k) {
        const size_t m = ring.size();
        return std::array<size_t, 3>{ring[(k + m - 1) % m], ring[k], ring[(k + 1) % m]};
    };
    // Strictly greater than zero, so flat corners never become zero-area triangles.
    auto convex = [&](const std::array<size_t, 3>& t) {
        return Cross(p[t[1]] - p[t[0]], p[t[2]] - p[t[1]]) > 0;
    };
    while (ring.size() > 3) {
        size_t cut = ring.size();
        for (size_t k = 0; k < ring.size() && cut == ring.size(); ++k) {
            const auto t = corner(k);
            if (!convex(t)) continue;
            bool empty = true;
            // An ear may be cut only if no other point still in the ring lies in its triangle;
            // otherwise the triangle would cover ground outside the outline.
            for (size_t j : ring) {
                if (j == t[0] || j == t[1] || j == t[2]) continue;
                if (InTriangle(p[j], p[t[0]], p[t[1]], p[t[2]])) {
                    empty = false;
                    break;
                }
            }
            if (empty) cut = k;
        }
        if (cut == ring.size()) {
            // A crossing outline has no clean ear left: cut any convex corner so the loop ends.
            cut = 0;
            for (size_t k = 0; k < ring.size(); ++k)
                if (convex(corner(k))) {
                    cut = k;
                    break;
                }
        }
        const auto t = corner(cut);
        // When no corner was convex, cut is 0 and that point leaves the ring without a triangle.
        if (convex(t)) triangles.push_back({p[t[0]], p[t[1]], p[t[2]]});
        ring.erase(ring.begin() + static_cast<long>(cut));
    }
    // With three indices left, corner(1) is ring[0], ring[1], ring[2] in order.
    const auto t = corner(1);
    if (convex(t)) triangles.push_back({p[t[0]], p[t[1]], p[t[2]]});
    return triangles;
}

}  // namespace

bool IsFinite(const Affine2& m) {
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
           std::isfinite(m.tx) && std::isfinite(m.ty);
}

bool IsFinite(Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// NaN fails both comparisons, so it counts as out of reach.
bool WithinReach(Vec2 p) {
    return std::fabs(p.x) <= kFarthestProbed && std::fabs(p.y) <= kFarthestProbed;
}

bool UsableProbe(Vec2 centre, float& radius) {
    if (!IsFinite(centre) || !WithinReach(centre) || !std::isfinite(radius) || radius < 0)
        return false;
    // The longest distance between two points in reach is the square's diagonal, about 28284
    // units, which is under the cap of 30000.
    radius = std::min(radius, 3 * kFarthestProbed);
    return true;
}

std::vector<std::vector<Vec2>> SplitConvex(const std::vector<Vec2>& outline) {
    // Refused before any work, because the clipping cost grows so steeply. Callers get the same
    // empty result as for an outline without area.
    if (outline.size() > kMostOutlinePoints) return {};
    std::vector<Vec2> p = CleanOutline(outline);
    if (p.empty()) return {};
    // The convexity check and the ear test both read a left turn as convex, so clockwise outlines
    // must be reversed first.
    if (SignedArea(p) < 0) std::reverse(p.begin(), p.end());
    bool isConvex = true;
    for (size_t i = 0; i < p.size() && isConvex; ++i)
        isConvex =
            Cross(p[(i + 1) % p.size()] - p[i], p[(i + 2) % p.size()] - p[(i + 1) % p.size()]) > 0;
    return isConvex ? FanSplit(p) : EarClip(p);
}

bool AddWorldPiece(const std::vector<Vec2>& localPiece, const Affine2& toWorld, WorldShape& out) {
    // Works on local copies until the end, so a false return leaves the pieces already in out
    // untouched.
    std::vector<Vec2> points;
    for (Vec2 local : localPiece) {
        const Vec2 w = toWorld.Apply(local);
        if (!IsFinite(w) || !WithinReach(w)) return false;
        bool welded = false;
        // A transform with a small scale can bring separate local points together. Each point is
        // compared with all those kept, not only the last one.
        for (Vec2 q : points) welded = welded || Vec2::Distance(q, w) < kWeld;
        if (!welded) points.push_back(w);
    }
    if (points.size() < 3) return false;

    // Convex hull, counter-clockwise, without collinear points (Andrew's monotone chain).
    std::sort(points.begin(), points.end(),
              [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // The lower and upper chains together can briefly need more slots than there are points,
    // because the start point is stored again at the end.
    std::vector<Vec2> hull(2 * points.size());
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && Cross(hull[k - 1] - hull[k - 2], points[i] - hull[k - 2]) <= 0) --k;
        hull[k++] = points[i];
    }
    // The bound stops the upper chain from popping points of the finished lower one. Rebuilding
    // the hull also restores counter-clockwise order after a mirroring transform.
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && Cross(hull[k - 1] - hull[k - 2], points[i] - hull[k - 2]) <= 0) --k;
        hull[k++] = points[i];
    }
    // The last entry repeats the first, so it is cut off.
    hull.resize(k - 1);
    if (hull.size() < 3 || hull.size() > static_cast<size_t>(kMaxPieceVertices)) return false;

    float longest = 0;
    for (size_t i = 0; i < hull.size(); ++i)
        longest = std::max(longest, Vec2::Distance(hull[i], hull[(i + 1) % hull.size()]));
    // Twice the area over the longest side is the height above that side for a triangle: sides 3,
    // 4 and 5 give 12 / 5 = 2.4. The division is sound because welding keeps hull points apart.
    if (2 * SignedArea(hull) / longest < kThinnest) return false;

    ConvexPiece piece;
    piece.count = static_cast<int>(hull.size());
    std::copy(hull.begin(), hull.end(), piece.v.begin());
    out.kind = WorldShape::Kind::Pieces;
    out.pieces.push_back(piece);
    return true;
}

ShapeFault SetWorldCircle(Vec2 centre, float radius, WorldShape& out) {
    // Cleared first, so after a fault the shape reads as empty instead of keeping its former
    // contents.
    out.Clear();
    if (!IsFinite(centre) || !std::isfinite(radius)) return ShapeFault::BadTransform;
    // Tested after the finite check, so a NaN radius is reported as a bad transform and not as
    // degenerate.
    if (!(radius > 0)) return ShapeFault::Degenerate;
    if (!WithinReach(centre) || radius > kFarthestProbed) return ShapeFault::TooFar;
    out.kind = WorldShape::Kind::Circle;
    out.centre = centre;
    out.radius = radius;
    return ShapeFault::None;
}

void ToBox2D(const ConvexPiece& piece, b2PolygonShape& out) {
    b2Vec2 v[kMaxPieceVertices];
    for (int i = 0; i < piece.count; ++i) v[i].Set(piece.v[i].x, piece.v[i].y);
    out.Set(v, piece.count);
    out.m_radius = 0;
}

bool ShapeContains(const WorldShape& shape, Vec2 point) {
    // Shapes are stored in world units already, so Box2D gets an identity transform here.
    const b2Transform identity = b2Transform(b2Vec2_zero, b2Rot(0));
    const b2Vec2 p(point.x, point.y);
    if (shape.kind == WorldShape::Kind::Circle) {
        b2CircleShape circle;
        circle.m_p.Set(shape.centre.x, shape.centre.y);
        circle.m_radius = shape.radius;
        return circle.TestPoint(identity, p);
    }
    for (const ConvexPiece& piece : shape.pieces) {
        b2PolygonShape polygon;
        ToBox2D(piece, polygon);
        if (polygon.TestPoint(identity, p)) return true;
    }
    // An empty shape has no pieces and ends up here too.
    return false;
}

bool ShapeOverlapsCircle(const WorldShape& shape, Vec2 centre, float radius) {
    const b2Transform identity = b2Transform(b2Vec2_zero, b2Rot(0));
    b2CircleShape probe;
    probe.m_p.Set(centre.x, centre.y);
    probe.m_radius = radius;
    if (shape.kind == WorldShape::Kind::Circle) {
        b2CircleShape circle;
        circle.m_p.Set(shape.centre.x, shape.centre.y);
        circle.m_radius = shape.radius;
        return b2TestOverlap(&circle, 0, &probe, 0, identity, identity);
    }
    // Pieces are tried one by one and the first hit decides; pieces that share a side cannot cause
    // a double result.
    for (const ConvexPiece& piece : shape.pieces) {
        b2PolygonShape polygon;
        ToBox2D(piece, polygon);
        if (b2TestOverlap(&polygon, 0, &probe, 0, identity, identity)) return true;
    }
    return false;
}

}  // namespace engine
