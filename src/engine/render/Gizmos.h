#pragma once
// A drawing layer for tools: outlines, handles, dots, lines and labels drawn over a scene, made
// again every frame by whoever owns the layer (Begin, the shapes, End). Shapes are in the local
// units of the layer's node, from the centre of its rectangle (canvas units for a layer that
// fills a canvas), drawn in the order they were asked for. Built from the ordinary pictures,
// lines and texts, so it looks the same in every renderer and costs nothing while idle.

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class GizmoLayer : public Component {
  public:
    // Starts a new picture; what the last one drew goes away at End() unless drawn again.
    void Begin();
    void Line(Vec2 a, Vec2 b, Color color, float width = 4);
    void Polyline(const std::vector<Vec2>& points, bool closed, Color color, float width = 4);
    // The outline of a circle.
    void Ring(Vec2 centre, float radius, Color color, float width = 4);
    void Disc(Vec2 centre, float radius, Color color);
    // A filled, slightly rounded square of `size` with a rim of `rim` colour: a drag handle.
    void Handle(Vec2 centre, float size, Color fill, Color rim);
    // A one-line text centred on `at`, outlined in `outline` when its alpha is above 0.
    void Label(Vec2 at, const std::string& text, Color color, float size = 28,
               Color outline = {0, 0, 0, 0}, bool bold = true);
    // Hides whatever this picture did not use.
    void End();

    // Shapes drawn in the current picture (for tests).
    size_t ShapeCount() const { return used_; }

  private:
    enum class Kind { Line, Image, Text };
    // The next piece of the pool, showing only its `kind` component.
    Node& Piece(Kind kind);
    void Place(Node& node, Vec2 centre, Vec2 size);

    std::vector<Node*> pool_;
    size_t used_ = 0;
};

}  // namespace engine
