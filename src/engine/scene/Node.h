#pragma once
// A node of the object tree: a name, an ordered list of children, an active flag, a transform
// (optionally with rectangle layout) and a list of components.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace engine {

class World;

// Rectangle layout of a node inside its parent's rectangle, in canvas units.
struct RectLayout {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};
};

// Takes the next child name off a node path ("Base/Items/Apple"), skipping empty and "."
// parts; empty when the path is used up. Every reader of node paths walks them this way.
std::string_view NextPathPart(std::string_view& path);

class Node final : public Object {
  public:
    ~Node() override;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    World& GetWorld() const { return *world_; }

    // --- tree ---------------------------------------------------------------------------------
    Node* Parent() const { return parent_; }
    size_t ChildCount() const { return children_.size(); }
    Node* Child(size_t index) const {
        return index < children_.size() ? children_[index].get() : nullptr;
    }
    const std::vector<std::unique_ptr<Node>>& Children() const { return children_; }
    int SiblingIndex() const;
    // Moves the node among its siblings; an index past the end makes it the last.
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    Node* CreateChild(std::string name);
    // Attaches a detached node (for example a freshly built template) as a child, last or at
    // `index`. Its components get their hooks if it becomes active in the tree.
    Node* AddChild(std::unique_ptr<Node> child, int index = -1);
    // Moves this node under `newParent` (null: a root of the world), keeping its local values.
    void SetParent(Node* newParent, int index = -1);
    // Moves this node under `newParent` (last) so that it stays where it is on screen: world
    // position, z rotation and scale are kept (uneven scale under a turned parent only roughly).
    void SetParentKeepingWorld(Node* newParent);
    // The descendant reached by a path of child names, "Base/Items/Apple"; "" is this node.
    Node* Find(std::string_view path) const;
    bool IsAncestorOf(const Node* other) const;
    // Attached to the world (a root or below one), as opposed to built but not yet placed.
    bool IsInWorld() const;
    Node* Root();

    // The template this node is the root of an instance of (its source); empty for any other.
    const std::string& TemplateSource() const { return templateSource_; }
    void SetTemplateSource(std::string source) { templateSource_ = std::move(source); }

    // --- activity -----------------------------------------------------------------------------
    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInTree() const { return activeInTree_; }
    void SetActive(bool active);
    // Grows every time the node stops being active in the tree; timed routines compare it.
    unsigned HideGeneration() const { return hideGeneration_; }

    // --- components ---------------------------------------------------------------------------
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        Attach(std::move(component));
        return raw;
    }
    Component* AddComponent(std::unique_ptr<Component> component) {
        return Attach(std::move(component));
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Depth first, this node first, children in order.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInTree_ && IsInWorld()) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (const auto& child : children_)
            if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInTree_ && IsInWorld()) return;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (const auto& child : children_) child->GetComponentsInChildren(out, includeInactive);
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    // --- transform ----------------------------------------------------------------------------
    // Local position; for a node with rectangle layout it follows from the layout.
    Vec3 LocalPosition() const;
    void SetLocalPosition(Vec3 position);
    Vec3 LocalEuler() const { return euler_; }
    void SetLocalEuler(Vec3 degrees) {
        euler_ = degrees;
        Moved();
    }
    Vec3 LocalScale() const { return scale_; }
    void SetLocalScale(Vec3 scale) {
        scale_ = scale;
        Moved();
    }
    Vec3 WorldPosition() const;
    void SetWorldPosition(Vec3 position);
    float WorldRotationZ() const;
    Vec2 WorldScale() const;
    // Maps local points of this node into world space (and back). 2D: z rotation only.
    Affine2 LocalToWorld() const;
    Affine2 WorldToLocal() const { return LocalToWorld().Inverse(); }

    // --- rectangle layout ---------------------------------------------------------------------
    bool HasRect() const { return hasRect_; }
    // Gives the node rectangle layout (keeps it if it has one) and returns it for editing.
    RectLayout& Layout();
    const RectLayout& Layout() const { return rect_; }
    void SetLayout(const RectLayout& layout);
    Vec2 AnchoredPosition() const { return rect_.anchoredPosition; }
    void SetAnchoredPosition(Vec2 p) { Layout().anchoredPosition = p; }
    Vec2 SizeDelta() const { return rect_.sizeDelta; }
    void SetSizeDelta(Vec2 s) { Layout().sizeDelta = s; }
    Vec2 OffsetMin() const;
    Vec2 OffsetMax() const;
    void SetOffsetMin(Vec2 value);
    void SetOffsetMax(Vec2 value);
    // Size of the node's rectangle; zero for a node without layout.
    Vec2 RectSize() const;
    // Lower-left corner of the rectangle in the node's local space.
    Vec2 RectMin() const;

    // --- lifetime -----------------------------------------------------------------------------
    // Destroys the node and its subtree at the end of the current frame.
    void Destroy();
    bool IsDestroying() const { return destroying_; }

  private:
    friend class World;
    Node(World& world, std::string name);

    Component* Attach(std::unique_ptr<Component> component);
    // Tells the world this node (and so its subtree) may stand elsewhere now.
    void Moved();
    void RefreshActiveInTree();
    void PropagateActive(bool parentActiveInTree);
    std::unique_ptr<Node> DetachFromParent();
    // Runs hidden and destroyed hooks of the subtree before it is freed.
    void TearDown();

    World* world_;
    std::string name_;
    std::string templateSource_;
    Node* parent_ = nullptr;
    bool isRoot_ = false;  // one of the world's roots
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool activeInTree_ = false;
    bool destroying_ = false;
    unsigned hideGeneration_ = 0;
    uint64_t movedMark_ = 0;  // the world's move round this node was last listed in

    Vec3 position_{};  // used when the node has no rectangle layout; z always
    Vec3 euler_{};
    Vec3 scale_{1, 1, 1};
    bool hasRect_ = false;
    RectLayout rect_{};
};

// The node's path from its root, "Canvas/Level/Star", for log lines.
std::string NodePath(const Node& node);

}  // namespace engine
