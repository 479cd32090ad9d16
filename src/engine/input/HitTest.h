#pragma once
// Which UI element a canvas point lands on. Elements are drawn in tree order (later siblings on
// top, nested canvases that override sorting by their order), so the last element hit in drawing
// order is the one the finger touches. Inactive nodes, subtrees under a CanvasGroup that does not
// block raycasts and the parts of a subtree outside a RectMask2D are never hit.

#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Component;
class Node;
class World;

// The node of the top-most interactive element under the point, or null.
Node* TopInteractiveNode(World& world, Vec2 canvasPos);
// The element that takes presses for a node: the nearest PointerTarget at or above it that is
// active and catches the pointer; null when there is none (a plain touch target swallows it).
Component* PointerHandlerFor(Node* node);
// The nodes below `root` (itself included) that show a picture or a text under the canvas point,
// top-most first in drawing order, whether or not they take touches: what a tool clicks on.
// Hidden nodes, fully faded ones and the parts outside a RectMask2D are passed over.
std::vector<Node*> DrawnNodesAt(Node& root, Vec2 canvasPos);
// Whether the canvas point lies in the node's rectangle.
bool RectContainsCanvasPoint(const Node& node, Vec2 canvasPos);

}  // namespace engine
