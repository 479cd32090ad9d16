/*
 * Builds flat shapes as lists of triangles and cuts them down to the part a fill amount shows.
 * ShapeTriangles picks the outline for a kind; curved outlines are made of EllipseRim points, with
 * Segments setting how fine the curve is. ClipToFill asks FillRegion for convex pieces and cuts
 * each triangle against each piece, edge by edge. That cutting keeps the left side of an edge, so
 * pieces and triangles have to run counter-clockwise (y up), and SignedArea serves to turn those
 * that do not. The functions share no state.
 */
#include "engine/render/internal/Geometry.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegrees = kPi / 180.0f;

// Positive when b lies counter-clockwise from a (y up), zero when they are parallel; the clipping,
// winding and ear tests rest on this sign.
float Cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// Segments for a curve of radius r (in units) so each step is a few pixels long.
int Segments(float radius, float sweepDegrees, float unitsPerPixel) {
    // Compared before converting: a NaN or endless size from a template must not reach an int.
    const float steps = std::abs(radius) / std::max(unitsPerPixel, 1e-3f) * 0.75f;
    // A full turn takes 24 to 160 steps: a NaN fails the first test and gives 24, an infinite
    // value gives 160. For radius 100 at one unit per pixel, steps is 75, and a 90 degree sweep
    // gets a quarter of that, 18.75, rounded up to 19.
    const int full = steps >= 24 ? (steps < 160 ? static_cast<int>(steps) : 160) : 24;
    const float share = std::abs(sweepDegrees) / 360.0f;
    if (!(share > 0)) return 2;
    return std::max(2,
                    static_cast<int>(std::ceil(static_cast<float>(full) * std::min(share, 1.0f))));
}

void Fan(Triangles& out, Vec2 center, const std::vector<Vec2>& rim, bool closed) {
    const size_t n = rim.size();
    // A closed fan has n triangles, the last joining the final rim point to the first; an open one
    // has n - 1.
    for (size_t i = 0; i + 1 < n + (closed ? 1 : 0); ++i) {
        const Vec2 a = rim[i], b = rim[(i + 1) % n];
        // Rims often repeat a point where arcs meet or a full turn closes; the triangle between
        // the two copies has no area, and the software renderer would draw it as a line.
        if (Vec2::Distance(a, b) < 1e-3f) continue;
        out.push_back(center);
        out.push_back(a);
        out.push_back(b);
    }
}

void Quad(Triangles& out, Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    out.insert(out.end(), {a, b, c, a, c, d});
}

std::vector<Vec2> EllipseRim(Vec2 c, Vec2 r, float fromDeg, float sweepDeg, int segments) {
    std::vector<Vec2> rim;
    rim.reserve(static_cast<size_t>(segments) + 1);
    for (int i = 0; i <= segments; ++i) {
        const float a = (fromDeg + sweepDeg * static_cast<float>(i) / segments) * kDegrees;
        rim.push_back({c.x + r.x * std::cos(a), c.y + r.y * std::sin(a)});
    }
    // A full turn ends exactly where it began: two spokes a rounding error apart are not drawn
    // watertight, and the pixels between them are blended twice (a seam in see-through shapes).
    if (std::abs(sweepDeg) >= 360 && rim.size() > 1) rim.back() = rim.front();
    return rim;
}

// Sutherland-Hodgman: the part of `poly` on the left of the directed edge a→b.
std::vector<Vec2> ClipByEdge(const std::vector<Vec2>& poly, Vec2 a, Vec2 b) {
    std::vector<Vec2> out;
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
        const Vec2 p = poly[i], q = poly[(i + 1) % n];
        // dp and dq are signed distances from the edge line, scaled by the edge's length; zero
        // counts as inside.
        const float dp = Cross(b - a, p - a), dq = Cross(b - a, q - a);
        if (dp >= 0) out.push_back(p);
        // The side p→q crosses the line where the distance falls to zero: with dp = 3 and dq = -1
        // that is 3/4 of the way to q. The signs differ here, so the divisor is not zero.
        if ((dp >= 0) != (dq >= 0)) out.push_back(p + (q - p) * (dp / (dp - dq)));
    }
    return out;
}

