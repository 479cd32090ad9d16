/*
 * Draws a tool picture from a pool of child nodes that grows to the largest picture so far and is
 * reused from one picture to the next. Begin rewinds the count of used pieces, each shape takes
 * the next piece, places it and sets up the one component it needs, and End switches off the
 * pieces left over. Without End, leftovers of a longer earlier picture stay visible.
 */
#include "engine/render/Gizmos.h"

#include <cmath>

#include "engine/render/Graphic.h"
#include "engine/render/LineRenderer.h"
#include "engine/scene/Node.h"

namespace engine {

void GizmoLayer::Begin() {
    used_ = 0;
}

// Every pooled node carries all three components, so a piece that was a line in one picture can be
// a label in the next; only the enabled one differs. The shape methods must set again each
// property they rely on, since old values stay on the components.
Node& GizmoLayer::Piece(Kind kind) {
    if (used_ == pool_.size()) {
        Node* node = GetNode().CreateChild("Gizmo");
        node->Layout();
        auto* line = node->AddComponent<LineRenderer>();
        line->useWorldSpace = false;
        node->AddComponent<Image>();
        auto* text = node->AddComponent<Text>();
        text->wrap = false;
        pool_.push_back(node);
    }
    Node& node = *pool_[used_++];
    node.SetActive(true);
    // Kept in call order: a piece taken anew after others goes on top of them.
    node.SetSiblingIndex(static_cast<int>(used_ - 1));
    node.SetLocalEuler({0, 0, 0});
    node.GetComponent<LineRenderer>()->SetEnabled(kind == Kind::Line);
    node.GetComponent<Image>()->SetEnabled(kind == Kind::Image);
    node.GetComponent<Text>()->SetEnabled(kind == Kind::Text);
    return node;
}

void GizmoLayer::Place(Node& node, Vec2 centre, Vec2 size) {
    RectLayout& rect = node.Layout();
    // Starting from a fresh layout drops anything set on the reused node before.
    rect = RectLayout{};
    rect.anchoredPosition = centre;
    rect.sizeDelta = size;
}

void GizmoLayer::Line(Vec2 a, Vec2 b, Color color, float width) {
    Polyline({a, b}, false, color, width);
}

// Fewer than two points take no piece. A closed outline repeats its first point at the end, so
// three corners become four points.
void GizmoLayer::Polyline(const std::vector<Vec2>& points, bool closed, Color color, float width) {
    if (points.size() < 2) return;
    Node& node = Piece(Kind::Line);
    Place(node, {0, 0}, {0, 0});
    auto* line = node.GetComponent<LineRenderer>();
    line->points = points;
    if (closed) line->points.push_back(points.front());
    line->color = color;
    line->width = width;
}

void GizmoLayer::Ring(Vec2 centre, float radius, Color color, float width) {
    // Written as a negated test so that NaN is refused along with zero and negative radii.
    if (!(radius > 0) || !std::isfinite(radius)) return;
    Node& node = Piece(Kind::Image);
    Place(node, centre, {2 * radius, 2 * radius});
    auto* image = node.GetComponent<Image>();
    image->sprite = "shape:ring";
    image->ringWidth = width;
    image->color = color;
}

void GizmoLayer::Disc(Vec2 centre, float radius, Color color) {
    if (!(radius > 0) || !std::isfinite(radius)) return;
    Node& node = Piece(Kind::Image);
    Place(node, centre, {2 * radius, 2 * radius});
    auto* image = node.GetComponent<Image>();
    image->sprite = "shape:circle";
    image->color = color;
}

void GizmoLayer::Handle(Vec2 centre, float size, Color fill, Color rim) {
    // The rim goes first so that the fill covers its middle. A size of 40 gives a rim of 46,
    // showing 3 units on each side. One handle takes two pieces.
    for (const auto& [extent, colour] : {std::pair{size + 6, rim}, std::pair{size, fill}}) {
        Node& node = Piece(Kind::Image);
        Place(node, centre, {extent, extent});
        auto* image = node.GetComponent<Image>();
        image->sprite = "shape:roundrect";
        image->cornerRadius = extent / 4;
        image->color = colour;
    }
}

// The box width is estimated from the byte count: four ASCII letters at size 28 give 78.4 + 56 =
// 134.4 units. Letters of several bytes only make it wider.
void GizmoLayer::Label(Vec2 at, const std::string& text, Color color, float size, Color outline,
                       bool bold) {
    if (text.empty()) return;
    Node& node = Piece(Kind::Text);
    // Wide enough for the text on one line; the text is centred in it.
    Place(node, at, {size * 0.7f * static_cast<float>(text.size()) + 2 * size, size * 1.4f});
    auto* label = node.GetComponent<Text>();
    label->text = text;
    label->fontSize = size;
    label->bold = bold;
    label->color = color;
    label->outlineColor = outline;
    label->outlineWidth = outline.a > 0 ? 3 : 0;
    label->alignment = TextAnchor::MiddleCenter;
}

void GizmoLayer::End() {
    for (size_t i = used_; i < pool_.size(); ++i) pool_[i]->SetActive(false);
}

}  // namespace engine
