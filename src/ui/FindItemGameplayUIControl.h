#pragma once
// The find-item mode's gameplay screen: the frame around a find-the-items level, with an info
// button that explains the level's task and its own next button after a win.

#include "ui/BaseUIMenu.h"

class FindItemGameplayUIControl : public BaseUIMenu {
  public:
    // Set while a transition into or out of this screen runs: its settings, info, hint and next
    // buttons ignore taps meanwhile. Separate from the endless screen's flag.
    static inline bool IsAnimRuning = false;
    static FindItemGameplayUIControl* Ins;
};
