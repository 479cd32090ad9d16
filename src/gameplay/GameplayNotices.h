#pragma once
// What play tells the screens above it without knowing them. Each world has one (a world
// service); the screens subscribe to its notices, so the gameplay never reaches up for a screen.

#include "engine/core/Notice.h"

struct GameplayNotices {
    // A win that earns the rate prompt: the screens hold their buttons, then open it.
    engine::Notice RateDue;
    // A level of several stages moved on to its next stage, which may have a hint of its own.
    engine::Notice StageStarted;
};
