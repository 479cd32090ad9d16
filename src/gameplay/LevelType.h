#pragma once
// The kinds of level and the two modes. A kind's name is also the type label the player reads.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/scene/Fields.h"

enum class LevelType : int32_t { Erase = 0, Draw = 1, Scan = 2, Move = 3, FindItem = 4 };
enum class GameplayType : int32_t { Endless = 0, FindItem = 1 };

template <>
struct engine::EnumNames<LevelType> {
    static constexpr std::array<std::string_view, 5> names{"Erase", "Draw", "Scan", "Move",
                                                           "FindItem"};
};
template <>
struct engine::EnumNames<GameplayType> {
    static constexpr std::array<std::string_view, 2> names{"Endless", "FindItem"};
};

// "Erase", "Draw", …; a value outside the enumeration reads as its number.
std::string LevelTypeName(LevelType type);
