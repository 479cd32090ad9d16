#pragma once
// Slides a full-screen panel up into view or down out of it. The panel's rectangle is anchored
// to its parent's corners; its vertical displacement (canvas units, positive downwards) is
// written into both offsets so the panel keeps its size while it moves.

#include <functional>

#include "engine/scene/Component.h"
#include "engine/tween/Tween.h"

class PanelAnimControl : public engine::Component {
  public:
    // Rises from `StartPos` units below its place to its place in 0.5 s.
    void OpenPanel(float StartPos, std::function<void()> OnComplete);
    // Sinks from its place, whatever its displacement now, to `EndPos` units below it in 0.5 s;
    // it stays there, for the caller's callback to hide it.
    void ClosePanel(float EndPos, std::function<void()> OnComplete);

    // The displacement last written.
    float Offset() const { return offset_; }

  private:
    void Apply(float offset);
    // A second transition on the same panel runs beside the first: each calls its own callback
    // once, so no screen is left waiting for a transition that was dropped.
    void Slide(float from, float to, std::function<void()> onComplete);

    float offset_ = 0;
};
