#include "engine/render/internal/ShapeRaster.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegrees = kPi / 180.0f;
// Larger pictures are never asked for by the renderer; a caller that does gets nothing.
constexpr int kMaxSide = 8192;

float Cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// Signed distance (negative inside) to an ellipse around the origin with radii r: exact for a
// circle, a first-order estimate otherwise, which is all a one-pixel edge needs.
float EllipseDistance(Vec2 p, Vec2 r) {
    if (r.x <= 0 || r.y <= 0) return std::numeric_limits<float>::max();
    const Vec2 q{p.x / r.x, p.y / r.y};
    const float len = q.Length();
    if (len < 1e-6f) return -std::min(r.x, r.y);
    const Vec2 grad{q.x / (r.x * len), q.y / (r.y * len)};
    return (len - 1) / std::max(grad.Length(), 1e-9f);
}

// Signed distance to a rectangle of half size `half` around the origin with rounded corners.
float RoundBoxDistance(Vec2 p, Vec2 half, float radius) {
    const Vec2 q{std::abs(p.x) - half.x + radius, std::abs(p.y) - half.y + radius};
    const Vec2 outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
    return outside.Length() + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

// Whether `p` lies in the wedge from the direction `from` counter-clockwise to `to` (`sweep`
// degrees). Its first edge belongs to it and its last does not, so wedges that follow one
// another claim a point on their shared edge once.
bool InWedge(Vec2 p, Vec2 from, Vec2 to, float sweep) {
    if (sweep >= 360) return true;
    const bool afterFrom = Cross(from, p) >= 0;
    const bool beforeTo = Cross(p, to) > 0;
    return sweep <= 180 ? afterFrom && beforeTo : afterFrom || beforeTo;
}

float PolygonDistance(Vec2 p, const std::vector<Vec2>& poly) {
    float best = std::numeric_limits<float>::max();
    bool inside = false;
    const size_t n = poly.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vec2 a = poly[j], b = poly[i];
        const Vec2 ab = b - a;
        const float len2 = ab.x * ab.x + ab.y * ab.y;
        const float t =
            len2 > 0 ? std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2, 0.0f, 1.0f)
                     : 0.0f;
        best = std::min(best, Vec2::Distance(p, a + ab * t));
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) / (b.y - a.y) * ab.x)
            inside = !inside;
    }
    return inside ? -best : best;
}

uint8_t Coverage(float distancePx) {
    const float c = std::clamp(0.5f - distancePx, 0.0f, 1.0f);
    return static_cast<uint8_t>(c * 255.0f + 0.5f);
}

bool Finite(const LocalRect& r) {
    return std::isfinite(r.min.x) && std::isfinite(r.min.y) && std::isfinite(r.size.x) &&
           std::isfinite(r.size.y);
}

}  // namespace

bool CanRasterise(ShapeKind kind, const Image& params) {
    switch (kind) {
        case ShapeKind::RoundRect:
        case ShapeKind::Circle:
        case ShapeKind::Ring:
        case ShapeKind::Sector:
        case ShapeKind::Glow:
            return true;
        case ShapeKind::Polygon:
            return params.points.size() >= 3 && params.points.size() <= kMaxRasterisedCorners;
        default:
            return false;
    }
}

LocalRect ShapeExtent(ShapeKind kind, const LocalRect& rect, const Image& params) {
    if (kind == ShapeKind::Polygon && params.points.size() >= 3) {
        Vec2 lo = params.points[0], hi = lo;
        for (const Vec2& p : params.points) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
        return {lo, hi - lo};
    }
    if (kind != ShapeKind::Sector) return rect;
    const float sweep = std::clamp(params.sectorSweep, -360.0f, 360.0f);
    if (std::abs(sweep) >= 360 || !std::isfinite(params.sectorStart)) return rect;
    const float from = sweep >= 0 ? params.sectorStart : params.sectorStart + sweep;
    const float span = std::abs(sweep);
    const Vec2 c = rect.Center(), half = rect.size * 0.5f;
    const auto at = [&](float deg) {
        return Vec2{c.x + half.x * std::cos(deg * kDegrees),
                    c.y + half.y * std::sin(deg * kDegrees)};
    };
    Vec2 lo = c, hi = c;
    const auto take = [&](Vec2 p) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    };
    take(at(from));
    take(at(from + span));
    // The rim's extremes that the sweep passes.
    const float first = std::ceil(from / 90.0f) * 90.0f;
    for (float deg = first; deg < from + span; deg += 90) take(at(deg));
    return {lo, hi - lo};
}

