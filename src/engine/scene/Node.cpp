/*
 * Implements the node tree, its activity state, its transforms and the component hooks that depend
 * on them. Each node is owned by its parent's child list or by the world's root list; a detached
 * one belongs to whoever holds its pointer. Changes of place or of the active flag end in
 * PropagateActive, which walks down the subtree and makes components run their hooks. Positions
 * and sizes are worked out from the parents at each call, so a change to a parent shows in its
 * children at once.
 */
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/World.h"

namespace engine {

Node::Node(World& world, std::string name) : world_(&world), name_(std::move(name)) {}

Node::~Node() = default;

// --- tree -------------------------------------------------------------------------------------

int Node::SiblingIndex() const {
    const auto& siblings = parent_ ? parent_->children_ : world_->roots_;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return static_cast<int>(i);
    // Zero also means "not in the list", so SetSiblingIndex checks the slot again before moving
    // anything.
    return 0;
}

void Node::SetSiblingIndex(int index) {
    auto& siblings = parent_ ? parent_->children_ : world_->roots_;
    const int from = SiblingIndex();
    if (from >= static_cast<int>(siblings.size()) || siblings[from].get() != this) return;
    const int last = static_cast<int>(siblings.size()) - 1;
    const int to = std::clamp(index, 0, last);
    if (from == to) return;
    auto self = std::move(siblings[from]);
    siblings.erase(siblings.begin() + from);
    // The index counts places after the removal: moving A to 2 in A, B, C leaves B, C, then
    // inserts at the end, giving B, C, A.
    siblings.insert(siblings.begin() + to, std::move(self));
}

void Node::SetAsLastSibling() {
    // Any index past the end is clamped to the last place.
    SetSiblingIndex(1 << 30);
}
void Node::SetAsFirstSibling() {
    SetSiblingIndex(0);
}

Node* Node::CreateChild(std::string name) {
    return AddChild(std::unique_ptr<Node>(new Node(*world_, std::move(name))));
}

Node* Node::AddChild(std::unique_ptr<Node> child, int index) {
    Node* raw = child.get();
    raw->parent_ = this;
    raw->isRoot_ = false;
    raw->Moved();
    if (index < 0 || index >= static_cast<int>(children_.size())) {
        children_.push_back(std::move(child));
    } else {
        children_.insert(children_.begin() + index, std::move(child));
    }
    // Runs only once the child is in the list, so hooks fired from here find it in its new place.
    raw->RefreshActiveInTree();
    return raw;
}

// Hands ownership to the caller and runs no hooks. The node keeps its old active state, so moving
// it between two active parents neither hides nor shows it.
std::unique_ptr<Node> Node::DetachFromParent() {
    auto& siblings = parent_ ? parent_->children_ : world_->roots_;
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [this](const std::unique_ptr<Node>& n) { return n.get() == this; });
    if (it == siblings.end()) return nullptr;
    std::unique_ptr<Node> self = std::move(*it);
    siblings.erase(it);
    parent_ = nullptr;
    isRoot_ = false;
    return self;
}

void Node::SetParent(Node* newParent, int index) {
    if (newParent == parent_ && (parent_ || isRoot_)) {
        if (index >= 0) SetSiblingIndex(index);
        return;
    }
    if (newParent == this || IsAncestorOf(newParent)) return;  // would make a cycle
    if (!parent_ && !isRoot_) return;  // detached nodes are placed with AddChild / AddRoot
    std::unique_ptr<Node> self = DetachFromParent();
    if (!self) return;
    if (newParent) {
        newParent->AddChild(std::move(self), index);
    } else {
        world_->AddRoot(std::move(self));
    }
}

// The path starts with the topmost node's own name, whereas Find expects one that starts below the
// node it is called on.
std::string NodePath(const Node& node) {
    std::string path = node.Name();
    for (const Node* p = node.Parent(); p; p = p->Parent()) path = p->Name() + "/" + path;
    return path;
}

// Cuts the next part off the front of `path`, passing over empty parts and ".": "Top//./Icon"
// yields "Top", then "Icon", then an empty view that marks the end.
std::string_view NextPathPart(std::string_view& path) {
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (!part.empty() && part != ".") return part;
    }
    return {};
}

// An empty path gives this node itself. Among children of the same name the first one is taken,
// with no return to the others if the rest of the path fails below it.
Node* Node::Find(std::string_view path) const {
    const Node* node = this;
    for (std::string_view part = NextPathPart(path); !part.empty(); part = NextPathPart(path)) {
        const Node* next = nullptr;
        for (const auto& child : node->children_) {
            if (child->name_ == part) {
                next = child.get();
                break;
            }
        }
        if (!next) return nullptr;
        node = next;
    }
    return const_cast<Node*>(node);
}

