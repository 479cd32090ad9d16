/*
 * Turns template JSON into a checked tree of node data and builds live nodes from it. Parsing
 * first lets PieceExpander swap nodes that name a kit piece for a copy of that piece with the
 * overrides laid on, then ReadNode checks the merged tree and converts it. Both stop at a problem
 * by throwing TemplateFault, which ParseQuietly turns into an error text. Building has two steps
 * as well: BuildNode creates nodes and components and lists the components as pending, then Build
 * reads their fields once the whole tree can be searched.
 */
#include "engine/scene/Template.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/World.h"
#include "engine/scene/internal/InstantiationGuard.h"

namespace engine {
namespace {

using Json = nlohmann::json;

// Thrown inside the loader only, to stop at the first fault with its full description.
struct TemplateFault {
    // Names the parent when the faulty node has no usable name of its own yet; empty for the root
    // in that case.
    std::string nodePath;
    std::string message;
};

// Keys with a leading underscore are notes: "_note" is skipped in a node or a rect, where another
// unknown key is a fault.
bool IsComment(const std::string& key) {
    return !key.empty() && key.front() == '_';
}

// Answers path questions from the field checks out of the JSON, since no nodes exist at that
// point. It keeps a reference, so the JSON must outlive it.
class ParseContext final : public TemplateCheck {
  public:
    explicit ParseContext(const Json& rootJson) : rootJson_(rootJson) {}
    // Paths count from the template's root, and an empty path is the root itself, which exists. At
    // each level the first child with the right name is followed; the walk does not go back to try
    // a later sibling of the same name.
    bool HasNode(std::string_view path) const override {
        const Json* node = &rootJson_;
        for (std::string_view part = NextPathPart(path); !part.empty(); part = NextPathPart(path)) {
            auto children = node->find("children");
            if (children == node->end() || !children->is_array()) return false;
            const Json* next = nullptr;
            for (const auto& child : *children) {
                auto name = child.find("name");
                if (name != child.end() && name->is_string() && name->get<std::string>() == part) {
                    next = &child;
                    break;
                }
            }
            if (!next) return false;
            node = next;
        }
        return true;
    }

