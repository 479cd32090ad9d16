#pragma once
// Rocks the game logo from side to side while it is shown, on unscaled time so it keeps moving
// whatever the game's time scale.

#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Node.h"
#include "engine/tween/Tween.h"

class GameLogoEffect : public engine::Component {
  public:
    engine::Node* Target = nullptr;
    engine::Sequence LogoAnim;

    static void Describe(engine::FieldList<GameLogoEffect>& f) {
        f.Field("Target", &GameLogoEffect::Target);
    }

  protected:
    void OnShown() override;
    void OnHidden() override;
};
