/*
 * Builds colliders under a canvas scaled to 1/192 and checks what the physics service's point and
 * circle probes find there. Shapes are given in canvas units and reach world units through the
 * transforms of their nodes, while probes are in world units. Moving, disabling or reparenting
 * shows in the very next probe, but a collider's own shape fields are read again only at the first
 * probe of a frame, so an edit to them needs a world step. Two tests call the outline splitter and
 * the world-piece filter directly, because Box2D aborts on pieces it cannot take.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/internal/WorldShape.h"
#include "engine/scene/Template.h"
#include "support/TestWorld.h"

using engine::BoxCollider2D;
using engine::CircleCollider2D;
using engine::Collider2D;
using engine::LayerMask;
using engine::Node;
using engine::Physics2D;
using engine::PolygonCollider2D;
using engine::Vec2;
using engine::Vec3;
using testing_support::TestWorld;

namespace {

// -1 has all 32 bits set, so this mask matches every layer.
constexpr int kAll = -1;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Adds a collider with its default shape, which the caller then fills in. The node owns it, so the
// returned pointer is good only as long as the node lives.
template <class T>
T* AddCollider(Node* node, int layer = 0) {
    auto* c = node->AddComponent<T>();
    c->layer.value = layer;
    return c;
}

class Physics2DTest : public ::testing::Test {
  protected:
    // Needed before templates that name collider types are parsed; once for the whole suite is
    // enough.
    static void SetUpTestSuite() { engine::RegisterPhysicsComponents(); }
    void SetUp() override {
        // Like a UI canvas: template shapes are canvas units, probes are world units.
        canvas = tw->CreateNode("Canvas");
        // 192 canvas units make one world unit, so a radius of 50 canvas units reaches about 0.26
        // world units.
        canvas->SetLocalScale({1 / 192.0f, 1 / 192.0f, 1});
    }
    Physics2D& Physics() { return tw->Service<Physics2D>(); }
    // The position is local to the parent; without a parent the node goes directly under the
    // canvas.
    Node* Child(const char* name, Vec2 position = {0, 0}, Node* parent = nullptr) {
        Node* n = tw->CreateNode(name, parent ? parent : canvas);
        n->SetLocalPosition({position.x, position.y, 0});
        return n;
    }
    CircleCollider2D* Circle(const char* name, Vec2 position, float radius, int layer = 0) {
        auto* c = AddCollider<CircleCollider2D>(Child(name, position), layer);
        c->radius = radius;
        return c;
    }
    std::vector<Collider2D*> All(Vec2 p, float r, int mask = kAll) {
        return Physics().OverlapCircleAll(p, r, mask);
    }
    // Where a canvas point lands in world units.
    static Vec2 W(Vec2 canvasPoint) { return canvasPoint / 192.0f; }

    TestWorld tw;
    engine::LogCapture log;
    Node* canvas = nullptr;
};

// --- shapes under a moved, turned and unevenly scaled parent -----------------------------------

struct ShapeCase {
    const char* name;
    float nodeRotation;  // inside a parent of uneven scale this skews boxes and polygons
    // Puts the collider on the given node, may set the node's layout too, and returns the collider
    // the probes should find.
    std::function<Collider2D*(Node*)> make;
    // In the collider node's local units.
    std::vector<Vec2> inside;
    std::vector<Vec2> outside;
};

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<Vec2> kPentagon{{0, 50}, {-48, 15}, {-30, -40}, {30, -40}, {48, 15}};
// An L: the notch is the upper right quarter.
const std::vector<Vec2> kEll{{-50, -50}, {50, -50}, {50, 0}, {0, 0}, {0, 50}, {-50, 50}};

// The first corner lies at {r, 0} and the rest follow counter-clockwise.
std::vector<Vec2> RegularPolygon(int corners, float r) {
    std::vector<Vec2> out;
    for (int i = 0; i < corners; ++i) {
        const float a = 2 * 3.14159265f * static_cast<float>(i) / static_cast<float>(corners);
        out.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return out;
}

const ShapeCase kShapeCases[] = {
    {"circle uses the larger axis",
     0,
     [](Node* n) {
         // With the offset of 10 the circle reaches from x -10 to 30 and from y -80 to 80. So 28
         // and 75 are inside, while 32, -12 and 85 are outside.
         auto* c = AddCollider<CircleCollider2D>(n);
         c->radius = 20;
         c->offset = {10, 0};
         return c;
     },
     // The parent stretches x by 2 and squeezes y by 0.5: the circle is 40 across the parent
     // both ways, which is 20 local units along x and 80 along y.
     {{10, 0}, {28, 0}, {10, 75}, {10, -75}},
     {{32, 0}, {-12, 0}, {10, 85}}},
    {"box with size and offset",
     -75,
     [](Node* n) {
         // Half sizes 50 and 30 around {20, 10} give x -30 to 70 and y -20 to 40. The probes stand
         // 2 units to either side of these edges.
         auto* c = AddCollider<BoxCollider2D>(n);
         c->size = {100, 60};
         c->offset = {20, 10};
         return c;
     },
     {{20, 10}, {-28, -18}, {68, 38}, {-28, 38}},
     {{-32, 10}, {72, 10}, {20, 42}, {20, -22}}},
    {"box of the node's rectangle",
     -75,
     [](Node* n) {
         // No size is set on the collider, so it takes the node's rectangle. With the pivot in the
         // lower left corner that is x 0 to 200 and y 0 to 80, which the offset lifts to y 10 to
         // 90.
         n->Layout().sizeDelta = {200, 80};
         n->Layout().pivot = {0, 0};
         auto* c = AddCollider<BoxCollider2D>(n);
         c->offset = {0, 10};
         return c;
     },
     {{100, 50}, {2, 12}, {198, 88}},
     {{-4, 50}, {204, 50}, {100, 6}, {100, 94}}},
    {"convex polygon",
     -75,
     [](Node* n) {
         auto* c = AddCollider<PolygonCollider2D>(n);
         c->points = kPentagon;
         return c;
     },
     {{0, 0}, {0, 46}, {-28, -38}, {44, 14}},
     {{0, 55}, {0, -44}, {-45, -30}, {52, 15}}},
    {"concave polygon",
     -75,
     [](Node* n) {
         // The offset shifts the L to x -60 to 40, with its notch at x above -10 and y above 0.
         // {15, 15} lies in the notch: a probe that treated the outline as its convex hull would
         // find it there.
         auto* c = AddCollider<PolygonCollider2D>(n);
         c->points = kEll;
         c->offset = {-10, 0};
         return c;
     },
     {{-55, -45}, {35, -5}, {-15, 35}, {-35, 0}},
     {{15, 15}, {35, 35}, {-65, 0}, {45, -5}}},
    {"polygon with more corners than a piece can hold",
     -75,
     [](Node* n) {
         // Too many corners for one convex piece, so the outline has to be split. The flat sides
         // come within about 59.3 of the centre, so points at 58 are inside in every direction and
         // points at 63 are outside.
         auto* c = AddCollider<PolygonCollider2D>(n);
         c->points = RegularPolygon(20, 60);
         return c;
     },
     {{0, 0}, {58, 0}, {0, -58}, {-41, 41}},
     {{63, 0}, {0, 63}, {-45, -45}}},
};

class ShapeUnderParent : public Physics2DTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ShapeUnderParent, ProbesFindItWhereItStands) {
    const ShapeCase& c = GetParam();
    Node* holder = Child("Holder", {300, -150});
    // A turn between two uneven scales and rotations gives a skewed shape that no single angle and
    // size can describe, so the corners themselves must be carried to world space.
    holder->SetLocalEuler({0, 0, 30});
    holder->SetLocalScale({2, 0.5f, 1});
    Node* node = Child("Shape", {40, 20}, holder);
    node->SetLocalEuler({0, 0, c.nodeRotation});
    Collider2D* collider = c.make(node);
    tw.Step();
    const engine::Affine2 toWorld = node->LocalToWorld();
    for (Vec2 local : c.inside) {
        const Vec2 w = toWorld.Apply(local);
        SCOPED_TRACE(testing::Message() << c.name << " inside " << local.x << "," << local.y);
        EXPECT_EQ(Physics().OverlapPoint(w, kAll), collider);
        // 0.001 world units is about 0.2 canvas units, less than the gap between the test points
        // and the edges, so this tiny circle must agree with the point probe.
        EXPECT_EQ(Physics().OverlapCircle(w, 0.001f, kAll), collider);
        EXPECT_EQ(All(w, 0.001f), std::vector<Collider2D*>{collider});
        EXPECT_TRUE(collider->OverlapPoint(w));
    }
    for (Vec2 local : c.outside) {
        const Vec2 w = toWorld.Apply(local);
        SCOPED_TRACE(testing::Message() << c.name << " outside " << local.x << "," << local.y);
        EXPECT_EQ(Physics().OverlapPoint(w, kAll), nullptr);
        EXPECT_EQ(Physics().OverlapCircle(w, 0.001f, kAll), nullptr);
        EXPECT_FALSE(collider->OverlapPoint(w));
        EXPECT_FALSE(collider->OverlapCircle(w, 0.001f));
        // A circle reaching from here to a point inside overlaps the shape.
        const Vec2 in = toWorld.Apply(c.inside.front());
        // The extra 1% keeps rounding from leaving the inside point just beyond the circle's
        // reach.
        EXPECT_EQ(All(w, Vec2::Distance(w, in) * 1.01f), std::vector<Collider2D*>{collider});
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ShapeUnderParent, ::testing::ValuesIn(kShapeCases),
                         [](const auto& param) {
                             std::string name;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so spaces and punctuation are dropped. The cast is needed
                             // because isalnum is undefined for negative char values.
                             for (const char* p = param.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

// Shoelace formula with its sign kept: counter-clockwise outlines give a positive area and
// clockwise ones a negative area.
float Area(const std::vector<Vec2>& p) {
    float twice = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        // The remainder joins the last corner back to the first.
        const Vec2 a = p[i], b = p[(i + 1) % p.size()];
        twice += a.x * b.y - a.y * b.x;
    }
    return twice / 2;
}

// Even corners lie on the outer radius and odd ones on the inner radius, so every second corner is
// a dent the splitter must cut at.
std::vector<Vec2> Star(int tips, float outer, float inner) {
    std::vector<Vec2> out;
    for (int i = 0; i < 2 * tips; ++i) {
        const float a = 3.14159265f * static_cast<float>(i) / static_cast<float>(tips);
        const float r = i % 2 ? inner : outer;
        out.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return out;
}

TEST(SplitConvexTest, PiecesAreConvexSmallEnoughAndTileTheOutline) {
    struct Case {
        const char* name;
        std::vector<Vec2> outline;
    };
    // The same L walked backwards. Its signed area is negative, yet the pieces must still come out
    // counter-clockwise.
    std::vector<Vec2> clockwiseEll(kEll.rbegin(), kEll.rend());
    const Case cases[] = {
        {"pentagon", kPentagon},
        {"clockwise L", clockwiseEll},
        {"20 corners", RegularPolygon(20, 60)},
        {"star", Star(7, 100, 35)},
        {"U with repeated and collinear points",
         {{0, 0},
          {30, 0},
          {30, 0},
          {60, 0},
          {60, 60},
          {45, 60},
          {45, 15},
          {15, 15},
          {15, 60},
          {0, 60},
          {0, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pieces = engine::SplitConvex(c.outline);
        ASSERT_FALSE(pieces.empty());
        float total = 0;
        for (const auto& piece : pieces) {
            ASSERT_GE(piece.size(), 3u);
            ASSERT_LE(piece.size(), static_cast<size_t>(engine::kMaxPieceVertices));
            for (size_t i = 0; i < piece.size(); ++i) {
                const Vec2 a = piece[i], b = piece[(i + 1) % piece.size()],
                           d = piece[(i + 2) % piece.size()];
                // The cross product of two neighbouring edges is positive only for a left turn.
                // Requiring more than zero also rules out repeated corners and corners in the
                // middle of a straight side, both of which the U outline contains.
                EXPECT_GT((b - a).x * (d - b).y - (b - a).y * (d - b).x, 0) << "not convex";
            }
            // Signed areas are added, so a piece wound the wrong way would lower the total rather
            // than hide.
            total += Area(piece);
        }
        // Equal totals show that the pieces neither lose nor double any area overall. The
        // tolerance grows with the outline: the L has 100 * 100 - 50 * 50 = 7500 square units and
        // may be off by 7.5.
        EXPECT_NEAR(total, std::fabs(Area(c.outline)), 1e-3f * std::fabs(Area(c.outline)));
    }
    // An outline that crosses itself still splits into pieces Box2D takes, without hanging.
    for (const auto& piece : engine::SplitConvex({{0, 0}, {100, 100}, {100, 0}, {0, 100}}))
        EXPECT_GT(Area(piece), 0);
}

TEST(AddWorldPieceTest, KeptPiecesAreThickEnoughForBox2DWhereverTheyLie) {
    // Slim triangles a few canvas units long, from flat to plainly thick, at growing distances.
    // Whatever is kept must be as thick as the weld promises, measured without the far-out
    // coordinates' rounding; Box2D aborts on a piece it finds flatter than its own limits.
    const Vec2 origins[] = {{0, 0}, {3, -2}, {40, 25}, {187, 5880}, {-900, 700}, {9000, -9000}};
    // A fixed seed gives the same triangles on each run, so a failing round can be repeated.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(0, 1);
    for (Vec2 origin : origins) {
        SCOPED_TRACE(testing::Message() << "at " << origin.x << "," << origin.y);
        int kept = 0;
        for (int i = 0; i < 3000; ++i) {
            const float length = 0.006f + 0.05f * unit(random);
            const float turn = 6.2831853f * unit(random);
            const Vec2 along{std::cos(turn), std::sin(turn)};
            const Vec2 across{-along.y, along.x};
            // Cubing pushes most heights towards zero: a draw of 0.5 gives 0.0025 and only 1 gives
            // the full 0.02. That puts many triangles near the border between kept and refused.
            const float height = 0.02f * std::pow(unit(random), 3.0f);
            // The middle corner lies halfway along the base line and the last one is lifted off it
            // by the height, so a height near zero leaves three corners almost in a line.
            const std::vector<Vec2> piece{origin, origin + along * length,
                                          origin + along * (2 * length) + across * height};
            engine::WorldShape shape;
            // Refusing a piece is a valid answer here; only pieces that are kept have to meet the
            // checks below. The default transform leaves the coordinates as they are.
            if (!engine::AddWorldPiece(piece, engine::Affine2{}, shape)) continue;
            ++kept;
            ASSERT_EQ(shape.pieces.size(), 1u);
            const engine::ConvexPiece& p = shape.pieces[0];
            double twiceArea = 0, longest = 0;
            for (int k = 0; k < p.count; ++k) {
                const Vec2 a = p.v[k], b = p.v[(k + 1) % p.count];
                // Corners are taken relative to the first one and in double. Far out, at 9000,
                // products of the raw coordinates would drown an area this small in rounding.
                twiceArea += (double(a.x) - p.v[0].x) * (double(b.y) - p.v[0].y) -
                             (double(a.y) - p.v[0].y) * (double(b.x) - p.v[0].x);
                longest = std::max(longest, std::hypot(double(b.x) - a.x, double(b.y) - a.y));
            }
            // Twice a triangle's area divided by its longest side is its height over that side,
            // which is its thinnest measure. For a slim triangle of this kind that is about half
            // of the height drawn above.
            ASSERT_GE(twiceArea / longest, 0.0049) << "kept a piece too flat, round " << i;
            // The mean of the corners of a convex piece lies inside it, so the kept shape must
            // contain it even after rounding far from the origin.
            Vec2 centroid{0, 0};
            for (int k = 0; k < p.count; ++k) centroid = centroid + p.v[k] / float(p.count);
            EXPECT_TRUE(engine::ShapeContains(shape, centroid));
        }
        // Without this the test would also pass if every triangle were refused.
        EXPECT_GT(kept, 100) << "thick pieces must still be kept";
    }
}

TEST_F(Physics2DTest, WorldOutlineAndCircleSizeFollowTheNode) {
    Node* node = Child("Star", {192, 0});
    node->SetLocalScale({1, 3, 1});
    auto* circle = AddCollider<CircleCollider2D>(node);
    circle->radius = 32;
    EXPECT_NEAR(circle->WorldCentre().x, 1.0f, 1e-6f);
    // A circle stays a circle and grows with the larger axis: 32 * 3 / 192 = 0.5.
    EXPECT_NEAR(circle->WorldRadius(), 0.5f, 1e-6f);
    auto* box = AddCollider<BoxCollider2D>(Child("Box", {0, 0}));
    box->size = {192, 384};
    // 192 by 384 canvas units are 1 by 2 world units. The outline starts in the lower left corner
    // and runs counter-clockwise.
    const std::vector<Vec2> expected{{-0.5f, -1}, {0.5f, -1}, {0.5f, 1}, {-0.5f, 1}};
    const std::vector<Vec2> outline = box->WorldOutline();
    ASSERT_EQ(outline.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(outline[i].x, expected[i].x, 1e-6f);
        EXPECT_NEAR(outline[i].y, expected[i].y, 1e-6f);
    }
}

// --- layers ------------------------------------------------------------------------------------

TEST_F(Physics2DTest, LayerNamesHaveTheNumbersLevelsRelyOn) {
    EXPECT_EQ(LayerMask::NameToLayer("PassPoint"), 6);
    EXPECT_EQ(LayerMask::NameToLayer("PassBox"), 7);
    EXPECT_EQ(LayerMask::NameToLayer("MoveItem"), 8);
    EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
    // Names are matched with case, and an unknown one gives -1.
    EXPECT_EQ(LayerMask::NameToLayer("passpoint"), -1);
    EXPECT_EQ(LayerMask::GetMask({"PassBox", "PassPoint"}), (1 << 6) | (1 << 7));
    EXPECT_EQ(log.CountAt(engine::LogLevel::Warning), 0);
    // Unknown names add no bits and log one warning each, while the known name still counts.
    EXPECT_EQ(LayerMask::GetMask({"MoveItem", "Nope", "Gone"}), 1 << 8);
    EXPECT_EQ(log.CountAt(engine::LogLevel::Warning), 2) << log.Text();
    EXPECT_TRUE(log.HasContaining("\"Nope\""));
    // A mask has 32 bits, so layers outside 0 to 31 give an empty mask; shifting by 32 or by a
    // negative count is undefined in C++.
    EXPECT_EQ(LayerMask::MaskOf(32), 0);
    EXPECT_EQ(LayerMask::MaskOf(-1), 0);
}

TEST_F(Physics2DTest, MaskPicksTheLayers) {
    // Four equal circles on one spot, so that only the layer can tell them apart. The expected
    // lists below follow the order in which they are created here.
    Collider2D* point = Circle("Point", {0, 0}, 40, 6);
    Collider2D* box = Circle("Box", {0, 0}, 40, 7);
    Collider2D* item = Circle("Item", {0, 0}, 40, 8);
    // The highest layer uses the sign bit of the mask, so its mask is a negative number and must
    // still match.
    Collider2D* top = Circle("Top", {0, 0}, 40, 31);
    struct Case {
        int mask;
        std::vector<Collider2D*> hits;
    };
    const Case cases[] = {
        {LayerMask::GetMask({"PassPoint"}), {point}},
        {LayerMask::GetMask({"PassBox", "PassPoint"}), {point, box}},
        {LayerMask::GetMask({"MoveItem"}), {item}},
        {LayerMask::MaskOf(31), {top}},
        {LayerMask::GetMask({"Default"}), {}},
        {0, {}},
        {kAll, {point, box, item, top}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(All({0, 0}, 0.2f, c.mask), c.hits);
        // The single probe returns the first entry of the list the other probes give, or null when
        // that list is empty.
        EXPECT_EQ(Physics().OverlapPoint({0, 0}, c.mask), c.hits.empty() ? nullptr : c.hits[0]);
        EXPECT_EQ(Physics().OverlapPointAll({0, 0}, c.mask), c.hits);
    }
    // A radius of 40 canvas units is about 0.21 world units, so 0.3 is just beyond.
    EXPECT_TRUE(Physics().OverlapPointAll({0.3f, 0}, kAll).empty()) << "outside every circle";
    // The layer is read at probe time.
    item->layer.value = 6;
    EXPECT_EQ(All({0, 0}, 0.2f, LayerMask::GetMask({"PassPoint"})),
              (std::vector<Collider2D*>{point, item}));
}

// --- switched off, inactive, moved ---------------------------------------------------------------

TEST_F(Physics2DTest, SwitchedOffOrInactiveCollidersAreNotProbed) {
    Node* parent = Child("Parent");
    auto* c = AddCollider<CircleCollider2D>(Child("Point", {0, 0}, parent));
    const Vec2 at{0, 0};
    ASSERT_EQ(Physics().OverlapPoint(at, kAll), c);
    ASSERT_TRUE(c->IsProbed());

    c->SetEnabled(false);  // a counted checkpoint: off at once, no frame in between
    EXPECT_FALSE(c->IsProbed());
    EXPECT_EQ(Physics().OverlapPoint(at, kAll), nullptr);
    EXPECT_TRUE(All(at, 1).empty());
    c->SetEnabled(true);
    EXPECT_EQ(Physics().OverlapCircle(at, 0.1f, kAll), c);

    // The node's own switch and that of its parent must both take the collider out, although the
    // collider itself stays enabled.
    c->GetNode().SetActive(false);
    EXPECT_EQ(Physics().OverlapPoint(at, kAll), nullptr);
    c->GetNode().SetActive(true);
    parent->SetActive(false);
    EXPECT_EQ(Physics().OverlapPoint(at, kAll), nullptr);
    parent->SetActive(true);
    EXPECT_EQ(Physics().OverlapPoint(at, kAll), c);

    // Switched off, then moved: when it comes back it is where its node is now.
    c->SetEnabled(false);
    // 960 canvas units are 5 world units. The move happens while the collider is off, so switching
    // it on must not bring back the old place.
    c->GetNode().SetLocalPosition({960, 0, 0});
    c->SetEnabled(true);
    EXPECT_EQ(Physics().OverlapPoint(at, kAll), nullptr);
    EXPECT_EQ(Physics().OverlapPoint({5, 0}, kAll), c);
}

TEST_F(Physics2DTest, ColliderOnANodeThatWasNeverActiveJoinsWhenItShows) {
    Node* hidden = Child("Hidden");
    hidden->SetActive(false);
    auto* c = AddCollider<CircleCollider2D>(Child("Point", {0, 0}, hidden));
    EXPECT_EQ(Physics().OverlapPoint({0, 0}, kAll), nullptr);
    // Showing the node is enough to make its collider probeable; no step is needed in between.
    hidden->SetActive(true);
    EXPECT_EQ(Physics().OverlapPoint({0, 0}, kAll), c);
}

TEST_F(Physics2DTest, AProbeRightAfterAChangeSeesTheChange) {
    auto* circle = Circle("Circle", {0, 0}, 50);
    Node* holder = Child("Holder", {-384, 0});
    auto* box = AddCollider<BoxCollider2D>(Child("Box", {0, 0}, holder));
    box->size = {100, 100};
    ASSERT_EQ(Physics().OverlapPoint({0, 0}, kAll), circle);
    ASSERT_EQ(Physics().OverlapPoint({-2, 0}, kAll), box);

    // The steps build on one another: each starts from the scene as the one before left it.
    struct Step {
        const char* what;
        std::function<void()> change;
        Vec2 hit;
        Vec2 miss;
        Collider2D* expected;
        // A collider's own shape fields are read again at the first probe of each frame; a node
        // that moves is seen by the very next probe.
        bool fromNextFrame = false;
    };
    const Step steps[] = {
        {"node moved",
         [&] {
             circle->GetNode().SetLocalPosition({384, 0, 0});
         },
         {2, 0},
         {0, 0},
         circle},
        {"radius grown",
         [&] { circle->radius = 200; },
         {2 + 180 / 192.0f, 0},
         {0, 0},
         circle,
         true},
        {"offset moved",
         [&] {
             circle->offset = {0, 384};
         },
         {2, 2},
         {2, 0},
         circle,
         true},
        {"parent turned",
         [&] {
             // The box sits at the holder's own origin, so the turn leaves its centre at {-2, 0};
             // the probe must not lose it on the way.
             holder->SetLocalEuler({0, 0, 90});
         },
         {-2, 0},
         {-1, 0},
         box},
        {"parent moved",
         [&] {
             holder->SetLocalPosition({0, -384, 0});
         },
         {0, -2},
         {-2, 0},
         box},
        {"parent scaled",
         [&] {
             // The half size grows from 50 to 200 canvas units, about 1.04 world units, so 0.9 is
             // inside and 1.2 is outside.
             holder->SetLocalScale({4, 4, 1});
         },
         {0.9f, -2},
         {1.2f, -2},
         box},
        {"size changed",
         [&] {
             // The parent's scale of 4 still applies: half of 10 times 4 is 20 canvas units, about
             // 0.104 world units, which just includes 0.1.
             box->size = {10, 10};
         },
         {0.1f, -2},
         {0.9f, -2},
         box,
         true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        // Only changes to shape fields get a step. Changes to nodes are probed in the same frame,
        // which is the stricter check.
        if (s.fromNextFrame) tw.Step();
        EXPECT_EQ(Physics().OverlapPoint(s.hit, kAll), s.expected);
        EXPECT_EQ(Physics().OverlapPoint(s.miss, kAll), nullptr);
    }
}

// Within one frame only moved colliders are looked at again, whatever moved them: each probe
// still finds every collider where it stands.
TEST_F(Physics2DTest, ManyProbesInAFrameSeeEveryMoveBetweenThem) {
    Node* group = Child("Group", {0, 0});
    // Ten columns 100 units apart in five rows. With a radius of 20 the circles do not touch, so a
    // point belongs to at most one of them, and the first one stands at {-450, 0}.
    std::vector<CircleCollider2D*> still;
    for (int i = 0; i < 50; ++i)
        still.push_back(AddCollider<CircleCollider2D>(Child(
            "Still", {static_cast<float>(i % 10) * 100 - 450, static_cast<float>(i / 10) * 100},
            group)));
    for (auto* c : still) c->radius = 20;
    auto* item = Circle("Item", {0, -600}, 30);
    auto* off = Circle("Off", {300, -600}, 30);
    Node* shelf = Child("Shelf", {0, -300});
    ASSERT_EQ(Physics().OverlapPoint(W({-450, 0}), kAll), still[0]);
    ASSERT_EQ(Physics().OverlapPoint(W({0, -600}), kAll), item);
    struct Move {
        const char* what;
        std::function<void()> change;
        Vec2 at;
        Collider2D* expected;
    };
    const Move moves[] = {
        {"dragged",
         [&] {
             item->GetNode().SetLocalPosition({200, -700, 0});
         },
         {200, -700},
         item},
        {"the group slid",
         [&] {
             group->SetLocalPosition({0, 300, 0});
         },
         {-450, 300},
         still[0]},
        {"the group turned half round",
         [&] {
             // The first circle is at {-450, 0} inside the group. Half a turn takes it to {450,
             // 0}, and the group's position lifts it to {450, 300}.
             group->SetLocalEuler({0, 0, 180});
         },
         {450, 300},
         still[0]},
        {"given another parent", [&] { item->GetNode().SetParent(shelf); }, {200, -1000}, item},
        {"moved while switched off, then on",
         [&] {
             off->SetEnabled(false);
             off->GetNode().SetLocalPosition({-300, -800, 0});
             // While it is switched off the collider must not be found at its new place either.
             EXPECT_EQ(Physics().OverlapPoint(W({-300, -800}), kAll), nullptr);
             off->SetEnabled(true);
         },
         {-300, -800},
         off},
        {"laid out anew",
         [&] {
             // Here the node moves through its layout instead of SetLocalPosition, and the next
             // probe must notice that as well.
             off->GetNode().Layout().anchoredPosition = {-200, -900};
         },
         {-200, -900},
         off},
    };
    // Remembered to prove at the end that no step crept in, since a new frame would refresh the
    // colliders and hide a missed move.
    const int64_t frame = tw->GetClock().FrameCount();
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        m.change();
        EXPECT_EQ(Physics().OverlapPoint(W(m.at), kAll), m.expected);
    }
    EXPECT_EQ(tw->GetClock().FrameCount(), frame) << "all in one frame";
}

TEST_F(Physics2DTest, PolygonPointsAndNodeRectChangesAreSeen) {
    auto* poly = AddCollider<PolygonCollider2D>(Child("Poly"));
    poly->points = {{0, 0}, {100, 0}, {0, 100}};
    ASSERT_EQ(Physics().OverlapPoint(W({10, 10}), kAll), poly);
    // The triangle is mirrored through the origin, so the points {10, 10} and {-10, -10} trade
    // places.
    poly->points = {{0, 0}, {-100, 0}, {0, -100}};
    tw.Step();  // shape fields are read again from the next frame on
    EXPECT_EQ(Physics().OverlapPoint(W({10, 10}), kAll), nullptr);
    EXPECT_EQ(Physics().OverlapPoint(W({-10, -10}), kAll), poly);

    // A box of the node's rectangle follows the rectangle when its stretched parent resizes.
    Node* area = Child("Area", {0, 1000});
    area->Layout().sizeDelta = {400, 200};
    Node* fill = Child("Fill", {0, 0}, area);
    fill->Layout().anchorMin = {0, 0};
    fill->Layout().anchorMax = {1, 1};
    fill->Layout().sizeDelta = {0, 0};
    // Has no size of its own, so it uses the node's rectangle, which the stretched anchors keep
    // equal to the parent's.
    auto* box = AddCollider<BoxCollider2D>(fill);
    EXPECT_EQ(Physics().OverlapPoint(W({190, 1000}), kAll), box);
    EXPECT_EQ(Physics().OverlapPoint(W({250, 1000}), kAll), nullptr);
    // Half the width goes from 200 to 300, so 250 changes from outside to inside. The box and its
    // own node are not touched; only the parent is resized, and no step follows.
    area->Layout().sizeDelta = {600, 200};
    EXPECT_EQ(Physics().OverlapPoint(W({250, 1000}), kAll), box);
}

TEST_F(Physics2DTest, AColliderDraggedAllSessionLongStillProbesRight) {
    auto* item = Circle("Item", {0, 0}, 20, 8);
    // All 3000 moves happen without a step, so this also covers a long run of updates within one
    // frame. A leftover of an earlier place would be caught by the second probe.
    for (int i = 0; i < 3000; ++i) {
        const Vec2 at{static_cast<float>(i % 500) - 250, static_cast<float>(i % 37) * 10};
        item->GetNode().SetLocalPosition({at.x, at.y, 0});
        ASSERT_EQ(Physics().OverlapPoint(W(at), kAll), item) << i;
        // 25 units to the side is just beyond the radius of 20.
        ASSERT_EQ(Physics().OverlapPoint(W(at + Vec2{25, 0}), kAll), nullptr) << i;
    }
}

TEST_F(Physics2DTest, CollidersAtTheFootOfAVeryTallTreeAreFoundWhereTheyStand) {
    // Far more levels than one collider's share of the probes' transform cache.
    Node* at = canvas;
    std::vector<CircleCollider2D*> circles;
    for (int depth = 1; depth <= 150; ++depth) {
        at = Child("Level", {4, 2}, at);
        at->SetLocalEuler({0, 0, 1});
        // True at depths 70, 110 and 150; 30 itself is left out by the second condition. The last
        // circle thus hangs below 150 nested levels that are each turned by a further degree.
        if (depth % 40 == 30 && depth > 30) {
            circles.push_back(AddCollider<CircleCollider2D>(at));
            circles.back()->radius = 5;
        }
    }
    for (Vec2 shift : {Vec2{0, 0}, Vec2{-192, 96}}) {
        // The canvas is a root, so its position is in world units. The second shift moves it by
        // {-1, 0.5}, and a change at the very top has to reach colliders far below.
        canvas->SetLocalPosition({shift.x / 192, shift.y / 192, 0});
        for (CircleCollider2D* c : circles) {
            const Vec2 centre = c->WorldCentre();
            EXPECT_EQ(All(centre, 0.001f), std::vector<Collider2D*>{c});
            // A radius of 5 canvas units is about 0.026 world units, between the 0.02 and 0.03
            // probed here.
            EXPECT_EQ(Physics().OverlapPoint(centre + Vec2{0.02f, 0}, kAll), c);
            EXPECT_EQ(Physics().OverlapPoint(centre + Vec2{0.03f, 0}, kAll), nullptr);
        }
    }
}

// --- order -------------------------------------------------------------------------------------

TEST_F(Physics2DTest, ResultsComeInCreationOrderWhateverTheTreeOrder) {
    Node* late = Child("Late");
    late->SetActive(false);
    auto* first = AddCollider<CircleCollider2D>(late);  // created first, registered last
    auto* second = Circle("Second", {0, 0}, 50);
    auto* third = Circle("Third", {0, 0}, 50);
    // Puts the third circle first among its siblings, so that tree order and creation order
    // disagree.
    third->GetNode().SetAsFirstSibling();
    auto* fourth = AddCollider<PolygonCollider2D>(Child("Fourth"));
    fourth->points = kPentagon;
    late->SetActive(true);
    // The serial number is given at creation, so a collider that joins the probes late still sorts
    // before younger ones.
    ASSERT_LT(first->Serial(), second->Serial());
    ASSERT_LT(second->Serial(), third->Serial());

    const std::vector<Collider2D*> all{first, second, third, fourth};
    EXPECT_EQ(All({0, 0}, 0.2f), all);
    EXPECT_EQ(Physics().OverlapPoint({0, 0}, kAll), first);
    EXPECT_EQ(Physics().OverlapCircle({0, 0}, 0.1f, kAll), first);
    first->SetEnabled(false);
    EXPECT_EQ(Physics().OverlapPoint({0, 0}, kAll), second);
    // Each call gets a list of its own.
    auto a = All({0, 0}, 0.2f);
    auto b = All({0, 0}, 0.2f);
    a.clear();
    // Three are left because the first collider is switched off; clearing the other list took
    // nothing away.
    EXPECT_EQ(b.size(), 3u);
}

// --- templates ---------------------------------------------------------------------------------

constexpr const char* kLevelBits = R"({
  "name": "Level",
  "children": [
    {"name": "Check", "position": [0, 300, 0],
     "components": [{"type": "CircleCollider2D", "layer": "PassPoint", "radius": 40}]},
    {"name": "Pass", "rect": {"sizeDelta": [600, 800]},
     "components": [{"type": "BoxCollider2D", "layer": 7}]},
    {"name": "Item", "position": [0, -600, 0],
     "components": [{"type": "PolygonCollider2D", "layer": "MoveItem", "offset": [10, 0],
                     "points": [[-50, -50], [50, -50], [0, 50]]}]}
  ]
})";

TEST_F(Physics2DTest, TemplateCollidersCarryLayerShapeAndOffset) {
    auto level = engine::Template::Parse(kLevelBits, "Levels/Bits");
    ASSERT_TRUE(level) << log.Text();
    Node* root = level->Instantiate(*tw, canvas);
    auto* check = root->Find("Check")->GetComponent<CircleCollider2D>();
    auto* pass = root->Find("Pass")->GetComponent<BoxCollider2D>();
    auto* item = root->Find("Item")->GetComponent<PolygonCollider2D>();
    ASSERT_TRUE(check && pass && item);
    // The template names this layer and gives the next one as a number; both forms must end up as
    // the same kind of layer value.
    EXPECT_EQ(check->Layer(), 6);
    EXPECT_EQ(pass->Layer(), 7);
    EXPECT_EQ(item->Layer(), 8);
    EXPECT_EQ(item->offset, (Vec2{10, 0}));

    const int passLayers = LayerMask::GetMask({"PassBox", "PassPoint"});
    // The box reaches from y -400 to 400 and the circle from 260 to 340, so both are hit at 300,
    // only the box at -300 and neither at 500.
    EXPECT_EQ(All(W({0, 300}), 0.2f, passLayers), (std::vector<Collider2D*>{check, pass}));
    EXPECT_EQ(All(W({0, -300}), 0.2f, passLayers), std::vector<Collider2D*>{pass});
    EXPECT_EQ(Physics().OverlapPoint(W({0, 500}), passLayers), nullptr);
    const int items = LayerMask::GetMask({"MoveItem"});
    // The triangle's points are shifted by its offset, so {10, -600} is its middle. {-50, -560} is
    // beside its slanted left edge, though within its height.
    EXPECT_EQ(Physics().OverlapPoint(W({10, -600}), items), item);
    EXPECT_EQ(Physics().OverlapPoint(W({-50, -560}), items), nullptr);
}

TEST_F(Physics2DTest, TemplateWithAnUnknownLayerDoesNotLoad) {
    // Pasted into the JSON as they stand, so the cases cover strings as well as numbers out of
    // range, a fraction and a boolean.
    const char* layers[] = {R"("Nope")", "32", "-1", "6.5", "true", R"("")"};
    for (const char* layer : layers) {
        SCOPED_TRACE(layer);
        log.Clear();
        const std::string text =
            std::string(R"({"name": "L", "components": [{"type": "CircleCollider2D", "layer": )") +
            layer + "}]}";
        EXPECT_EQ(engine::Template::Parse(text, "Levels/Bad"), nullptr);
        // The reason may be logged as an error or a warning, but only once for each bad template.
        EXPECT_EQ(log.CountAt(engine::LogLevel::Error) + log.CountAt(engine::LogLevel::Warning), 1)
            << log.Text();
        EXPECT_TRUE(log.HasContaining("layer")) << log.Text();
    }
}

// --- bad input ---------------------------------------------------------------------------------

TEST_F(Physics2DTest, BadProbesFindNothing) {
    // Reaches about 2.6 world units around the origin, so a bad value that was taken for something
    // near zero would hit it and fail the test.
    auto* c = Circle("Everywhere", {0, 0}, 500);
    struct Case {
        Vec2 p;
        float r;
    };
    const Case cases[] = {
        {{kNaN, 0}, 0.2f}, {{0, kNaN}, 0.2f}, {{kInf, 0}, 0.2f}, {{0, -kInf}, 0.2f},
        {{0, 0}, kNaN},    {{0, 0}, kInf},    {{0, 0}, -0.2f},   {{1e30f, -1e30f}, 0.2f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.p.x << "," << k.p.y << " r " << k.r);
        EXPECT_EQ(Physics().OverlapCircle(k.p, k.r, kAll), nullptr);
        EXPECT_TRUE(All(k.p, k.r).empty());
        EXPECT_FALSE(c->OverlapCircle(k.p, k.r));
        // A point probe has no radius, so cases with only a bad radius are left out. 1e30 is a
        // finite number but must be turned down as well.
        if (!std::isfinite(k.p.x) || !std::isfinite(k.p.y) || std::fabs(k.p.x) > 1e20f) {
            EXPECT_EQ(Physics().OverlapPoint(k.p, kAll), nullptr);
            EXPECT_FALSE(c->OverlapPoint(k.p));
        }
    }
    // A huge but real radius reaches everything; radius zero is a point test.
    EXPECT_EQ(All({0, 0}, 1e30f), std::vector<Collider2D*>{c});
    // Inside and outside the radius of about 2.6, so a radius of zero is accepted where a negative
    // one is not.
    EXPECT_EQ(Physics().OverlapCircle({1, 0}, 0, kAll), c);
    EXPECT_EQ(Physics().OverlapCircle({3, 0}, 0, kAll), nullptr);
}

TEST_F(Physics2DTest, ShapesThatCannotBeProbedAreSkippedWithOneLine) {
    // Stands where the bad colliders are probed: skipping one of them must not cost the good one
    // its hit.
    auto* good = Circle("Good", {0, 0}, 50);
    struct Case {
        const char* node;
        std::function<void(Node*)> make;
        // A word from the reason that has to appear in the log line.
        const char* logged;
    };
    const Case cases[] = {
        {"ZeroRadius", [](Node* n) { AddCollider<CircleCollider2D>(n)->radius = 0; }, "radius"},
        {"NegativeRadius", [](Node* n) { AddCollider<CircleCollider2D>(n)->radius = -3; },
         "radius"},
        {"TwoPoints",
         [](Node* n) {
             AddCollider<PolygonCollider2D>(n)->points = {{0, 0}, {100, 0}};
         },
         "outline"},
        {"Repeated",
         [](Node* n) {
             AddCollider<PolygonCollider2D>(n)->points = {{0, 0}, {0, 0}, {100, 0}, {100, 0}};
         },
         "outline"},
        {"Collinear",
         [](Node* n) {
             AddCollider<PolygonCollider2D>(n)->points = {{-100, 0}, {0, 0}, {100, 0}, {50, 0}};
         },
         "outline"},
        {"NoPoints", [](Node* n) { AddCollider<PolygonCollider2D>(n); }, "outline"},
        {"NaNPoint",
         [](Node* n) {
             AddCollider<PolygonCollider2D>(n)->points = {{0, 0}, {100, 0}, {kNaN, 100}};
         },
         "outline"},
        {"FlatBox",
         [](Node* n) {
             AddCollider<BoxCollider2D>(n)->size = {100, 0};
         },
         "area"},
        {"BoxOfNoRect", [](Node* n) { AddCollider<BoxCollider2D>(n); }, "area"},
        {"NaNScale",
         [](Node* n) {
             n->SetLocalScale({kNaN, 1, 1});
             AddCollider<BoxCollider2D>(n)->size = {100, 100};
         },
         "transform"},
        {"NaNPosition",
         [](Node* n) {
             n->SetLocalPosition({0, kNaN, 0});
             AddCollider<CircleCollider2D>(n);
         },
         "transform"},
        {"FarAway",
         [](Node* n) {
             n->SetLocalPosition({1e30f, 0, 0});
             AddCollider<PolygonCollider2D>(n)->points = kPentagon;
         },
         "too far"},
        {"Huge",
         [](Node* n) {
             n->SetLocalScale({1e30f, 1e30f, 1});
             AddCollider<CircleCollider2D>(n);
         },
         "too far"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        log.Clear();
        // The case name becomes the node's name, and the log is searched for it below.
        Node* node = Child(c.node);
        c.make(node);
        // Repeated probing checks that the complaint is logged once for the collider and not once
        // for each probe.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(All({0, 0}, 0.2f), std::vector<Collider2D*>{good});
            EXPECT_EQ(Physics().OverlapPoint({0, 0}, kAll), good);
            EXPECT_FALSE(node->GetComponent<Collider2D>()->OverlapPoint({0, 0}));
        }
        EXPECT_EQ(log.CountContaining(c.node), 1) << log.Text();
        EXPECT_TRUE(log.HasContaining(c.logged)) << log.Text();
        // Takes the bad collider out of the probes before the next case.
        node->SetActive(false);
    }
}

TEST_F(Physics2DTest, NodeScaledToNothingIsSkippedQuietlyAndComesBack) {
    auto* c = AddCollider<PolygonCollider2D>(Child("PopIn"));
    c->points = kPentagon;
    // Scale zero and nearly zero leave no area to probe. Unlike the bad shapes above this is no
    // mistake worth a log line, and the collider must come back by itself once the scale grows.
    for (float s : {0.0f, 1e-6f, 0.5f, 1.0f}) {
        c->GetNode().SetLocalScale({s, s, 1});
        EXPECT_EQ(Physics().OverlapPoint({0, 0}, kAll), s > 0.1f ? c : nullptr) << s;
    }
    EXPECT_EQ(log.CountAt(engine::LogLevel::Warning), 0) << log.Text();
}

TEST_F(Physics2DTest, RandomOutlinesUnderRandomTransformsNeverUpsetBox2D) {
    // Box2D aborts on shapes it cannot take; anything that slips through ends this test binary.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1, 1);
    auto* poly = AddCollider<PolygonCollider2D>(Child("Poly"));
    auto* box = AddCollider<BoxCollider2D>(Child("Box"));
    for (int round = 0; round < 1500; ++round) {
        const float spread = std::pow(10.0f, 3 * unit(random));  // 0.001 .. 1000 canvas units
        poly->points.clear();
        // Between 3 and 12 points, in no particular order, so outlines that cross themselves are
        // common.
        const int count = 3 + static_cast<int>(random() % 10);
        for (int i = 0; i < count; ++i) {
            Vec2 p{unit(random) * spread, unit(random) * spread};
            // About one point in four lands within a ten-thousandth of the spread from the one
            // before it, which makes edges of almost no length.
            if (i > 0 && random() % 4 == 0) p = poly->points.back() + p * 1e-4f;  // nearly repeated
            poly->points.push_back(p);
        }
        // The sides may be negative, and the height is at most a thousandth of the spread, so many
        // boxes are close to flat.
        box->size = {unit(random) * spread, unit(random) * spread * 1e-3f};
        // Out to 5000 world units, where a small piece's corners carry few bits below the point.
        const float reach = std::pow(10.0f, 6 * std::fabs(unit(random)));
        for (Node* n : {&poly->GetNode(), &box->GetNode()}) {
            n->SetLocalPosition({unit(random) * reach, unit(random) * reach, 0});
            n->SetLocalEuler({0, 0, 180 * unit(random)});
            n->SetLocalScale(
                {std::pow(10.0f, 2 * unit(random)), std::pow(10.0f, 2 * unit(random)), 1});
        }
        // The results are not looked at: getting through all rounds without an abort is the test.
        Physics().OverlapCircleAll({unit(random), unit(random)}, 0.5f, kAll);
        Physics().OverlapPoint({unit(random), unit(random)}, kAll);
    }
    SUCCEED();
}

// --- lifetime ----------------------------------------------------------------------------------

TEST_F(Physics2DTest, DestroyedColliderLeavesTheProbesAtTheEndOfTheFrame) {
    auto* a = Circle("A", {0, 0}, 50);
    auto* b = Circle("B", {0, 0}, 50);
    b->GetNode().Destroy();
    EXPECT_EQ(All({0, 0}, 0.2f), (std::vector<Collider2D*>{a, b}));  // destroy is deferred
    tw.Step();
    EXPECT_EQ(All({0, 0}, 0.2f), std::vector<Collider2D*>{a});
    // Destroying the canvas takes the collider below it along, so the probes must come up empty
    // after the step.
    canvas->Destroy();
    tw.Step();
    EXPECT_TRUE(All({0, 0}, 0.2f).empty());
    EXPECT_EQ(Physics().OverlapPoint({0, 0}, kAll), nullptr);
}

// Removed colliders are swept out of the service's list in batches: whatever the order they go
// in, and with new ones coming meanwhile, the probes find exactly the living, in creation order.
TEST_F(Physics2DTest, CollidersGoingInAnyOrderLeaveExactlyTheLivingToTheProbes) {
    std::vector<Collider2D*> living;
    for (int i = 0; i < 40; ++i) living.push_back(Circle("C", {0, 0}, 50));
    const size_t rounds[][2] = {{0, 3}, {1, 2}, {5, 7}, {0, 1}, {2, 5}};  // every k-th from j
    for (const auto& round : rounds) {
        std::vector<Collider2D*> keep;
        for (size_t i = 0; i < living.size(); ++i) {
            // For {5, 7} this picks indices 5, 12, 19 and so on. The list goes from 40 to 29, 18,
            // 19, 3 and 5 entries, counting the three new ones of each round; {0, 1} removes all
            // the old ones.
            if (i % round[1] == round[0] % round[1])
                living[i]->GetNode().Destroy();
            else
                keep.push_back(living[i]);
        }
        // The destroyed nodes leave at the end of this step. The new circles come afterwards, so
        // they belong behind the survivors in the expected order.
        tw.Step();
        for (int i = 0; i < 3; ++i) keep.push_back(Circle("New", {0, 0}, 50));
        living = keep;
        EXPECT_EQ(All({0, 0}, 0.2f), living);
    }
}

TEST_F(Physics2DTest, WorldTearsDownWithLiveColliders) {
    Circle("A", {0, 0}, 50);
    auto* poly = AddCollider<PolygonCollider2D>(Child("B"));
    poly->points = kEll;
    // This probe makes the service take in both shapes, so the teardown below starts with
    // colliders in use.
    ASSERT_EQ(All({0, 0}, 0.2f).size(), 2u);
    tw.world.reset();  // the tree goes first, then the service
    SUCCEED();
}

TEST_F(Physics2DTest, AReplacedServiceTakesOverTheColliders) {
    auto* a = Circle("A", {0, 0}, 50);
    ASSERT_EQ(Physics().OverlapPoint({0, 0}, kAll), a);
    tw->InstallService(std::make_unique<Physics2D>(*tw));
    // The new service has to find a collider that was registered with the old one, without a step
    // or any change to the node.
    EXPECT_EQ(Physics().OverlapPoint({0, 0}, kAll), a);
    auto* b = Circle("B", {0, 0}, 50);
    EXPECT_EQ(All({0, 0}, 0.2f), (std::vector<Collider2D*>{a, b}));
    // The collider must now sign off from the new service; if it still pointed to the replaced
    // one, the next probe could return a destroyed collider.
    a->GetNode().Destroy();
    tw.Step();
    EXPECT_EQ(All({0, 0}, 0.2f), std::vector<Collider2D*>{b});
}

}  // namespace
