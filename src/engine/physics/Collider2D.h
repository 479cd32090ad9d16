#pragma once
// Shapes on nodes that the 2D probes find: level checkpoints, pass areas, draggable items.
// A collider's shape is given in its node's local units (canvas units for UI nodes) and follows
// the node's world transform, so a checkpoint moves, turns and scales with its picture. It takes
// part in probes while it is enabled and its node is active in the tree; switching it off with
// SetEnabled(false) is how a counted checkpoint stops counting.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"

namespace engine {

class Physics2D;
struct WorldShape;

// A collision layer: 0..31. Templates give a layer's name ("PassPoint") or its number.
struct PhysicsLayer {
    int value = 0;
    constexpr bool operator==(const PhysicsLayer&) const = default;
};

// The named layers. "PassPoint" 6, "PassBox" 7 and "MoveItem" 8 are what levels use; the numbers
// matter because the erase test compares them.
struct LayerMask {
    static constexpr std::array<std::string_view, 9> kNames{
        "Default", "TransparentFX", "IgnoreRaycast", "Layer3",  "Water",
        "UI",      "PassPoint",     "PassBox",       "MoveItem"};
    // The layer's number, or -1 for an unknown name.
    static int NameToLayer(std::string_view name);
    // A mask of the named layers; unknown names add nothing (and log once).
    static int GetMask(std::initializer_list<std::string_view> names);
    static constexpr int MaskOf(int layer) {
        return layer >= 0 && layer < 32 ? static_cast<int>(1u << layer) : 0;
    }
};

template <>
struct FieldCodec<PhysicsLayer> {
    static std::string Check(const Json& j, const TemplateCheck&);
    static void Read(const Json& j, PhysicsLayer& out, const TemplateLinker&);
};

class Collider2D : public Component {
  public:
    PhysicsLayer layer;
    // Moves the shape off the node's pivot, local units (a box of the node's rectangle: off the
    // rectangle's centre).
    Vec2 offset{0, 0};

    int Layer() const { return layer.value; }
    // Whether this collider takes part in probes right now.
    bool IsProbed() const;
    // Exact tests in world units against the shape as it stands now, whether or not the
    // collider is probed at the moment. A shape that cannot be probed contains nothing.
    bool OverlapPoint(Vec2 worldPoint) const;
    bool OverlapCircle(Vec2 worldCentre, float worldRadius) const;
    // Shape corners in world units (a circle: its centre), for debug drawing and tests.
    virtual std::vector<Vec2> WorldOutline() const = 0;
    // Order of creation: the probes' stable order.
    uint64_t Serial() const { return serial_; }

    template <class Self>
    static void Describe(FieldList<Self>& f) {
        f.Field("layer", &Collider2D::layer);
        f.Field("offset", &Collider2D::offset);
    }

  protected:
    Collider2D();
    ~Collider2D() override;
    void OnCreated() override;
    void OnDestroyed() override;

    // What the shape depends on besides the node's transform, so the probes can tell when it
    // must be rebuilt: shape fields and, for a box that takes the node's rectangle, that rect.
    virtual void AppendShapeKey(std::vector<float>& key) const = 0;
    // The shape under the node transform `toWorld`, checked so that Box2D accepts it; an empty
    // shape when it cannot be probed.
    virtual void BuildWorldShape(const Affine2& toWorld, WorldShape& out) const = 0;
    // Logs `problem` once per collider and kind of problem, naming the node.
    enum class Problem : uint8_t { BadOutline = 1, BadTransform = 2, TooFar = 4 };
    void ReportOnce(Problem kind, const std::string& problem) const;

  private:
    friend class Physics2D;
    // The node transform followed by AppendShapeKey.
    void ShapeKey(const Affine2& toWorld, std::vector<float>& key) const;
    // The shape under `toWorld`, the node's LocalToWorld() (passed in so callers may cache it).
    void WorldShapeAt(const Affine2& toWorld, WorldShape& out) const;

    uint64_t serial_;
    Physics2D* physics_ = nullptr;  // the service this collider is registered with
    void* physicsEntry_ = nullptr;  // its record there, so finding it costs nothing
    bool live_ = false;             // created and not yet destroyed
    mutable uint8_t reported_ = 0;  // Problem bits already logged
};

class CircleCollider2D : public Collider2D {
  public:
    float radius = 50;  // local units
    std::vector<Vec2> WorldOutline() const override;
    // Centre and radius in world units; the radius scales by the larger axis of the node.
    Vec2 WorldCentre() const;
    float WorldRadius() const;
    static void Describe(FieldList<CircleCollider2D>& f);

  protected:
    void AppendShapeKey(std::vector<float>& key) const override;
    void BuildWorldShape(const Affine2& toWorld, WorldShape& out) const override;
};

class BoxCollider2D : public Collider2D {
  public:
    // Width and height in local units; {0, 0} means "the node's rectangle".
    Vec2 size{0, 0};
    std::vector<Vec2> WorldOutline() const override;
    static void Describe(FieldList<BoxCollider2D>& f);

  protected:
    void AppendShapeKey(std::vector<float>& key) const override;
    void BuildWorldShape(const Affine2& toWorld, WorldShape& out) const override;

  private:
    // Centre and size in local units after resolving {0,0} to the node's rectangle.
    void LocalBox(Vec2& centre, Vec2& extent) const;
};

// A convex or concave outline; concave outlines are split into convex pieces.
class PolygonCollider2D : public Collider2D {
  public:
    std::vector<Vec2> points;  // local units, around the node's pivot (plus offset)
    std::vector<Vec2> WorldOutline() const override;
    static void Describe(FieldList<PolygonCollider2D>& f);

  protected:
    void AppendShapeKey(std::vector<float>& key) const override;
    void BuildWorldShape(const Affine2& toWorld, WorldShape& out) const override;

  private:
    // Convex pieces in local units, kept until the points or the offset change.
    mutable std::vector<Vec2> splitFrom_;
    mutable std::vector<std::vector<Vec2>> localPieces_;
    mutable bool split_ = false;
};

}  // namespace engine
