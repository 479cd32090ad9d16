#pragma once
// One sector of the lucky wheel: how many lamps it gives and the icon the won lamps fly from.

#include "engine/render/Graphic.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Node.h"

class stackSpin : public engine::Component {
  public:
    engine::Node* icon = nullptr;
    int count = 0;
    // Shows "+count".
    engine::Text* countText = nullptr;

    static void Describe(engine::FieldList<stackSpin>& f) {
        f.Field("icon", &stackSpin::icon);
        f.Field("count", &stackSpin::count);
        f.Field("countText", &stackSpin::countText);
    }

  protected:
    void OnFirstActive() override;
};
