#include "engine/core/Object.h"

#include <unordered_map>

namespace engine {
namespace {
// Main thread only, like the rest of the object tree.
std::unordered_map<int, Object*>& LiveObjects() {
    static std::unordered_map<int, Object*> live;
    return live;
}
int nextInstanceId = 1;
}  // namespace

Object::Object() : instanceId_(nextInstanceId++) {
    LiveObjects().emplace(instanceId_, this);
}

Object::~Object() {
    LiveObjects().erase(instanceId_);
}

Object* Object::Find(int instanceId) {
    auto& live = LiveObjects();
    auto it = live.find(instanceId);
    return it == live.end() ? nullptr : it->second;
}

}  // namespace engine