  private:
    const Json& rootJson_;
};

// A number of a layout field as a float; one that a float cannot hold is a fault, not infinity.
float ReadFloat(const Json& j, const std::string& path, const char* what) {
    // Read as a double first: 1e39 fits there and can be rejected, while converting it straight to
    // a float would be undefined.
    const double v = j.get<double>();
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
        throw TemplateFault{path,
                            std::string("field '") + what + "': " + j.dump() + " is out of range"};
    return static_cast<float>(v);
}

Vec2 ReadVec2(const Json& j, const std::string& path, const char* what) {
    // The types are tested before the conversion so that the fault names the field, instead of
    // surfacing as a bare JSON exception.
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
        throw TemplateFault{
            path, std::string("field '") + what + "': expected [x, y], got " + JsonTypeName(j)};
    return {ReadFloat(j[0], path, what), ReadFloat(j[1], path, what)};
}

// A bare number has two readings: with scalarIsZ, rotation 90 becomes {0, 0, 90}; without it, the
// number goes to x and y and scalarFill to z, so scale 2 becomes {2, 2, 1}. A two-part list takes
// its z from scalarFill too: scale [2, 3] becomes {2, 3, 1}.
Vec3 ReadVec3(const Json& j, const std::string& path, const char* what, float scalarFill,
              bool scalarIsZ) {
    if (j.is_number()) {
        const float v = ReadFloat(j, path, what);
        return scalarIsZ ? Vec3{0, 0, v} : Vec3{v, v, scalarFill};
    }
    if (!j.is_array() || j.size() < 2 || j.size() > 3 ||
        !std::all_of(j.begin(), j.end(), [](const Json& v) { return v.is_number(); }))
        throw TemplateFault{path, std::string("field '") + what +
                                      "': expected a number or [x, y(, z)], got " +
                                      JsonTypeName(j)};
    return {ReadFloat(j[0], path, what), ReadFloat(j[1], path, what),
            j.size() > 2 ? ReadFloat(j[2], path, what) : scalarFill};
}

// Members missing from the object keep the defaults of RectLayout: anchors and pivot at the
// centre, size 100 by 100.
RectLayout ReadRect(const Json& j, const std::string& path) {
    RectLayout rect;
    if (j.is_string() && j.get<std::string>() == "stretch") {
        rect.anchorMin = {0, 0};
        rect.anchorMax = {1, 1};
        // The default of 100 by 100 has to be cleared, as it would otherwise be added to the
        // stretched anchors.
        rect.sizeDelta = {0, 0};
        return rect;
    }
    if (!j.is_object())
        throw TemplateFault{
            path, "field 'rect': expected \"stretch\" or an object, got " + JsonTypeName(j)};
    for (const auto& [key, value] : j.items()) {
        if (IsComment(key)) continue;
        // Keys arrive in sorted order, so when a rect gives both "size" and "sizeDelta", the
        // latter is read second and wins.
        if (key == "anchorMin")
            rect.anchorMin = ReadVec2(value, path, "rect.anchorMin");
        else if (key == "anchorMax")
            rect.anchorMax = ReadVec2(value, path, "rect.anchorMax");
        else if (key == "pivot")
            rect.pivot = ReadVec2(value, path, "rect.pivot");
        else if (key == "anchoredPosition")
            rect.anchoredPosition = ReadVec2(value, path, "rect.anchoredPosition");
        else if (key == "sizeDelta" || key == "size")
            rect.sizeDelta = ReadVec2(value, path, "rect.sizeDelta");
        else
            throw TemplateFault{path, "field 'rect." + key + "': no such field"};
    }
    return rect;
}

// Converts one node of the expanded tree and its subtree. The name is settled before the loop over
// members, because the faults below need the node's path and the sorted keys would bring "active"
// and "children" ahead of "name".
Template::NodeData ReadNode(const Json& j, const std::string& parentPath,
                            const TemplateCheck& check, int depth) {
    // The root enters with depth 1, so a tree of exactly kMaxDepth levels passes and one level
    // more faults. The limit also bounds this recursion.
    if (depth > Template::kMaxDepth)
        throw TemplateFault{parentPath,
                            "nodes nested deeper than " + std::to_string(Template::kMaxDepth)};
    if (!j.is_object())
        throw TemplateFault{parentPath, "expected a node object, got " + JsonTypeName(j)};
    Template::NodeData node;
    auto nameIt = j.find("name");
    if (nameIt != j.end() && !nameIt->is_string())
        throw TemplateFault{parentPath,
                            "field 'name': expected a string, got " + JsonTypeName(*nameIt)};
    node.name = nameIt != j.end() ? nameIt->get<std::string>() : "Node";
    // A slash separates names in node paths, so a name holding one could not be addressed.
    // Override entries such as "Items/Apple" have been reduced to "Apple" by the expander before
    // they get here.
    if (node.name.find('/') != std::string::npos)
        throw TemplateFault{parentPath, "field 'name': a node name cannot contain '/'"};
    const std::string path = parentPath.empty() ? node.name : parentPath + "/" + node.name;

    for (const auto& [key, value] : j.items()) {
        if (IsComment(key) || key == "name") continue;
        if (key == "active") {
            if (!value.is_boolean())
                throw TemplateFault{
                    path, "field 'active': expected true or false, got " + JsonTypeName(value)};
            node.active = value.get<bool>();
        } else if (key == "rect") {
            node.rect = ReadRect(value, path);
        } else if (key == "position") {
            node.position = ReadVec3(value, path, "position", 0, false);
        } else if (key == "rotation") {
            node.rotation = ReadVec3(value, path, "rotation", 0, true);
        } else if (key == "scale") {
            node.scale = ReadVec3(value, path, "scale", 1, false);
        } else if (key == "components") {
            if (!value.is_array())
                throw TemplateFault{
                    path, "field 'components': expected a list, got " + JsonTypeName(value)};
            for (const auto& c : value) {
                if (!c.is_object())
                    throw TemplateFault{path, "field 'components': expected component objects"};
                auto type = c.find("type");
                if (type == c.end() || !type->is_string())
                    throw TemplateFault{path, "field 'components': a component without a \"type\""};
                // The pointer is kept in the node data and used again in Build, so a registered
                // type must stay in place as long as templates refer to it.
                const ComponentType* ct =
                    ComponentRegistry::Global().Find(type->get<std::string>());
                if (!ct)
                    throw TemplateFault{
                        path, "unknown component type '" + type->get<std::string>() + "'"};
                // Fields are checked here but applied in Build, so a bad field already fails the
                // load rather than a later instantiation.
                std::string error = CheckObjectFields(c, ct->fields, check, "type");
                if (!error.empty())
                    throw TemplateFault{path, "component '" + ct->name + "', " + error};
                node.components.push_back({ct, c});
            }
        } else if (key == "children") {
            if (!value.is_array())
                throw TemplateFault{
                    path, "field 'children': expected a list, got " + JsonTypeName(value)};
            for (const auto& child : value)
                node.children.push_back(ReadNode(child, path, check, depth + 1));
        } else {
            // A "remove" list on a node that overrides nothing also ends here, since the expander
            // copies it through unchanged.
            throw TemplateFault{path, "field '" + key + "': no such field"};
        }
    }
    return node;
}

std::string JoinPath(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
}

// Uses the same default as ReadNode, so an unnamed node is found and reported as "Node" in both
// passes.
std::string NameOf(const Json& node) {
    auto it = node.find("name");
    return it != node.end() && it->is_string() ? it->get<std::string>() : "Node";
}

// The child of `node` named `name`, or null.
Json* ChildNamed(Json& node, std::string_view name) {
    // The first match wins among children of the same name. The result points into the array, so
    // adding or erasing siblings makes it invalid.
    auto children = node.find("children");
    if (children == node.end() || !children->is_array()) return nullptr;
    for (auto& child : *children)
        if (child.is_object() && NameOf(child) == name) return &child;
    return nullptr;
}

// The node at a path of child names below `node`, or null.
Json* NodeAtPath(Json& node, std::string_view path) {
    // An empty path gives the starting node itself.
    Json* at = &node;
    for (std::string_view part = NextPathPart(path); !part.empty(); part = NextPathPart(path)) {
        at = ChildNamed(*at, part);
        if (!at) return nullptr;
    }
    return at;
}

// Puts kit pieces in place: the result has no "template" members left.
class PieceExpander {
  public:
    // Keeps a reference to the caller's function, which must outlive the expander.
    explicit PieceExpander(const Template::PieceSource& pieces) : pieces_(pieces) {}

