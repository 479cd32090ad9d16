/*
 * Gives screens their defaults; closing only deactivates the node, keeping it reusable.
 */
#include "ui/BaseUIMenu.h"

#include "engine/scene/Node.h"

void BaseUIMenu::Init(const engine::Args&) {}

void BaseUIMenu::Close() {
    GetNode().SetActive(false);
}

void BaseUIMenu::OnBackClick() {}
