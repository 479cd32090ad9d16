/*
 * Answers what lies under a canvas point by walking the node tree depth first, parents before
 * children. One walker keeps the single best interactive node, the other gathers the drawn nodes
 * and sorts them afterwards. Both carry the sorting order down by value and leave a subtree as
 * soon as a mask excludes the point. A found node is then resolved to the component that takes its
 * presses by climbing towards the root.
 */
#include "engine/input/HitTest.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/input/PointerTarget.h"
#include "engine/render/Canvas.h"
#include "engine/render/Graphic.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

// Canvas units are the local units of the outermost node with rectangle layout.
const Node* CanvasRoot(const Node& node) {
    // Null when neither the node nor an ancestor has a rectangle; RectContainsCanvasPoint checks
    // HasRect first, so it can use the result directly.
    const Node* root = node.HasRect() ? &node : nullptr;
    for (const Node* n = node.Parent(); n; n = n->Parent())
        if (n->HasRect()) root = n;
    return root;
}

bool IsInteractive(const Component& c) {
    if (!c.IsActiveAndEnabled()) return false;
    // Asked before the graphic test, so a component that is both is judged by CatchesPointer and
    // its raycastTarget is not consulted.
    if (auto* target = dynamic_cast<const PointerTarget*>(&c)) return target->CatchesPointer();
    if (auto* graphic = dynamic_cast<const Graphic*>(&c)) return graphic->raycastTarget;
    return false;
}

struct Walker {
    Vec2 point;
    Node* best = nullptr;
    int bestOrder = 0;

    void Visit(Node& node, int order) {
        if (!node.ActiveInTree()) return;
        for (const auto& c : node.Components()) {
            // A disabled group, mask or canvas has no effect on the walk.
            if (!c->IsActiveAndEnabled()) continue;
            if (auto* group = dynamic_cast<const CanvasGroup*>(c.get());
                group && !group->blocksRaycasts)
                return;
            if (dynamic_cast<const RectMask2D*>(c.get()) && !RectContainsCanvasPoint(node, point))
                return;
            // `order` is this call's own copy, so an override reaches the node and its descendants
            // but not its siblings. A canvas on a root node keeps the incoming order.
            if (auto* canvas = dynamic_cast<const Canvas*>(c.get());
                canvas && canvas->overrideSorting && node.Parent())
                order = canvas->sortingOrder;
        }
        bool interactive = false;
        for (const auto& c : node.Components()) interactive = interactive || IsInteractive(*c);
        // Ties in order go to the later one in tree order, which is drawn later.
        if (interactive && (!best || order >= bestOrder) && RectContainsCanvasPoint(node, point)) {
            best = &node;
            bestOrder = order;
        }
        for (const auto& child : node.Children()) Visit(*child, order);
    }
};

// Collects drawn nodes under a point with their drawing order.
struct DrawnWalker {
    Vec2 point;
    struct Hit {
        int order;
        size_t sequence;
        Node* node;
    };
    std::vector<Hit> hits;

    void Visit(Node& node, int order, float alpha) {
        if (!node.ActiveInTree()) return;
        bool draws = false;
        for (const auto& c : node.Components()) {
            if (!c->IsActiveAndEnabled()) continue;
            // Fading multiplies down the tree: groups of 0.5 inside 0.5 give 0.25, so a graphic
            // with alpha 0.02 ends at 0.005 and counts as unseen.
            if (auto* group = dynamic_cast<const CanvasGroup*>(c.get())) alpha *= group->alpha;
            if (dynamic_cast<const RectMask2D*>(c.get()) && !RectContainsCanvasPoint(node, point))
                return;
            if (auto* canvas = dynamic_cast<const Canvas*>(c.get());
                canvas && canvas->overrideSorting && node.Parent())
                order = canvas->sortingOrder;
            // A rubbing mask draws nothing of its own: what shows is its subtree.
            if (auto* raw = dynamic_cast<const RawImage*>(c.get());
                raw && raw->mode == RawImageMode::EraseChildren)
                continue;
            if (auto* graphic = dynamic_cast<const Graphic*>(c.get());
                graphic && graphic->color.a * alpha > 0.01f)
                draws = true;
        }
        if (draws && RectContainsCanvasPoint(node, point))
            hits.push_back({order, hits.size(), &node});
        for (const auto& child : node.Children()) Visit(*child, order, alpha);
    }
};

}  // namespace

std::vector<Node*> DrawnNodesAt(Node& root, Vec2 canvasPos) {
    DrawnWalker walker{canvasPos, {}};
    // The walk starts at order 0 with full alpha, so group fading, masks and sorting overrides set
    // above `root` are not applied.
    walker.Visit(root, 0, 1);
    std::stable_sort(walker.hits.begin(), walker.hits.end(),
                     [](const DrawnWalker::Hit& a, const DrawnWalker::Hit& b) {
                         // Hits of (order, sequence) (0,0), (0,1), (5,2) come out as (5,2), (0,1),
                         // (0,0).
                         return a.order != b.order ? a.order > b.order : a.sequence > b.sequence;
                     });
    std::vector<Node*> out;
    for (const auto& hit : walker.hits) out.push_back(hit.node);
    return out;
}

bool RectContainsCanvasPoint(const Node& node, Vec2 canvasPos) {
    if (!node.HasRect()) return false;
    const Node* root = CanvasRoot(node);
    // The point goes from canvas units to world space and then into the node's own space, so the
    // node's scale counts in the test. Points on the edges are inside.
    const Vec2 world = root->LocalToWorld().Apply(canvasPos);
    const Vec2 local = node.WorldToLocal().Apply(world);
    const Vec2 min = node.RectMin();
    const Vec2 max = min + node.RectSize();
    return local.x >= min.x && local.x <= max.x && local.y >= min.y && local.y <= max.y;
}

Node* TopInteractiveNode(World& world, Vec2 canvasPos) {
    Walker walker{canvasPos};
    // One walker serves all roots, so a later root wins a tie in order and a higher order wins
    // across roots.
    for (const auto& root : world.Roots()) walker.Visit(*root, 0);
    return walker.best;
}

Component* PointerHandlerFor(Node* node) {
    for (Node* n = node; n; n = n->Parent()) {
        for (const auto& c : n->Components()) {
            // A raycast graphic that is no PointerTarget falls through to its ancestors, which is
            // how a label inside a button presses the button.
            auto* target = dynamic_cast<PointerTarget*>(c.get());
            if (target && c->IsActiveAndEnabled() && target->CatchesPointer()) return c.get();
        }
    }
    return nullptr;
}

bool IsPointerOverInteractive(World& world, Vec2 canvasPos) {
    return TopInteractiveNode(world, canvasPos) != nullptr;
}

}  // namespace engine