    // Returns a new tree and leaves the input as it is. A node with a "template" starts from the
    // piece's tree and gets its own members laid over it; a plain node is copied member by member,
    // with its children expanded on the way.
    Json Expand(const Json& j, const std::string& parentPath, int depth) {
        if (depth > Template::kMaxDepth)
            throw TemplateFault{parentPath,
                                "nodes nested deeper than " + std::to_string(Template::kMaxDepth)};
        if (!j.is_object()) return j;  // the node reader names the fault
        const std::string path = JoinPath(parentPath, NameOf(j));
        if (j.contains("template")) {
            Json node = Piece(j.at("template"), path, depth);
            Override(node, j, parentPath, depth);
            return node;
        }
        Json node = Json::object();
        for (const auto& [key, value] : j.items()) {
            // A "children" member that is no list is copied as it stands, so ReadNode can name the
            // fault.
            if (key != "children" || !value.is_array()) {
                node[key] = value;
                continue;
            }
            Json children = Json::array();
            for (const auto& child : value) children.push_back(Expand(child, path, depth + 1));
            node[key] = std::move(children);
        }
        return node;
    }

  private:
    // The expanded tree of the piece that `ref` names, with depths counted from here.
    Json Piece(const Json& ref, const std::string& path, int depth) {
        if (!ref.is_string())
            throw TemplateFault{
                path, "field 'template': expected a kit piece path, got " + JsonTypeName(ref)};
        const std::string name = ref.get<std::string>();
        // An empty function means the caller offers no kit; calling it would throw
        // std::bad_function_call.
        if (!pieces_) throw TemplateFault{path, "kit piece '" + name + "': no kit to take it from"};
        std::string error;
        auto piece = pieces_(name, error);
        if (!piece) throw TemplateFault{path, "kit piece '" + name + "': " + error};
        // A piece that keeps within the limit by itself can exceed it when used further down, so
        // its height is measured against the depth of the using node before the tree is copied.
        const int pieceDepth = DepthOf(piece->Expanded());
        if (depth + pieceDepth > Template::kMaxDepth)
            throw TemplateFault{path, "kit piece '" + name + "': nodes nested deeper than " +
                                          std::to_string(Template::kMaxDepth)};
        // Returned by value: the piece is shared and const, and the overrides must change this one
        // use alone.
        return piece->Expanded();
    }

