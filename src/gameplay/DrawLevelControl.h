#pragma once
// A level solved by one drawn line that stays on the allowed area and whose length falls in the
// level's band: 15 % short of minLength up to maxLength, both ends included.

#include "gameplay/BaseLevelControl.h"

namespace engine {
class Node;
}

class DrawLevelControl : public BaseLevelControl {
  public:
    float minLength = 0.5f;  // world units
    float maxLength = 15;
    // Carries a line whose points the tutorial hand can follow.
    engine::Node* Hint = nullptr;
    engine::Node* Win = nullptr;
    engine::Node* Base = nullptr;

    // Whether a line of this length wins.
    bool Accepts(float length) const;

    void OnLevelStart() override;
    void OnUseHint() override;
    void OnLevelEnd() override;
    void CheckWin(const engine::Args& par, CheckCallback AfterCheck) override;

    static void Describe(engine::FieldList<DrawLevelControl>& f) {
        BaseLevelControl::Describe(f);
        f.Field("minLength", &DrawLevelControl::minLength);
        f.Field("maxLength", &DrawLevelControl::maxLength);
        f.Field("Hint", &DrawLevelControl::Hint);
        f.Field("Win", &DrawLevelControl::Win);
        f.Field("Base", &DrawLevelControl::Base);
    }
};
