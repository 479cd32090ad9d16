#pragma once
// One prompt at a time: a popup that falls due by itself (the rate popup after certain wins)
// never opens hidden beneath what the player has in front of them. It waits while a
// full-screen advert is up, while the next-level popup is shown, and while a won level is still
// on its way to them, then opens on top.

#include <string_view>

#include "engine/core/Args.h"

namespace prompt_timing {

// Something the player deals with first is in front of them.
bool SomethingInFront();
// Opens popup `name` on top now when nothing is in front, else as soon as nothing is. A popup
// already waiting to open is not queued twice.
void OpenOnTop(std::string_view name, const engine::Args& initParams = {});

}  // namespace prompt_timing