// A node is not its own ancestor, which is why SetParent tests for that case separately.
bool Node::IsAncestorOf(const Node* other) const {
    for (const Node* n = other ? other->parent_ : nullptr; n; n = n->parent_)
        if (n == this) return true;
    return false;
}

bool Node::IsInWorld() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    return n->isRoot_;
}

Node* Node::Root() {
    Node* n = this;
    while (n->parent_) n = n->parent_;
    return n;
}

// --- activity ---------------------------------------------------------------------------------

void Node::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    RefreshActiveInTree();
}

void Node::RefreshActiveInTree() {
    // A node without a parent counts as active only when it is a root, so a detached subtree can't
    // become active.
    const bool parentActive = parent_ ? parent_->activeInTree_ : isRoot_;
    PropagateActive(parentActive);
}

void Node::PropagateActive(bool parentActiveInTree) {
    const bool now = parentActiveInTree && activeSelf_;
    // If this node's state stays the same, nothing below it can change either, so the walk ends
    // here.
    if (now == activeInTree_) return;
    activeInTree_ = now;
    if (!now) ++hideGeneration_;
    // Hooks may change the tree; indexes and re-checks keep the walk safe.
    for (size_t i = 0; i < components_.size(); ++i) {
        // A hook that switched this node again has already run a complete walk of its own, and
        // going on would send out stale hooks. A component attached by a hook may be visited
        // twice, which the created_ and shown_ flags absorb.
        if (activeInTree_ != now) return;
        Component* c = components_[i].get();
        if (now) {
            c->NodeActivated();
        } else {
            c->NodeDeactivated();
        }
    }
    for (size_t i = 0; i < children_.size(); ++i) {
        if (activeInTree_ != now) return;
        children_[i]->PropagateActive(now);
    }
}

// --- components -------------------------------------------------------------------------------

Component* Node::Attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    raw->node_ = this;
    components_.push_back(std::move(component));
    if (activeInTree_) raw->NodeActivated();
    return raw;
}

// --- transform --------------------------------------------------------------------------------

Vec2 Node::RectSize() const {
    if (!hasRect_) return {};
    const Vec2 parentSize = parent_ ? parent_->RectSize() : Vec2{};
    // With a parent 200 wide, anchors at 0.25 and 0.75 and a sizeDelta of 10, the width is 200 *
    // 0.5 + 10 = 110. Under a parent without a rect the size is just sizeDelta.
    return parentSize * (rect_.anchorMax - rect_.anchorMin) + rect_.sizeDelta;
}

// The lower corner as seen from the node's own pivot: width 100 with pivot 0.5 gives -50.
Vec2 Node::RectMin() const {
    return -(RectSize() * rect_.pivot);
}

Vec3 Node::LocalPosition() const {
    if (!hasRect_) return position_;
    const Vec2 parentSize = parent_ ? parent_->RectSize() : Vec2{};
    const Vec2 parentMin = parent_ ? parent_->RectMin() : Vec2{};
    const Vec2 anchorRef = rect_.anchorMin + (rect_.anchorMax - rect_.anchorMin) * rect_.pivot;
    // For a parent 200 wide with pivot 0.5, both anchors at 0.25 and anchoredPosition 10, x is
    // -100 + 50 + 10 = -40, measured from the parent's pivot.
    const Vec2 p = parentMin + parentSize * anchorRef + rect_.anchoredPosition;
    return {p.x, p.y, position_.z};
}

void Node::Moved() {
    world_->NoteMoved(*this);
}

void Node::SetLocalPosition(Vec3 position) {
    Moved();
    position_ = position;
    if (!hasRect_) return;
    const Vec3 current = LocalPosition();
    // The layout decides x and y, so the wanted shift goes into anchoredPosition: from -40 to 0
    // adds 40. Only z is taken from position_.
    rect_.anchoredPosition += Vec2{position.x - current.x, position.y - current.y};
}

Affine2 Node::LocalToWorld() const {
    const Vec3 p = LocalPosition();
    const Affine2 local = Affine2::Compose(p.xy(), euler_.z, scale_.xy());
    return parent_ ? parent_->LocalToWorld() * local : local;
}

void Node::SetParentKeepingWorld(Node* newParent) {
    // World values must be read before the move, as they depend on the old parent.
    const Vec3 position = WorldPosition();
    const float rotation = WorldRotationZ();
    const Vec2 scale = WorldScale();
    SetParent(newParent);
    if (parent_ != newParent) return;  // refused (a cycle, or not placed yet)
    const float parentRotation = parent_ ? parent_->WorldRotationZ() : 0.0f;
    const Vec2 parentScale = parent_ ? parent_->WorldScale() : Vec2{1, 1};
    // A parent scale near zero can't be divided out, so the world scale is kept as it is.
    // Otherwise 3 under a parent of 2 becomes 1.5.
    auto ratio = [](float s, float p) { return std::fabs(p) > 1e-6f ? s / p : s; };
    euler_.z = rotation - parentRotation;
    scale_.x = ratio(scale.x, parentScale.x);
    scale_.y = ratio(scale.y, parentScale.y);
    SetWorldPosition(position);
}