// Shoelace sum: positive for counter-clockwise corners with y up, negative for clockwise.
float SignedArea(const std::vector<Vec2>& poly) {
    float a = 0;
    for (size_t i = 0; i < poly.size(); ++i) a += Cross(poly[i], poly[(i + 1) % poly.size()]);
    return a / 2;
}

// Point on the unit square's boundary in the direction of `degrees`.
Vec2 SquareRim(float degrees) {
    const float a = degrees * kDegrees;
    const Vec2 d{std::cos(a), std::sin(a)};
    // Dividing by the larger component puts that one at ±1: 45 degrees gives the corner (1, 1), 30
    // degrees gives about (1, 0.58).
    return d / std::max(std::abs(d.x), std::abs(d.y));
}

}  // namespace

ShapeKind ShapeFromSprite(std::string_view sprite) {
    if (sprite.empty()) return ShapeKind::Rect;
    constexpr std::string_view prefix = "shape:";
    if (sprite.substr(0, prefix.size()) != prefix) return ShapeKind::None;
    const std::string_view name = sprite.substr(prefix.size());
    if (name == "rect") return ShapeKind::Rect;
    if (name == "roundrect") return ShapeKind::RoundRect;
    if (name == "circle") return ShapeKind::Circle;
    if (name == "ring") return ShapeKind::Ring;
    if (name == "polygon") return ShapeKind::Polygon;
    if (name == "sector") return ShapeKind::Sector;
    if (name == "glow") return ShapeKind::Glow;
    return ShapeKind::None;
}

Triangles ShapeTriangles(ShapeKind kind, const LocalRect& rect, const Image& params,
                         float unitsPerPixel) {
    Triangles out;
    const Vec2 c = rect.Center();
    const Vec2 half = rect.size * 0.5f;
    const Vec2 lo = rect.min, hi = rect.Max();
    switch (kind) {
        case ShapeKind::None:
            break;
        case ShapeKind::Rect:
            Quad(out, lo, {hi.x, lo.y}, hi, {lo.x, hi.y});
            break;
        case ShapeKind::RoundRect: {
            // The radius is held to half the shorter side: a 100 by 40 rectangle asked for 30 gets
            // 20, and the arcs on each short side then meet in one point, which Fan skips.
            const float r = std::clamp(params.cornerRadius, 0.0f, std::min(half.x, half.y));
            if (r <= 0) return ShapeTriangles(ShapeKind::Rect, rect, params, unitsPerPixel);
            const int seg = Segments(r, 90, unitsPerPixel);
            std::vector<Vec2> rim;
            const Vec2 corners[4] = {{hi.x - r, hi.y - r},
                                     {lo.x + r, hi.y - r},
                                     {lo.x + r, lo.y + r},
                                     {hi.x - r, lo.y + r}};
            // Corners are listed counter-clockwise from the top right, so arc k starts at 90·k
            // degrees and the arcs join into one rim; the straight sides come from linking one
            // arc's end to the next one's start.
            for (int k = 0; k < 4; ++k) {
                auto arc = EllipseRim(corners[k], {r, r}, 90.0f * k, 90, seg);
                rim.insert(rim.end(), arc.begin(), arc.end());
            }
            Fan(out, c, rim, true);
            break;
        }
        case ShapeKind::Circle:
        case ShapeKind::Glow:
            Fan(out, c,
                EllipseRim(c, half, 0, 360, Segments(std::max(half.x, half.y), 360, unitsPerPixel)),
                true);
            break;
        case ShapeKind::Ring: {
            const float w = std::clamp(params.ringWidth, 0.0f, std::min(half.x, half.y));
            const int seg = Segments(std::max(half.x, half.y), 360, unitsPerPixel);
            const auto outer = EllipseRim(c, half, 0, 360, seg);
            // Both rims use the same segment count, so point i of one faces point i of the other.
            // A width of half the shorter side closes the hole along that axis.
            const auto inner = EllipseRim(c, half - Vec2{w, w}, 0, 360, seg);
            for (int i = 0; i < seg; ++i) Quad(out, inner[i], outer[i], outer[i + 1], inner[i + 1]);
            break;
        }
        case ShapeKind::Polygon:
            return TriangulatePolygon(params.points);
        case ShapeKind::Sector: {
            const float sweep = std::clamp(params.sectorSweep, -360.0f, 360.0f);
            if (sweep == 0) break;
            // The fan stays open so that its straight sides are the two radii; a full turn still
            // closes, as EllipseRim makes its last point equal the first.
            Fan(out, c,
                EllipseRim(c, half, params.sectorStart, sweep,
                           Segments(std::max(half.x, half.y), sweep, unitsPerPixel)),
                false);
            break;
        }
    }
    return out;
}

