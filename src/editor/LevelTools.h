#pragma once
// What the mouse does on the level in the editor, and what the editor draws over it: a click
// selects the node drawn there, dragging it moves it, its corner handles resize it and the handle
// above it turns it; the colliders of the selected node have handles of their own (a circle's
// radius, a box's size, a polygon's corners, with a "+" on every edge to add one). The overlay
// shows every collider in its layer's colour, the checkpoints numbered in their order, the move
// targets, the draw areas and the hint line. A change is shown while dragging and written to the
// document, as one step of undo, when the mouse is let go.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {
class Collider2D;
class GizmoLayer;
class Node;
}  // namespace engine

namespace editor {

class EditorSession;

class LevelTools {
  public:
    // Layer colours of the overlay (and of the editor's legend).
    static constexpr engine::Color kPassPoint{0.910f, 0.416f, 0.122f, 1};   // orange
    static constexpr engine::Color kPassBox{0.090f, 0.561f, 0.518f, 1};     // teal
    static constexpr engine::Color kMoveItem{0.482f, 0.361f, 1.0f, 1};      // violet
    static constexpr engine::Color kOtherLayer{0.557f, 0.533f, 0.639f, 1};  // grey
    static constexpr engine::Color kSelection{0.910f, 0.416f, 0.122f, 1};
    static constexpr float kHandleSize = 24;  // canvas units

    explicit LevelTools(EditorSession& session) : session_(session) {}

    // The mouse on the level, canvas units.
    void PointerDown(engine::Vec2 at);
    void PointerDrag(engine::Vec2 at);
    void PointerUp(engine::Vec2 at);
    bool Dragging() const { return drag_.has_value(); }

    // While set, a click on the level hands the node's path here instead of selecting it (the
    // fields panel picks node paths for the level's lists this way).
    std::function<void(const std::string& path)> pick;

    // Draws the overlay and the handles into `layer` (whose units are canvas units).
    void Draw(engine::GizmoLayer& layer, bool colliders) const;

    // The polygon corner last pressed on the selected node (-1: none).
    int SelectedCorner() const { return corner_; }
    bool RemoveSelectedCorner();
    // Sets the selected node's collider of `type` ("BoxCollider2D", ...) to the node's rectangle.
    bool FitToPicture(const std::string& type);

    static engine::Color LayerColour(int layer);

  private:
    enum class Grip { Body, Corner, Rotate, Radius, BoxSize, PolyCorner, PolyEdge };
    struct Handle {
        Grip grip;
        engine::Vec2 at;  // canvas units
        int index = 0;    // corner or edge
    };
    struct Drag {
        Grip grip;
        int index = 0;
        std::string path;
        engine::Vec2 start;  // canvas
        bool moved = false;
        // The node as it stood when the drag began.
        engine::Vec2 anchoredPosition, sizeDelta, rectSize, pivot;
        engine::Vec3 position;
        float rotation = 0;
        float radius = 0;
        engine::Vec2 offset, boxSize;
        std::vector<engine::Vec2> points;
    };

    std::vector<Handle> HandlesOf(const engine::Node& node) const;
    void Preview(engine::Node& node, engine::Vec2 at);
    void Commit(engine::Node& node);

    EditorSession& session_;
    std::optional<Drag> drag_;
    int corner_ = -1;
};

// Canvas units of a world point and back (the editor's canvas sits at the world's origin).
engine::Vec2 ToCanvas(engine::Vec2 world);
engine::Vec2 ToWorld(engine::Vec2 canvas);

}  // namespace editor
