#pragma once
// Draws a line renderer into a render target and keeps what it has drawn: the eraser's picture.
// After every frame it stamps the part of the line added since the last frame (round caps,
// anti-aliased, white with coverage in alpha), touching only the pixels around the new segments
// and marking just that region changed. A line that is emptied, restarted or changed anywhere
// before its end begins a new stroke; the strokes drawn before stay until Clear(). The target is
// laid over the whole canvas: world point p lands where the screen shows p.
// What it has drawn can be kept (Keep) and what came after taken back, at once or over a fade on
// the game clock (FadeBack): a rub that did not count is not left showing.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/RenderTargets.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"

namespace engine {

class LineRenderer;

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
    // What the target shows now is kept: FadeBack returns to it. A fade still running ends first.
    void Keep();
    // Everything drawn since the last Keep (or Clear) fades out over `seconds` of game clock,
    // back to the kept picture; 0 takes it back at once.
    void FadeBack(float seconds);
    bool IsFadingBack() const { return fadeSeconds_ > 0; }
    // One frame of a running fade; the engine calls it after every frame, before Capture.
    void StepFade(float deltaSeconds);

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

    // The kept picture's coverage, one byte a pixel (the strokes are white: only alpha counts),
    // and the region drawn since it was kept. Empty `kept_` means fully clear.
    void ForgetKept();
    // Writes the coverage between the drawn one (`fadeFrom_`) and the kept one into the fading
    // region: share 1 is all kept.
    void BlendBack(RenderTarget& target, float keptShare);
    std::vector<uint8_t> kept_;
    PixelRect unkept_;
    std::vector<uint8_t> fadeFrom_;
    PixelRect fading_;
    float fadeSeconds_ = 0;
    float fadeElapsed_ = 0;
};

}  // namespace engine
