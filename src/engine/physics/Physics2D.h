#pragma once
// The 2D probes: which colliders lie at a point or overlap a circle, in world units, filtered by
// a layer mask. Built on Box2D: colliders are static shapes whose transforms are brought up to
// date before a probe, so a probe right after a node moved sees it where it is now. Results come
// in a stable order (the order the colliders were created in). A world service:
// world.Service<engine::Physics2D>().

#include <memory>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Collider2D;
class World;

class Physics2D {
  public:
    explicit Physics2D(World& world);
    ~Physics2D();
    Physics2D(const Physics2D&) = delete;
    Physics2D& operator=(const Physics2D&) = delete;

    // The first collider of the mask's layers that contains the point, or null.
    Collider2D* OverlapPoint(Vec2 worldPoint, int layerMask) const;
    // Every collider of the mask's layers that contains the point.
    std::vector<Collider2D*> OverlapPointAll(Vec2 worldPoint, int layerMask) const;
    // The first collider that overlaps the circle, or null.
    Collider2D* OverlapCircle(Vec2 worldCentre, float radius, int layerMask) const;
    // Every collider that overlaps the circle.
    std::vector<Collider2D*> OverlapCircleAll(Vec2 worldCentre, float radius, int layerMask) const;

    // Called by colliders as they come and go.
    void Add(Collider2D& collider);
    void Remove(Collider2D& collider);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
