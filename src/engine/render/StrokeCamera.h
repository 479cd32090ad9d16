#pragma once
// Draws a line renderer into a render target and keeps what it has drawn: the eraser's picture.
// After every frame it stamps the part of the line added since the last frame (round caps,
// anti-aliased, white with coverage in alpha), touching only the pixels around the new segments
// and marking just that region changed. A line that is emptied, restarted or changed anywhere
// before its end begins a new stroke; the strokes drawn before stay until Clear(). The target is
// laid over the whole canvas: world point p lands where the screen shows p.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"

namespace engine {

class LineRenderer;
class RenderTarget;
struct PixelRect;

class StrokeCamera : public Component {
  public:
    LineRenderer* line = nullptr;  // the line it sees
    std::string targetTexture;     // name of the render target it draws into

    // Makes the clear, canvas-covering target `name` of width x height pixels and draws into it.
    // Sizes below 1 take the screen's (Device::ScreenWidth / ScreenHeight), with a log line.
    void CreateTarget(const std::string& name, int width, int height);
    // Everything drawn so far is gone (the target is transparent again). What the line holds
    // now counts as drawn: only points added later show.
    void Clear();
    // Draws what the line gained since the last call. The engine calls it after every frame
    // for every shown camera; benchmarks and tests may call it directly.
    void Capture();

    static void Describe(FieldList<StrokeCamera>& f);

  protected:
    void OnCreated() override;
    void OnDestroyed() override;

  private:
    RenderTarget* Target() const;
    LineRenderer* Line();
    // Stamps the capsule from a to b (world units) of `radius`; returns the pixels touched.
    static PixelRect Stamp(RenderTarget& target, Vec2 a, Vec2 b, float radius);

    Ref<LineRenderer> lineRef_;            // guards `line` against a destroyed renderer
    LineRenderer* linePointer_ = nullptr;  // what `line` held when lineRef_ was taken
    // The current stroke's points already stamped: a line that no longer begins with them was
    // restarted or edited, and is drawn again as it is now.
    std::vector<Vec2> stamped_;
    uint64_t targetSerial_ = 0;  // a replaced target gets the current stroke again
};

}  // namespace engine