Vec3 Node::WorldPosition() const {
    const Vec3 p = LocalPosition();
    if (!parent_) return p;
    const Vec2 w = parent_->LocalToWorld().Apply(p.xy());
    return {w.x, w.y, p.z + parent_->WorldPosition().z};
}

void Node::SetWorldPosition(Vec3 position) {
    if (!parent_) {
        SetLocalPosition(position);
        return;
    }
    const Vec2 local = parent_->WorldToLocal().Apply(position.xy());
    SetLocalPosition({local.x, local.y, position.z - parent_->WorldPosition().z});
}

float Node::WorldRotationZ() const {
    return euler_.z + (parent_ ? parent_->WorldRotationZ() : 0.0f);
}

// Multiplies axis by axis without regard to rotation; SetParentKeepingWorld divides in the same
// way.
Vec2 Node::WorldScale() const {
    const Vec2 s = scale_.xy();
    return parent_ ? s * parent_->WorldScale() : s;
}

RectLayout& Node::Layout() {
    Moved();  // handed out for editing
    if (!hasRect_) {
        // Keep the node where it is: its current position becomes the anchored position.
        const Vec3 before = position_;
        // Must be set before SetLocalPosition, which otherwise returns without touching the
        // anchored position.
        hasRect_ = true;
        rect_ = RectLayout{};
        SetLocalPosition(before);
    }
    return rect_;
}

// Unlike Layout, this doesn't keep the node in place: the given layout decides where it ends up.
void Node::SetLayout(const RectLayout& layout) {
    Moved();
    hasRect_ = true;
    rect_ = layout;
}

// Distance from the anchorMin point in the parent to the rect's own lower corner; the parent's
// size cancels out.
Vec2 Node::OffsetMin() const {
    return rect_.anchoredPosition - rect_.sizeDelta * rect_.pivot;
}

Vec2 Node::OffsetMax() const {
    return rect_.anchoredPosition + rect_.sizeDelta * (Vec2{1, 1} - rect_.pivot);
}

void Node::SetOffsetMin(Vec2 value) {
    // Layout comes first because it may create the rect whose offsets are read next.
    RectLayout& r = Layout();
    const Vec2 offset = value - OffsetMin();
    r.sizeDelta -= offset;
    // Keeps the opposite corner still. With pivot 0.5, sizeDelta 100 and anchoredPosition 0,
    // moving the minimum from -50 to -30 gives size 80 and position 10, so the maximum stays at
    // 50.
    r.anchoredPosition += offset * (Vec2{1, 1} - r.pivot);
}

void Node::SetOffsetMax(Vec2 value) {
    RectLayout& r = Layout();
    const Vec2 offset = value - OffsetMax();
    r.sizeDelta += offset;
    r.anchoredPosition += offset * r.pivot;
}

// --- lifetime ---------------------------------------------------------------------------------

void Node::Destroy() {
    if (destroying_) return;
    destroying_ = true;
    world_->QueueDestroy(this);
}

void Node::TearDown() {
    if (activeInTree_) {
        // Hidden hooks first, so every component sees the subtree still whole when it hides.
        activeSelf_ = false;
        PropagateActive(false);
    }
    // Children get OnDestroyed before their parent's components do. The memory isn't freed here;
    // it goes when the owning pointer does.
    for (auto& child : children_) child->TearDown();
    for (auto& component : components_) {
        if (component->created_) component->OnDestroyed();
    }
}

// --- Component pieces that need the node ------------------------------------------------------

World& Component::GetWorld() const {
    return node_->GetWorld();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Off the active tree only the flag changes; NodeActivated reads it later.
    if (!node_ || !node_->ActiveInTree()) return;
    if (enabled) {
        Show();
    } else {
        Hide();
    }
}

void Component::NodeActivated() {
    if (!created_) {
        created_ = true;
        OnCreated();
        // OnCreated may have deactivated the node, and then OnShown must not follow.
        if (!node_->ActiveInTree()) return;
    }
    if (enabled_) Show();
}

void Component::NodeDeactivated() {
    Hide();
}

void Component::Show() {
    if (shown_) return;
    // Set before the hook, so a nested call to Show from inside OnShown does nothing.
    shown_ = true;
    OnShown();
    // Hiding and showing again while a start is still queued must not queue a second one.
    if (!started_ && !startQueued_) {
        startQueued_ = true;
        node_->GetWorld().QueueStart(this);
    }
}

void Component::Hide() {
    if (!shown_) return;
    shown_ = false;
    OnHidden();
}

}  // namespace engine