std::vector<uint8_t> ShapeCoverage(ShapeKind kind, const LocalRect& rect, const Image& params,
                                   const LocalRect& area, int w, int h) {
    std::vector<uint8_t> out;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || !Finite(rect) || !Finite(area) ||
        !(area.size.x > 0) || !(area.size.y > 0) || !CanRasterise(kind, params))
        return out;
    out.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    const Vec2 c = rect.Center();
    const Vec2 half{std::abs(rect.size.x) * 0.5f, std::abs(rect.size.y) * 0.5f};
    const float stepX = area.size.x / static_cast<float>(w);
    const float stepY = area.size.y / static_cast<float>(h);
    // Local distances to pixels; a picture squeezed one way uses the mean of its two scales.
    const float pixelsPerUnit = 0.5f * (1 / stepX + 1 / stepY);

    const float corner = std::clamp(params.cornerRadius, 0.0f, std::min(half.x, half.y));
    const float ring = std::clamp(params.ringWidth, 0.0f, std::min(half.x, half.y));
    const Vec2 inner = half - Vec2{ring, ring};
    float sweep = std::clamp(params.sectorSweep, -360.0f, 360.0f);
    float start = std::isfinite(params.sectorStart) ? params.sectorStart : 0;
    if (sweep < 0) {
        start += sweep;
        sweep = -sweep;
    }
    // The wedge's edges in the unit circle's space, where the ellipse's sector is a circle's.
    const Vec2 from{std::cos(start * kDegrees), std::sin(start * kDegrees)};
    const Vec2 to{std::cos((start + sweep) * kDegrees), std::sin((start + sweep) * kDegrees)};

    for (int row = 0; row < h; ++row) {
        const float y = area.Max().y - (static_cast<float>(row) + 0.5f) * stepY;
        uint8_t* line = &out[static_cast<size_t>(row) * static_cast<size_t>(w)];
        for (int col = 0; col < w; ++col) {
            const Vec2 p{area.min.x + (static_cast<float>(col) + 0.5f) * stepX, y};
            const Vec2 d = p - c;
            float dist = 0;
            switch (kind) {
                case ShapeKind::RoundRect:
                    dist = RoundBoxDistance(d, half, corner);
                    break;
                case ShapeKind::Circle:
                    dist = EllipseDistance(d, half);
                    break;
                case ShapeKind::Ring:
                    dist = inner.x > 0 && inner.y > 0
                               ? std::max(EllipseDistance(d, half), -EllipseDistance(d, inner))
                               : EllipseDistance(d, half);
                    break;
                case ShapeKind::Sector: {
                    if (sweep == 0) {
                        dist = std::numeric_limits<float>::max();
                        break;
                    }
                    // The straight edges are hard: sectors side by side then share every pixel
                    // between them exactly, where two soft edges would let the ground show.
                    const Vec2 q{half.x > 0 ? d.x / half.x : 0, half.y > 0 ? d.y / half.y : 0};
                    if (!InWedge(q, from, to, sweep)) {
                        line[col] = 0;
                        continue;
                    }
                    dist = EllipseDistance(d, half);
                    break;
                }
                case ShapeKind::Polygon:
                    dist = PolygonDistance(p, params.points);
                    break;
                case ShapeKind::Glow: {
                    // The fan it replaces fades linearly from the centre to the rim.
                    const Vec2 q{half.x > 0 ? d.x / half.x : 2, half.y > 0 ? d.y / half.y : 2};
                    const float fade = std::clamp(1 - q.Length(), 0.0f, 1.0f);
                    line[col] = static_cast<uint8_t>(fade * 255.0f + 0.5f);
                    continue;
                }
                default:
                    break;
            }
            line[col] = Coverage(dist * pixelsPerUnit);
        }
    }
    return out;
}

}  // namespace engine
