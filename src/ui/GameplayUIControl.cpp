#include "ui/GameplayUIControl.h"

GameplayUIControl* GameplayUIControl::Ins = nullptr;

void GameplayUIControl::OnCreated() {
    Ins = this;
}

void GameplayUIControl::OnDestroyed() {
    if (Ins == this) Ins = nullptr;
}
