#pragma once
// The tick beside a found item: pops in to half size every time it is shown.

#include "gameplay/FindItemItemAnimControl.h"

class FindItemTickAnimControl : public MarkerPopIn {
  public:
    FindItemTickAnimControl() : MarkerPopIn(0.5f) {}
    static void Describe(engine::FieldList<FindItemTickAnimControl>&) {}
};
