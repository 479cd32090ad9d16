#pragma once
// Where things laid over every screen go (full-screen adverts, the banner). The screen manager
// names its top layer here, one per world, and the advert views find it without knowing screens.

#include "engine/core/Object.h"
#include "engine/scene/Node.h"

struct OverlayLayer {
    engine::Ref<engine::Node> owner;  // the screen manager's node
    engine::Ref<engine::Node> layer;

    // The layer while its owner lives and is not on its way out; null otherwise.
    engine::Node* Get() const {
        engine::Node* o = owner.Get();
        if (!o || o->IsDestroying()) return nullptr;
        return layer.Get();
    }
};