    // Counts levels, not edges: a node without children gives 1, a node with one leaf below it
    // gives 2.
    static int DepthOf(const Json& node) {
        int deepest = 0;
        if (auto children = node.find("children"); children != node.end() && children->is_array())
            for (const auto& child : *children) deepest = std::max(deepest, DepthOf(child));
        return deepest + 1;
    }

    // Lays the using node's own members over the piece's root.
    void Override(Json& node, const Json& over, const std::string& parentPath, int depth) {
        // Without a name of its own, the using node takes the one of the piece: a piece rooted at
        // "Button" used under "Canvas" is reported as "Canvas/Button".
        const std::string path = JoinPath(parentPath, NameOf(over.contains("name") ? over : node));
        // Removal has to precede the merge, though "children" sorts before "remove". This lets one
        // node drop the piece's "Icon" and add a fresh "Icon"; in the other order the entry would
        // be merged into the old one and then removed with it.
        if (auto remove = over.find("remove"); remove != over.end()) {
            if (!remove->is_array())
                throw TemplateFault{path, "field 'remove': expected a list of node paths, got " +
                                              JsonTypeName(*remove)};
            for (const auto& target : *remove) Remove(node, target, path);
        }
        for (const auto& [key, value] : over.items()) {
            if (key == "template" || key == "remove") continue;
            // Components and children are merged; other members replace the piece's value whole.
            // If the piece has a rect with pivot [0, 1] and the override gives {"size": [50, 50]},
            // the pivot falls back to the default [0.5, 0.5] rather than staying at [0, 1].
            if (key == "components")
                MergeComponents(node, value, path);
            else if (key == "children")
                MergeChildren(node, value, path, depth);
            else
                node[key] = value;  // name, layout, comments; an unknown member faults later
        }
    }

    static void Remove(Json& node, const Json& target, const std::string& path) {
        if (!target.is_string() || target.get<std::string>().empty())
            throw TemplateFault{path,
                                "field 'remove': expected node paths, got " + JsonTypeName(target)};
        // A view into the string held by the override, not by the tree being edited, so it stays
        // good through the erase. Binding it to the result of get would leave it dangling.
        std::string_view rest = target.get_ref<const std::string&>();
        // "Items/Apple" splits into the parent path "Items" and the child name "Apple"; a name
        // without a slash is looked for directly below the piece's root.
        const size_t slash = rest.rfind('/');
        Json* parent =
            slash == std::string_view::npos ? &node : NodeAtPath(node, rest.substr(0, slash));
        const std::string_view last =
            slash == std::string_view::npos ? rest : rest.substr(slash + 1);
        // With no parent, node.end() is a mere placeholder; the test of parent below keeps it from
        // being compared.
        auto children = parent ? parent->find("children") : node.end();
        if (parent && children != parent->end() && children->is_array()) {
            for (auto it = children->begin(); it != children->end(); ++it) {
                if (it->is_object() && NameOf(*it) == last) {
                    // Erasing invalidates the iterator, so the search ends here. One listed path
                    // takes out one node, the first of that name.
                    children->erase(it);
                    return;
                }
            }
        }
        throw TemplateFault{
            path, "field 'remove': the kit piece has no node '" + target.get<std::string>() + "'"};
    }

