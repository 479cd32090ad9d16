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
//
// Kit pieces: a node may be made from another template file instead of being spelt out, with
// overrides of its own:
//   { "name": "Room", "template": "Kit/Rooms/LivingRoom",         the piece's root becomes this
//   node
//     "rect": ..., "position": ..., "active": false, ...          these replace the piece root's
//     "components": [{"type": "Image", "color": "#FFDDAA"}],     merged over the piece's first
//                                                                 component of that type, or added
//     "children": [{"name": "Sofa", "active": false},            merged over the piece's child of
//                  {"name": "Shelf/Books", "scale": 0.8},        that name (a path reaches deeper);
//                  {"name": "Cat", ...}],                        a name it lacks adds a new child
//     "remove": ["Lamp"] }                                        piece nodes dropped (paths)
// Pieces may use pieces. The result is an ordinary tree: references by path are read from the
// root of the file being loaded, after the pieces are in place, so a piece holds no paths itself.
// A missing piece, a bad override, a piece that uses itself (directly or through others) or a
// tree nested deeper than kMaxDepth is a template fault like any other.

#include <functional>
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

    // Deepest nesting of nodes a template may have, counting the nodes its kit pieces bring.
    static constexpr int kMaxDepth = 256;

    // Gives the template that a kit piece names, or null with the reason in `error`.
    using PieceSource =
        std::function<std::shared_ptr<const Template>(std::string_view path, std::string& error)>;

    // Parses and checks a template; on any fault logs one line naming the source, the node path
    // and the field, and returns null. Kit pieces come from `pieces` (none without it).
    static std::shared_ptr<const Template> Parse(std::string_view text, std::string source,
                                                 const PieceSource& pieces = {});
    // The same, but a fault is handed back in `error` instead of being logged.
    static std::shared_ptr<const Template> ParseQuietly(std::string_view text, std::string source,
                                                        const PieceSource& pieces,
                                                        std::string& error);

    const std::string& Source() const { return source_; }
    const NodeData& Root() const { return root_; }
    // The template as a JSON tree with its kit pieces in place (what a piece user builds on).
    const nlohmann::json& Expanded() const { return expanded_; }

    // Builds an instance that belongs to no tree yet: fields are set and references linked,
    // but no hook has run. Place it with Node::AddChild or World::AddRoot.
    std::unique_ptr<Node> Build(World& world) const;
    // Builds and places the instance under `parent` (a root of the world when null). Null,
    // after one log line, when the template would end up inside itself (InstantiationGuard).
    Node* Instantiate(World& world, Node* parent) const;

  private:
    std::string source_;
    NodeData root_;
    nlohmann::json expanded_;
};

}  // namespace engine
