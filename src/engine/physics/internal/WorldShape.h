#pragma once
// A collider's shape in world units, in the form Box2D takes: one circle or a few convex pieces.
// Everything in here has been checked so that no Box2D assertion can fire on it. Engine-internal:
// game code goes through Collider2D and Physics2D.

#include <array>
#include <string>
#include <vector>

#include "engine/core/Math.h"

class b2PolygonShape;

namespace engine {

class Node;

// Shapes (and probes) farther out than this many world units are not probed: the screen is 10
// units high, and past this float precision no longer holds Box2D's tolerances.
inline constexpr float kFarthestProbed = 1.0e4f;

// At most Box2D's vertex limit (b2_maxPolygonVertices, checked where Box2D is included).
inline constexpr int kMaxPieceVertices = 8;

struct ConvexPiece {
    std::array<Vec2, kMaxPieceVertices> v;
    int count = 0;
};

struct WorldShape {
    enum class Kind { None, Circle, Pieces };
    Kind kind = Kind::None;
    Vec2 centre{};
    float radius = 0;
    std::vector<ConvexPiece> pieces;

    void Clear() {
        kind = Kind::None;
        pieces.clear();
    }
    bool Empty() const { return kind == Kind::None; }
};

// Why a shape came out empty, for the collider's one log line.
enum class ShapeFault { None, BadTransform, TooFar, Degenerate };

bool IsFinite(const Affine2& m);
bool IsFinite(Vec2 p);
// Both coordinates within kFarthestProbed.
bool WithinReach(Vec2 p);

// Whether a probe at `centre` can find anything: finite, within reach, radius finite and not
// negative. Every collider lies within kFarthestProbed on both axes, so the radius is capped at
// three times that, which already covers all of them.
bool UsableProbe(Vec2 centre, float& radius);

// Splits a simple outline (either winding) into convex pieces of at most kMaxPieceVertices,
// after dropping repeated and collinear points. Empty when the outline encloses no area.
std::vector<std::vector<Vec2>> SplitConvex(const std::vector<Vec2>& outline);

// Adds `localPiece` mapped through `toWorld` to `out` if Box2D can take it: the convex hull of
// its welded points, with room enough between its sides. Returns false when it had to be
// dropped.
bool AddWorldPiece(const std::vector<Vec2>& localPiece, const Affine2& toWorld, WorldShape& out);

// Fills `out` from a checked world circle; the fault when it cannot be probed.
ShapeFault SetWorldCircle(Vec2 centre, float radius, WorldShape& out);

// Exact tests against a shape built by the functions above.
bool ShapeContains(const WorldShape& shape, Vec2 point);
bool ShapeOverlapsCircle(const WorldShape& shape, Vec2 centre, float radius);

// A polygon shape for Box2D from a checked piece, without Box2D's skin radius so tests are exact.
void ToBox2D(const ConvexPiece& piece, b2PolygonShape& out);

}  // namespace engine
