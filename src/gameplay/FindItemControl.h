#pragma once
// Marks a tappable hidden item of a find-item level; `Id` is its index in the level's lists.

#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"

class FindItemControl : public engine::Component {
  public:
    int Id = 0;

    static void Describe(engine::FieldList<FindItemControl>& f) {
        f.Field("Id", &FindItemControl::Id);
    }
};