    // Lays the listed components over those of the node, matched by type. Types without a match
    // are appended after the existing ones, so the order of the piece's components is kept.
    static void MergeComponents(Json& node, const Json& list, const std::string& path) {
        if (!list.is_array())
            throw TemplateFault{path,
                                "field 'components': expected a list, got " + JsonTypeName(list)};
        // Indexing creates a null member when the piece has no components, which the next line
        // turns into a list.
        Json& own = node["components"];
        if (!own.is_array()) own = Json::array();
        for (const auto& entry : list) {
            auto type = entry.is_object() ? entry.find("type") : entry.end();
            if (!entry.is_object() || type == entry.end() || !type->is_string())
                throw TemplateFault{path, "field 'components': a component without a \"type\""};
            Json* match = nullptr;
            // The first component of the type takes the override, so a second one of the same type
            // in the piece cannot be reached this way. Entries appended earlier in this loop are
            // searched as well.
            for (auto& c : own)
                if (c.is_object() && c.value("type", "") == type->get<std::string>()) {
                    match = &c;
                    break;
                }
            if (!match) {
                own.push_back(entry);
                continue;
            }
            // Fields that the entry leaves out keep the piece's values; a field it names is
            // replaced whole, even when it is a list or an object.
            for (const auto& [key, value] : entry.items()) (*match)[key] = value;
        }
    }

    // Lays the listed children over the tree. A plain name addresses a direct child and a path a
    // node deeper down; an entry with no match becomes a new child if it has a plain name.
    void MergeChildren(Json& node, const Json& list, const std::string& path, int depth) {
        if (!list.is_array())
            throw TemplateFault{path,
                                "field 'children': expected a list, got " + JsonTypeName(list)};
        Json& own = node["children"];
        if (!own.is_array()) own = Json::array();
        for (const auto& entry : list) {
            if (!entry.is_object()) {
                own.push_back(entry);  // the node reader names the fault
                continue;
            }
            const std::string name = NameOf(entry);
            const size_t slash = name.rfind('/');
            // Looked up anew for each entry, because an append can move the elements of the array
            // and leave earlier pointers dangling.
            Json* target =
                slash == std::string::npos ? ChildNamed(node, name) : NodeAtPath(node, name);
            if (!target) {
                // A path must lead to an existing node; there may be no parent in which to create
                // its last part, so a miss is a fault.
                if (slash != std::string::npos)
                    throw TemplateFault{
                        path, "child override '" + name + "': the kit piece has no such node"};
                own.push_back(Expand(entry, path, depth + 1));
                continue;
            }
            // A path names the node deeper down; its own name stays.
            Json over = entry;
            // Override copies the name onto the target, so the full "Items/Apple" would rename the
            // node and then fail the slash check in ReadNode.
            if (slash != std::string::npos) over["name"] = name.substr(slash + 1);
            // Used for fault texts: an override of "Items/Apple" below "Shop" gets the parent path
            // "Shop/Items", and the callee adds "Apple".
            const std::string parentPath =
                slash == std::string::npos ? path : JoinPath(path, name.substr(0, slash));
            // An entry that names a kit piece replaces the target with its whole subtree, in the
            // same place among the siblings. Without one, the target stays and is merged with the
            // entry.
            if (over.contains("template")) {
                *target = Expand(over, parentPath, depth + 1);
            } else {
                Override(*target, over, parentPath, depth + 1);
            }
        }
    }

    const Template::PieceSource& pieces_;
};

// Resolves node references while fields are read, with paths counted from the root of the instance
// being built, and words the warnings.
class BuildLinker final : public TemplateLinker {
  public:
    BuildLinker(const Template& t, Node& root) : template_(t), root_(root) {}
    Node* NodeAt(std::string_view path) const override { return root_.Find(path); }
    void Warn(const std::string& message) const override {
        Log::Warning("Template " + template_.Source() + ": node '" + nodePath + "', component '" +
                     component + "': " + message);
    }
    // Build sets this and the component name before reading each component's fields, so that Warn
    // can tell where it happened.
    std::string nodePath;
    std::string component;

