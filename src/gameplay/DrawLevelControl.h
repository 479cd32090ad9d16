#pragma once
// A level solved by one drawn line that stays on the allowed area and whose length falls in the
// level's band: 15 % short of minLength up to maxLength, both ends included. A level may also
// say where the line has to begin and end (a start and an end area), so that a scribble on the
// allowed area is not mistaken for a line that does what the riddle asks.

#include "engine/core/Math.h"
#include "gameplay/BaseLevelControl.h"

namespace engine {
class Collider2D;
class Node;
}  // namespace engine

class DrawLevelControl : public BaseLevelControl {
  public:
    float minLength = 0.5f;  // world units
    float maxLength = 15;
    // Carries a line whose points the tutorial hand can follow.
    engine::Node* Hint = nullptr;
    engine::Node* Win = nullptr;
    engine::Node* Base = nullptr;
    // Optional, on the pass layers: a line must begin on one of them and end on the other, in
    // either direction. With one of them set, one end of the line must lie on it; with none, a
    // line may begin and end anywhere on the allowed area.
    engine::Collider2D* StartArea = nullptr;
    engine::Collider2D* EndArea = nullptr;

    // Whether a line of this length wins.
    bool Accepts(float length) const;
    // Whether a line from `first` to `last` (world points) begins and ends where it must.
    bool LineEndsFit(engine::Vec2 first, engine::Vec2 last) const;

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
        f.Field("StartArea", &DrawLevelControl::StartArea);
        f.Field("EndArea", &DrawLevelControl::EndArea);
    }
};
