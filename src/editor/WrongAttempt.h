#pragma once
// The plain wrong attempts a level file describes beside its data ("_wrongAttempt": one attempt
// or a list), turned into touches of the scripted player. Each attempt is one of
//   {"stroke": [[x, y], ...]}                     finger down at the first point, along, up
//   {"drag": "Items/Teddy", "to": "Target"}       the item brought there (a node or [x, y])
//   {"scan": "Mushroom", "seconds": 2}            the scanner resting there (a node or [x, y])
//   {"tap": "Items/Pear"}                         one tap there (a node or [x, y])
// with a "why" for the reader. Points are level units: from the middle of the level area, y up,
// as the anchoredPosition of a node placed in the level's root; nodes are paths from the root.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor/LevelSolver.h"

namespace editor {

// The attempts of a level file's value, each on its own.
std::vector<nlohmann::json> WrongAttemptsOf(const nlohmann::json& level);

// The touch that plays `attempt` on the level as it stands; none, with the reason in `problem`,
// when the attempt cannot be played (a node that is not there, a point that is not one).
std::optional<PlannedTouch> PlanWrongAttempt(engine::World& world, BaseLevelControl& level,
                                             const nlohmann::json& attempt, std::string& problem);

}  // namespace editor
