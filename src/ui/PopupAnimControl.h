#pragma once
// Grows a popup's box out of nothing when it opens and shrinks it away when it closes. Either
// movement stops the other if it is still on its way, completion and all: the last call wins.

#include <functional>

#include "engine/scene/Fields.h"
#include "engine/scene/Node.h"
#include "ui/BaseUIMenu.h"

class PopupAnimControl : public BaseUIComp {
  public:
    // The popup's visible box, the part that is scaled; a value of the popup's template.
    engine::Node* Box = nullptr;

    // Scale 0 at once, then up to 1 with OutBack in 0.5 s after `delay` seconds.
    void Open(std::function<void()> OnComplete, float delay = 0);
    // From the current scale down to 0 with InBack in 0.5 s after `delay` seconds.
    void Close(std::function<void()> OnComplete, float delay = 0);

    static void Describe(engine::FieldList<PopupAnimControl>& f) {
        f.Field("Box", &PopupAnimControl::Box);
    }

  private:
    bool HasBox(const std::function<void()>& onComplete);
};
