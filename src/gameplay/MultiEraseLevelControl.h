#pragma once
// An erase level in stages: each stage has its own picture, checkpoints, pass box and hint; a
// finished stage leaves a small tick and the next one appears, and the last one solves the level.

#include <vector>

#include "gameplay/EraseLevelControl.h"

class MultiEraseLevelControl : public EraseLevelControl {
  public:
    int TotalLevelStep = 1;
    std::vector<engine::Node*> PointParent;
    std::vector<engine::CircleCollider2D*> PointMulti;
    std::vector<engine::Node*> BaseMulti;
    std::vector<engine::Node*> HideBaseMulti;
    std::vector<engine::Node*> SmallTick;
    std::vector<engine::Node*> HintMulti;
    std::vector<engine::Node*> PassBox;

    void OnLevelStart() override;
    void OnUseHint() override;
    void OnLevelEnd() override;
    void CheckWin(const engine::Args& par, CheckCallback AfterCheck) override;

    int CurLevelStep() const { return curLevelStep; }

    static void Describe(engine::FieldList<MultiEraseLevelControl>& f) {
        EraseLevelControl::Describe(f);
        f.Field("TotalLevelStep", &MultiEraseLevelControl::TotalLevelStep);
        f.Field("PointParent", &MultiEraseLevelControl::PointParent);
        f.Field("PointMulti", &MultiEraseLevelControl::PointMulti);
        f.Field("BaseMulti", &MultiEraseLevelControl::BaseMulti);
        f.Field("HideBaseMulti", &MultiEraseLevelControl::HideBaseMulti);
        f.Field("SmallTick", &MultiEraseLevelControl::SmallTick);
        f.Field("HintMulti", &MultiEraseLevelControl::HintMulti);
        f.Field("PassBox", &MultiEraseLevelControl::PassBox);
    }

  private:
    // Shows entry `index` of a stage list and hides the rest.
    static void ShowOnly(const std::vector<engine::Node*>& nodes, int index);
    static engine::Node* At(const std::vector<engine::Node*>& nodes, int index);
    int curLevelStep = 0;
};
