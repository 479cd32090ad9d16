/*
 * Turns a level type into its name, or into its bare number when the value lies outside the name
 * table.
 */
#include "gameplay/LevelType.h"

std::string LevelTypeName(LevelType type) {
    const auto& names = engine::EnumNames<LevelType>::names;
    const auto index = static_cast<int32_t>(type);
    if (index >= 0 && index < static_cast<int32_t>(names.size()))
        return std::string(names[static_cast<size_t>(index)]);
    return std::to_string(index);
}
