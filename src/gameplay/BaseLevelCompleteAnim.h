#pragma once
// A finishing animation that a level's solution picture can carry; the level plays it when it
// ends.

#include "engine/scene/Component.h"

class BaseLevelCompleteAnim : public engine::Component {
  public:
    virtual void OnLevelComplete() = 0;
};