Triangles TriangulatePolygon(const std::vector<Vec2>& input) {
    Triangles out;
    std::vector<Vec2> poly = input;
    if (poly.size() < 3) return out;
    if (SignedArea(poly) < 0) std::reverse(poly.begin(), poly.end());
    // Ear clipping; a self-crossing outline has no ear at some point, then the rest is fanned.
    std::vector<size_t> idx(poly.size());
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
    // Zero rounds sends a polygon over the limit straight to the fan at the end.
    size_t guard = idx.size() <= kMaxEarClippedCorners ? idx.size() * idx.size() : 0;
    while (idx.size() > 3 && guard-- > 0) {
        bool clipped = false;
        for (size_t i = 0; i < idx.size(); ++i) {
            const Vec2 a = poly[idx[(i + idx.size() - 1) % idx.size()]];
            const Vec2 b = poly[idx[i]];
            const Vec2 c = poly[idx[(i + 1) % idx.size()]];
            if (Cross(b - a, c - b) <= 0) continue;  // reflex corner
            bool empty = true;
            for (size_t j : idx) {
                const Vec2 p = poly[j];
                // Points are compared by position, so a corner that repeats one of the ear's own
                // does not block it.
                if (p == a || p == b || p == c) continue;
                if (Cross(b - a, p - a) >= 0 && Cross(c - b, p - b) >= 0 &&
                    Cross(a - c, p - c) >= 0) {
                    empty = false;
                    break;
                }
            }
            if (!empty) continue;
            out.insert(out.end(), {a, b, c});
            idx.erase(idx.begin() + static_cast<ptrdiff_t>(i));
            clipped = true;
            break;
        }
        if (!clipped) break;
    }
    // After full clipping three corners remain, and this adds the last triangle.
    for (size_t i = 1; i + 1 < idx.size(); ++i)
        out.insert(out.end(), {poly[idx[0]], poly[idx[i]], poly[idx[i + 1]]});
    return out;
}

