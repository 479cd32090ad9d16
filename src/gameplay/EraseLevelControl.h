#pragma once
// A level solved by rubbing away part of a picture: one stroke that stays inside the pass box
// and passes every checkpoint reveals the answer beneath.

#include <vector>

#include "engine/physics/Collider2D.h"
#include "engine/render/Graphic.h"
#include "gameplay/BaseLevelControl.h"

class EraseLevelControl : public BaseLevelControl {
  public:
    std::vector<engine::CircleCollider2D*> Point;
    engine::Node* Hint = nullptr;
    engine::Node* Win = nullptr;
    // Its subtree is what the eraser rubs away (the input controller connects the texture).
    engine::RawImage* MaskObject = nullptr;
    engine::Node* HideBase = nullptr;
    engine::Node* Base = nullptr;

    void OnLevelStart() override;
    void OnUseHint() override;
    void OnLevelEnd() override;
    void CheckWin(const engine::Args& par, CheckCallback AfterCheck) override;

    template <class Self>
    static void Describe(engine::FieldList<Self>& f) {
        BaseLevelControl::Describe(f);
        f.Field("Point", &EraseLevelControl::Point);
        f.Field("Hint", &EraseLevelControl::Hint);
        f.Field("Win", &EraseLevelControl::Win);
        f.Field("MaskObject", &EraseLevelControl::MaskObject);
        f.Field("HideBase", &EraseLevelControl::HideBase);
        f.Field("Base", &EraseLevelControl::Base);
    }
};
