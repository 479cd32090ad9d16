#include "engine/scene/Template.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

using Json = nlohmann::json;

// Thrown inside the loader only, to stop at the first fault with its full description.
struct TemplateFault {
    std::string nodePath;
    std::string message;
};

bool IsComment(const std::string& key) {
    return !key.empty() && key.front() == '_';
}

class ParseContext final : public TemplateCheck {
  public:
    explicit ParseContext(const Json& rootJson) : rootJson_(rootJson) {}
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

Vec2 ReadVec2(const Json& j, const std::string& path, const char* what) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
        throw TemplateFault{
            path, std::string("field '") + what + "': expected [x, y], got " + JsonTypeName(j)};
    return {j[0].get<float>(), j[1].get<float>()};
}

Vec3 ReadVec3(const Json& j, const std::string& path, const char* what, float scalarFill,
              bool scalarIsZ) {
    if (j.is_number()) {
        const float v = j.get<float>();
        return scalarIsZ ? Vec3{0, 0, v} : Vec3{v, v, scalarFill};
    }
    if (!j.is_array() || j.size() < 2 || j.size() > 3 ||
        !std::all_of(j.begin(), j.end(), [](const Json& v) { return v.is_number(); }))
        throw TemplateFault{path, std::string("field '") + what +
                                      "': expected a number or [x, y(, z)], got " +
                                      JsonTypeName(j)};
    return {j[0].get<float>(), j[1].get<float>(), j.size() > 2 ? j[2].get<float>() : scalarFill};
}

RectLayout ReadRect(const Json& j, const std::string& path) {
    RectLayout rect;
    if (j.is_string() && j.get<std::string>() == "stretch") {
        rect.anchorMin = {0, 0};
        rect.anchorMax = {1, 1};
        rect.sizeDelta = {0, 0};
        return rect;
    }
    if (!j.is_object())
        throw TemplateFault{
            path, "field 'rect': expected \"stretch\" or an object, got " + JsonTypeName(j)};
    for (const auto& [key, value] : j.items()) {
        if (IsComment(key)) continue;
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

Template::NodeData ReadNode(const Json& j, const std::string& parentPath,
                            const TemplateCheck& check) {
    if (!j.is_object())
        throw TemplateFault{parentPath, "expected a node object, got " + JsonTypeName(j)};
    Template::NodeData node;
    auto nameIt = j.find("name");
    if (nameIt != j.end() && !nameIt->is_string())
        throw TemplateFault{parentPath,
                            "field 'name': expected a string, got " + JsonTypeName(*nameIt)};
    node.name = nameIt != j.end() ? nameIt->get<std::string>() : "Node";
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
                const ComponentType* ct =
                    ComponentRegistry::Global().Find(type->get<std::string>());
                if (!ct)
                    throw TemplateFault{
                        path, "unknown component type '" + type->get<std::string>() + "'"};
                std::string error = CheckObjectFields(c, ct->fields, check, "type");
                if (!error.empty())
                    throw TemplateFault{path, "component '" + ct->name + "', " + error};
                node.components.push_back({ct, c});
            }
        } else if (key == "children") {
            if (!value.is_array())
                throw TemplateFault{
                    path, "field 'children': expected a list, got " + JsonTypeName(value)};
            for (const auto& child : value) node.children.push_back(ReadNode(child, path, check));
        } else {
            throw TemplateFault{path, "field '" + key + "': no such field"};
        }
    }
    return node;
}

class BuildLinker final : public TemplateLinker {
  public:
    BuildLinker(const Template& t, Node& root) : template_(t), root_(root) {}
    Node* NodeAt(std::string_view path) const override { return root_.Find(path); }
    void Warn(const std::string& message) const override {
        Log::Warning("Template " + template_.Source() + ": node '" + nodePath + "', component '" +
                     component + "': " + message);
    }
    std::string nodePath;
    std::string component;

  private:
    const Template& template_;
    Node& root_;
};

struct Pending {
    const Template::ComponentData* data;
    Component* component;
    std::string nodePath;
};

std::unique_ptr<Node> BuildNode(World& world, const Template::NodeData& data,
                                const std::string& parentPath, std::vector<Pending>& pending) {
    auto node = world.CreateDetached(data.name);
    const std::string path = parentPath.empty() ? data.name : parentPath + "/" + data.name;
    node->SetActive(data.active);
    if (data.rect) {
        // A laid-out node takes its place from the layout; the file's position gives only depth.
        node->SetLayout(*data.rect);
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

std::shared_ptr<const Template> Template::Parse(std::string_view text, std::string source) {
    Json json;
    try {
        json = Json::parse(text, nullptr, true, /*ignore_comments=*/true);
    } catch (const Json::parse_error& e) {
        const size_t upTo = std::min<size_t>(e.byte ? e.byte - 1 : 0, text.size());
        const auto line =
            1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(upTo), '\n');
        Log::Error("Template " + source + ": malformed JSON at line " + std::to_string(line) +
                   ": " + e.what());
        return nullptr;
    }
    auto result = std::shared_ptr<Template>(new Template());
    result->source_ = std::move(source);
    try {
        ParseContext context(json);
        result->root_ = ReadNode(json, "", context);
    } catch (const TemplateFault& fault) {
        Log::Error("Template " + result->source_ + ": node '" + fault.nodePath + "', " +
                   fault.message);
        return nullptr;
    } catch (const Json::exception& e) {
        Log::Error("Template " + result->source_ + ": " + e.what());
        return nullptr;
    }
    return result;
}

std::unique_ptr<Node> Template::Build(World& world) const {
    std::vector<Pending> pending;
    auto root = BuildNode(world, root_, "", pending);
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
    auto root = Build(world);
    return parent ? parent->AddChild(std::move(root)) : world.AddRoot(std::move(root));
}

}  // namespace engine
