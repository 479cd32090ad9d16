#pragma once
// Marks a target point of a move level: the `ItemId` of the item that belongs there.

#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"

class LevelMovePointControl : public engine::Component {
  public:
    int id = 0;

    static void Describe(engine::FieldList<LevelMovePointControl>& f) {
        f.Field("id", &LevelMovePointControl::id);
    }
};