std::vector<std::vector<Vec2>> FillRegion(const LocalRect& rect, FillMethod method, int origin,
                                          bool clockwise, float amount) {
    amount = std::clamp(amount, 0.0f, 1.0f);
    std::vector<std::vector<Vec2>> pieces;
    if (amount <= 0) return pieces;
    const Vec2 lo = rect.min, hi = rect.Max();
    // The corners run counter-clockwise when a is the lower left one, as ClipByEdge needs.
    auto box = [&](Vec2 a, Vec2 b) { pieces.push_back({a, {b.x, a.y}, b, {a.x, b.y}}); };
    switch (method) {
        case FillMethod::Horizontal: {
            const float w = rect.size.x * amount;
            if (origin == 1)
                box({hi.x - w, lo.y}, hi);
            else
                box(lo, {lo.x + w, hi.y});
            break;
        }
        case FillMethod::Vertical: {
            const float h = rect.size.y * amount;
            if (origin == 1)
                box({lo.x, hi.y - h}, hi);
            else
                box(lo, {hi.x, lo.y + h});
            break;
        }
        case FillMethod::Radial360: {
            // Angles are taken on the unit square and stretched over the rectangle, so half
            // the amount is always half the picture, whatever its aspect.
            static constexpr float kOriginDegrees[4] = {-90, 0, 90, 180};
            // Origins 0 to 3 stand for bottom, right, top and left; other values are pulled into
            // that range.
            const float start = kOriginDegrees[std::clamp(origin, 0, 3)];
            const float sweep = 360.0f * amount * (clockwise ? -1.0f : 1.0f);
            std::vector<float> angles{start};
            // The turn is split at each corner of the square it passes, or a triangle would cut
            // that corner off. From the top (90), clockwise with amount 0.25, the sweep is -90; 45
            // lies at along = 0.5, so the angles are 90, 45, 0 and the two triangles cover the top
            // right quarter.
            for (int k = -8; k <= 8; ++k) {
                const float corner = 45.0f + 90.0f * k;
                const float along = (corner - start) / sweep;
                if (along > 0 && along < 1) angles.push_back(corner);
            }
            angles.push_back(start + sweep);
            // Sorting by share of the sweep gives the right order for negative sweeps too.
            std::sort(angles.begin(), angles.end(),
                      [&](float a, float b) { return (a - start) / sweep < (b - start) / sweep; });
            auto map = [&](Vec2 unit) { return rect.Center() + unit * (rect.size * 0.5f); };
            for (size_t i = 0; i + 1 < angles.size(); ++i) {
                std::vector<Vec2> tri{rect.Center(), map(SquareRim(angles[i])),
                                      map(SquareRim(angles[i + 1]))};
                // A clockwise sweep lists the rim points the wrong way round for clipping.
                if (SignedArea(tri) < 0) std::swap(tri[1], tri[2]);
                pieces.push_back(std::move(tri));
            }
            break;
        }
    }
    return pieces;
}

Triangles ClipToFill(const Triangles& triangles, const LocalRect& rect, FillMethod method,
                     int origin, bool clockwise, float amount) {
    if (amount >= 1) return triangles;
    Triangles out;
    const auto pieces = FillRegion(rect, method, origin, clockwise, amount);
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        std::vector<Vec2> tri{triangles[t], triangles[t + 1], triangles[t + 2]};
        if (SignedArea(tri) < 0) std::swap(tri[1], tri[2]);
        for (const auto& piece : pieces) {
            std::vector<Vec2> poly = tri;
            // Each edge cuts away what lies outside it; what is left after the last one is the
            // triangle's share of this piece, still convex, so it can be fanned from its first
            // point.
            for (size_t e = 0; e < piece.size() && poly.size() >= 3; ++e)
                poly = ClipByEdge(poly, piece[e], piece[(e + 1) % piece.size()]);
            if (poly.size() < 3 || SignedArea(poly) < 1e-6f) continue;  // nothing left to draw
            for (size_t i = 1; i + 1 < poly.size(); ++i)
                out.insert(out.end(), {poly[0], poly[i], poly[i + 1]});
        }
    }
    return out;
}

Triangles StrokeTriangles(const std::vector<Vec2>& points, float width, float unitsPerPixel) {
    Triangles out;
    if (points.empty() || width <= 0) return out;
    const float r = width / 2;
    const int seg = std::max(8, Segments(r, 360, unitsPerPixel) / 2);
    auto disc = [&](Vec2 p) { Fan(out, p, EllipseRim(p, {r, r}, 0, 360, seg), true); };
    disc(points[0]);
    for (size_t i = 1; i < points.size(); ++i) {
        const Vec2 a = points[i - 1], b = points[i];
        const Vec2 d = b - a;
        const float len = d.Length();
        // A repeated point has its disc already and would divide by zero below.
        if (len <= 0) continue;
        // n is perpendicular to the segment and as long as half the width.
        const Vec2 n = Vec2{-d.y, d.x} * (r / len);
        Quad(out, a + n, a - n, b - n, b + n);
        disc(b);
    }
    return out;
}

float Area(const Triangles& triangles) {
    float area = 0;
    // Absolute values make the winding irrelevant; overlapping triangles each count in full.
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        area +=
            std::abs(Cross(triangles[t + 1] - triangles[t], triangles[t + 2] - triangles[t])) / 2;
    return area;
}

}  // namespace engine