  private:
    const Template& template_;
    Node& root_;
};

// A component whose fields are still to be read. The data belongs to the template and the
// component to its node, so both must stay alive until Build has gone through the list.
struct Pending {
    const Template::ComponentData* data;
    Component* component;
    std::string nodePath;
};

// Creates the subtree without reading component fields. Components are listed depth first, those
// of a node before those of its children, and Build reads the fields in that order.
std::unique_ptr<Node> BuildNode(World& world, const Template::NodeData& data,
                                const std::string& parentPath, std::vector<Pending>& pending) {
    auto node = world.CreateDetached(data.name);
    const std::string path = parentPath.empty() ? data.name : parentPath + "/" + data.name;
    // Set while the node is still detached, so the flag already holds when the tree is placed and
    // hooks are given out by activity.
    node->SetActive(data.active);
    if (data.rect) {
        // A laid-out node takes its place from the layout; the file's position gives only depth.
        node->SetLayout(*data.rect);
        // Must follow SetLayout, as the position is derived from the layout from then on. Writing
        // x and y back unchanged leaves the depth as the new part.
        const Vec3 p = node->LocalPosition();
        node->SetLocalPosition({p.x, p.y, data.position.z});
    } else {
        node->SetLocalPosition(data.position);
    }
    node->SetLocalEuler(data.rotation);
    node->SetLocalScale(data.scale);
    for (const auto& c : data.components) {
        Component* component = node->AddComponent(c.type->create());
        pending.push_back({&c, component, path});
    }
    for (const auto& child : data.children) node->AddChild(BuildNode(world, child, path, pending));
    return node;
}

}  // namespace

std::shared_ptr<const Template> Template::Parse(std::string_view text, std::string source,
                                                const PieceSource& pieces) {
    std::string error;
    auto parsed = ParseQuietly(text, std::move(source), pieces, error);
    if (!parsed) Log::Error(error);
    return parsed;
}

// Returns null with the reason in error, or a finished template with error left untouched, so the
// caller should judge by the pointer.
std::shared_ptr<const Template> Template::ParseQuietly(std::string_view text, std::string source,
                                                       const PieceSource& pieces,
                                                       std::string& error) {
    Json json;
    try {
        json = Json::parse(text, nullptr, true, /*ignore_comments=*/true);
    } catch (const Json::parse_error& e) {
        const size_t upTo = std::min<size_t>(e.byte ? e.byte - 1 : 0, text.size());
        const auto line =
            1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(upTo), '\n');
        error = "Template " + source + ": malformed JSON at line " + std::to_string(line) + ": " +
                e.what();
        return nullptr;
    } catch (const Json::exception& e) {
        // Numbers too large for a double end up here rather than as a syntax fault.
        error = "Template " + source + ": malformed JSON: " + e.what();
        return nullptr;
    }
    auto result = std::shared_ptr<Template>(new Template());
    // The messages above still need source, so it is moved just now; later ones read it from the
    // result.
    result->source_ = std::move(source);
    try {
        PieceExpander expander(pieces);
        // The merged JSON stays in the template, because other templates that use this one as a
        // kit piece copy it from there.
        result->expanded_ = expander.Expand(json, "", 1);
        // Looks at the expanded tree, so references to nodes that came from a kit piece are found
        // too.
        ParseContext context(result->expanded_);
        result->root_ = ReadNode(result->expanded_, "", context, 1);
    } catch (const TemplateFault& fault) {
        error = "Template " + result->source_ + ": node '" + fault.nodePath + "', " + fault.message;
        return nullptr;
    } catch (const Json::exception& e) {
        error = "Template " + result->source_ + ": " + e.what();
        return nullptr;
    }
    return result;
}

// Returns a detached tree owned by the caller, with its component fields read but not yet placed
// in the world.
std::unique_ptr<Node> Template::Build(World& world) const {
    std::vector<Pending> pending;
    auto root = BuildNode(world, root_, "", pending);
    root->SetTemplateSource(source_);
    // Fields are read once every node exists, so references can point anywhere in the tree.
    BuildLinker linker(*this, *root);
    for (const Pending& p : pending) {
        linker.nodePath = p.nodePath;
        linker.component = p.data->type->name;
        ReadObjectFields(p.data->type->self(p.component), p.data->fields, p.data->type->fields,
                         linker, "type");
    }
    return root;
}

Node* Template::Instantiate(World& world, Node* parent) const {
    // Held until the instance is placed: its created hooks run inside AddChild.
    InstantiationGuard guard(world, *this, parent);
    if (!guard.Allowed()) return nullptr;
    // Fields are filled in before the tree is placed, so created hooks that run during placement
    // find them set.
    auto root = Build(world);
    return parent ? parent->AddChild(std::move(root)) : world.AddRoot(std::move(root));
}

}  // namespace engine
