/*
 * Writes count with a leading plus when the sector first becomes active.
 */
#include "menus/stackSpin.h"

#include <string>

void stackSpin::OnFirstActive() {
    if (countText) countText->SetText("+" + std::to_string(count));
}
