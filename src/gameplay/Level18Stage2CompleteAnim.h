#pragma once
// Level 18's finish: the solution picture slides to the centre, turns a quarter and grows.
// Hiding the picture stops it where it is.

#include "engine/tween/Tween.h"
#include "gameplay/BaseLevelCompleteAnim.h"

class Level18Stage2CompleteAnim : public BaseLevelCompleteAnim {
  public:
    void OnLevelComplete() override;

  protected:
    void OnHidden() override;

  private:
    engine::Sequence completeAnim;
};
