// Shapes, fills and strokes as triangles: the areas they cover are what a player sees.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/internal/Geometry.h"

using engine::FillMethod;
using engine::LocalRect;
using engine::ShapeKind;
using engine::Triangles;
using engine::Vec2;

namespace {

constexpr float kPi = 3.14159265f;

bool Covers(const Triangles& tris, Vec2 p) {
    auto cross = [](Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; };
    for (size_t t = 0; t + 2 < tris.size(); t += 3) {
        const float d1 = cross(tris[t + 1] - tris[t], p - tris[t]);
        const float d2 = cross(tris[t + 2] - tris[t + 1], p - tris[t + 1]);
        const float d3 = cross(tris[t] - tris[t + 2], p - tris[t + 2]);
        if (std::abs(cross(tris[t + 1] - tris[t], tris[t + 2] - tris[t])) < 1e-6f) continue;
        const bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
        if (!(neg && pos)) return true;
    }
    return false;
}

TEST(RenderGeometryTest, ShapesCoverTheirArea) {
    const LocalRect rect{{-100, -50}, {200, 100}};
    engine::Image params;
    params.cornerRadius = 20;
    params.ringWidth = 10;
    params.sectorStart = 90;
    params.sectorSweep = 90;
    struct Case {
        const char* sprite;
        float area;
    };
    const Case cases[] = {
        {"", 200 * 100},
        {"shape:rect", 200 * 100},
        {"shape:roundrect", 200 * 100 - (4 - kPi) * 20 * 20},
        {"shape:circle", kPi * 100 * 50},
        {"shape:ring", kPi * (100 * 50 - 90 * 40)},
        {"shape:sector", kPi * 100 * 50 / 4},
    };
    for (const Case& c : cases) {
        const auto tris = engine::ShapeTriangles(engine::ShapeFromSprite(c.sprite), rect, params);
        EXPECT_NEAR(engine::Area(tris), c.area, c.area * 0.01f) << c.sprite;
    }
    EXPECT_EQ(engine::ShapeFromSprite("shape:hexagon"), ShapeKind::None);
    EXPECT_EQ(engine::ShapeFromSprite("emoji:🐱"), ShapeKind::None);
}

// A triangle with no area is still drawn by the software renderer as a line along its long
// edge: in a see-through shape (a glow, a tinted card) it shows as a seam.
TEST(RenderGeometryTest, CurvedShapesHoldNoSliverTriangles) {
    const LocalRect rect{{-300, -200}, {600, 400}};
    engine::Image params;
    params.cornerRadius = 48;
    for (const char* sprite :
         {"shape:circle", "shape:glow", "shape:roundrect", "shape:sector", "shape:ring"}) {
        const auto tris = engine::ShapeTriangles(engine::ShapeFromSprite(sprite), rect, params);
        for (size_t t = 0; t + 2 < tris.size(); t += 3) {
            const Vec2 a = tris[t], b = tris[t + 1], c = tris[t + 2];
            const float twiceArea = std::abs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
            const float longest =
                std::max({engine::Vec2::Distance(a, b), engine::Vec2::Distance(b, c),
                          engine::Vec2::Distance(c, a)});
            // Height over the longest edge, in canvas units.
            ASSERT_GT(twiceArea / longest, 1e-2f) << sprite << ", triangle " << t / 3;
        }
    }
}

// Neighbouring triangles of a round shape share their corners exactly, the last with the
// first too: two edges a rounding error apart are not drawn watertight, and the pixels between
// them are blended twice.
TEST(RenderGeometryTest, RoundShapesAreWatertight) {
    const LocalRect rect{{-300, -200}, {600, 400}};
    for (const char* sprite : {"shape:circle", "shape:glow"}) {
        const auto tris =
            engine::ShapeTriangles(engine::ShapeFromSprite(sprite), rect, engine::Image{});
        std::vector<std::pair<Vec2, int>> corners;
        for (size_t i = 0; i < tris.size(); ++i) {
            if (i % 3 == 0) continue;  // the centre
            auto it = std::find_if(corners.begin(), corners.end(),
                                   [&](const auto& c) { return c.first == tris[i]; });
            if (it == corners.end())
                corners.push_back({tris[i], 1});
            else
                ++it->second;
        }
        for (const auto& [corner, uses] : corners)
            EXPECT_EQ(uses, 2) << sprite << " at (" << corner.x << ", " << corner.y << ")";
    }
}

TEST(RenderGeometryTest, SectorOpensCounterClockwiseFromItsStart) {
    engine::Image params;
    params.sectorStart = 90;
    params.sectorSweep = 90;  // the upper-left quarter
    const auto tris = engine::ShapeTriangles(ShapeKind::Sector, {{-50, -50}, {100, 100}}, params);
    EXPECT_TRUE(Covers(tris, {-20, 20}));
    EXPECT_FALSE(Covers(tris, {20, 20}));
    EXPECT_FALSE(Covers(tris, {-20, -20}));
}

TEST(RenderGeometryTest, ConcavePolygonKeepsItsNotch) {
    // An L shape, given clockwise: the notch at the upper right stays empty.
    const std::vector<Vec2> l{{0, 0}, {0, 100}, {50, 100}, {50, 50}, {100, 50}, {100, 0}};
    const auto tris = engine::TriangulatePolygon(l);
    EXPECT_NEAR(engine::Area(tris), 7500, 1);
    EXPECT_FALSE(Covers(tris, {75, 75}));
    EXPECT_TRUE(Covers(tris, {25, 75}));
    EXPECT_TRUE(engine::TriangulatePolygon({{0, 0}, {1, 1}}).empty());
}

TEST(RenderGeometryTest, FillsShowTheirShareFromTheirOrigin) {
    const LocalRect rect{{0, 0}, {200, 100}};
    const Triangles quad = engine::ShapeTriangles(ShapeKind::Rect, rect, engine::Image{});
    struct Case {
        FillMethod method;
        int origin;
        bool clockwise;
        float amount;
        Vec2 shown;   // a point that must be covered
        Vec2 hidden;  // and one that must not
    };
    const Case cases[] = {
        {FillMethod::Horizontal, 0, true, 0.3f, {50, 50}, {70, 50}},
        {FillMethod::Horizontal, 1, true, 0.3f, {150, 50}, {130, 50}},
        {FillMethod::Vertical, 0, true, 0.7f, {100, 60}, {100, 80}},
        {FillMethod::Vertical, 1, true, 0.3f, {100, 80}, {100, 60}},
        // Radial from the top, clockwise: a quarter is the upper-right corner.
        {FillMethod::Radial360, 2, true, 0.25f, {180, 90}, {20, 90}},
        {FillMethod::Radial360, 2, false, 0.25f, {20, 90}, {180, 90}},
        // From the bottom, clockwise, 0.7 reaches past the top but not the lower right.
        {FillMethod::Radial360, 0, true, 0.7f, {20, 10}, {180, 10}},
        {FillMethod::Radial360, 1, true, 0.3f, {190, 10}, {190, 90}},
    };
    for (const Case& c : cases) {
        const auto tris = engine::ClipToFill(quad, rect, c.method, c.origin, c.clockwise, c.amount);
        const std::string what = "method " + std::to_string(static_cast<int>(c.method)) +
                                 " origin " + std::to_string(c.origin) + " amount " +
                                 std::to_string(c.amount);
        // Radial fills go by angle, which is a share of the area only at whole eighths.
        if (c.method != FillMethod::Radial360 || std::fmod(c.amount * 8, 1.0f) == 0) {
            EXPECT_NEAR(engine::Area(tris), 200 * 100 * c.amount, 20) << what;
        }
        EXPECT_TRUE(Covers(tris, c.shown)) << what;
        EXPECT_FALSE(Covers(tris, c.hidden)) << what;
    }
}

TEST(RenderGeometryTest, FillOfACurvedShapeCutsTheShape) {
    const LocalRect rect{{-50, -50}, {100, 100}};
    const auto circle = engine::ShapeTriangles(ShapeKind::Circle, rect, engine::Image{});
    for (float amount : {0.0f, 0.3f, 0.7f, 1.0f, 1.5f}) {
        const auto cut = engine::ClipToFill(circle, rect, FillMethod::Radial360, 2, true, amount);
        // On a circle the angle is the share of the area.
        EXPECT_NEAR(engine::Area(cut), engine::Area(circle) * std::clamp(amount, 0.0f, 1.0f), 30)
            << amount;
    }
}

TEST(RenderGeometryTest, StrokeCoversItsPathWithRoundEnds) {
    const auto tris = engine::StrokeTriangles({{0, 0}, {100, 0}, {100, 100}}, 10);
    EXPECT_TRUE(Covers(tris, {50, 4}));
    EXPECT_TRUE(Covers(tris, {-4, 0}));     // round cap before the first point
    EXPECT_TRUE(Covers(tris, {103, 103}));  // round join and cap at the end
    EXPECT_FALSE(Covers(tris, {50, 8}));
    EXPECT_FALSE(Covers(tris, {50, 50}));
    EXPECT_TRUE(engine::StrokeTriangles({{0, 0}, {1, 1}}, 0).empty());
    EXPECT_TRUE(engine::StrokeTriangles({}, 5).empty());
}

}  // namespace
