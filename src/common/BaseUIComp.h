#pragma once
// Common base of the game's components that live in its screens and levels.

#include "engine/scene/Component.h"

class BaseUIComp : public engine::Component {};
