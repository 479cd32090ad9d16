#pragma once
// Maps the component type names that templates use to component classes and their fields.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"

namespace engine {

struct ComponentType {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    // The component as its own class, which is what the field readers expect.
    void* (*self)(Component*);
    std::vector<FieldInfo> fields;
};

class ComponentRegistry {
  public:
    // The registry every template loader uses.
    static ComponentRegistry& Global();

    template <class T>
    void Register(std::string name) {
        static_assert(std::is_base_of_v<Component, T>);
        ComponentType type;
        type.name = name;
        type.create = [] { return std::make_unique<T>(); };
        type.self = [](Component* c) -> void* { return static_cast<T*>(c); };
        type.fields = DescribeFields<T>();
        types_[std::move(name)] = std::move(type);
    }
    const ComponentType* Find(std::string_view name) const;

  private:
    std::map<std::string, ComponentType, std::less<>> types_;
};

}  // namespace engine
