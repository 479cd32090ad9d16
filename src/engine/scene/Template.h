#pragma once
// A template: a tree of nodes with their layout and components, read from a JSON file, checked
// once when loaded and then instantiated any number of times.
//
// File format (one node; "children" nest the same shape):
//   {
//     "name": "HomePanel",
//     "active": true,
//     "rect": "stretch"  or  {"anchorMin": [0,0], "anchorMax": [1,1], "pivot": [0.5,0.5],
//                             "anchoredPosition": [0,0], "sizeDelta": [0,0]},
//     "position": [x, y, z], "rotation": z or [x, y, z], "scale": s or [x, y] or [x, y, z],
//     "components": [ {"type": "HomePanelControl", "LevelText": "Top/Level", ...} ],
//     "children": [ ... ]
//   }
// Members starting with "_" are comments. Fields that refer to other objects give a path of
// child names from the template's root ("Top/Level"; "" is the root itself).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "engine/scene/Node.h"

namespace engine {

struct ComponentType;
class World;

class Template {
  public:
    struct ComponentData {
        const ComponentType* type;
        nlohmann::json fields;
    };
    struct NodeData {
        std::string name;
        bool active = true;
        std::optional<RectLayout> rect;
        Vec3 position{};
        Vec3 rotation{};
        Vec3 scale{1, 1, 1};
        std::vector<ComponentData> components;
        std::vector<NodeData> children;
    };

    // Parses and checks a template; on any fault logs one line naming the source, the node path
    // and the field, and returns null.
    static std::shared_ptr<const Template> Parse(std::string_view text, std::string source);

    const std::string& Source() const { return source_; }
    const NodeData& Root() const { return root_; }

    // Builds an instance that belongs to no tree yet: fields are set and references linked,
    // but no hook has run. Place it with Node::AddChild or World::AddRoot.
    std::unique_ptr<Node> Build(World& world) const;
    // Builds and places the instance under `parent` (a root of the world when null).
    Node* Instantiate(World& world, Node* parent) const;

  private:
    std::string source_;
    NodeData root_;
};

}  // namespace engine
