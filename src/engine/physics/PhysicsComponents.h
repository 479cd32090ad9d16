#pragma once
// Registers the collider component types with the template loader.

namespace engine {
void RegisterPhysicsComponents();
}
