/*
 * Turns the wrong attempts written in a level's JSON into touches for the level as it stands.
 * WrongAttemptsOf pulls out the raw attempts, and PlanWrongAttempt makes one of them into a
 * PlannedTouch, looking up its nodes and points through the two helpers. A failure comes back as
 * an empty result with the reason in `problem`, which the helpers fill and the planner passes on.
 */
#include "editor/WrongAttempt.h"

namespace editor {
namespace {

engine::Node* NodeOf(BaseLevelControl& level, const nlohmann::json& path, std::string& problem) {
    if (!path.is_string()) {
        problem = "not a node path: " + path.dump();
        return nullptr;
    }
    engine::Node* node = level.GetNode().Find(path.get<std::string>());
    if (!node) problem = "the level has no node " + path.get<std::string>();
    return node;
}

// World units of a node's position or of a point in level units.
std::optional<engine::Vec2> PointOf(BaseLevelControl& level, const nlohmann::json& where,
                                    std::string& problem) {
    if (where.is_string()) {
        engine::Node* node = NodeOf(level, where, problem);
        if (!node) return {};
        return node->WorldPosition().xy();
    }
    // Level units go through the root's transform, so both branches answer in world units.
    // Integers count as numbers here too.
    if (where.is_array() && where.size() == 2 && where[0].is_number() && where[1].is_number())
        return level.GetNode().LocalToWorld().Apply(
            engine::Vec2{where[0].get<float>(), where[1].get<float>()});
    problem = "not a point or a node path: " + where.dump();
    return {};
}

}  // namespace

std::vector<nlohmann::json> WrongAttemptsOf(const nlohmann::json& level) {
    // A missing key gives an empty list, but a null value becomes one attempt, which
    // PlanWrongAttempt then refuses.
    if (!level.is_object() || !level.contains("_wrongAttempt")) return {};
    const nlohmann::json& attempt = level["_wrongAttempt"];
    if (attempt.is_array()) return {attempt.begin(), attempt.end()};
    return {attempt};
}

std::optional<PlannedTouch> PlanWrongAttempt(engine::World& world, BaseLevelControl& level,
                                             const nlohmann::json& attempt, std::string& problem) {
    constexpr float kUnits = engine::kCanvasUnitsPerWorldUnit;
    problem.clear();
    if (!attempt.is_object()) {
        problem = "not an attempt: " + attempt.dump();
        return {};
    }
    PlannedTouch touch;
    // The first key found in this order decides: an attempt with both a stroke and a tap plays the
    // stroke.
    if (attempt.contains("stroke")) {
        const auto& points = attempt["stroke"];
        if (!points.is_array() || points.size() < 2) {
            problem = "a stroke needs two points or more";
            return {};
        }
        for (const auto& p : points) {
            const auto at = PointOf(level, p, problem);
            if (!at) return {};
            // PointOf answers in world units and the path is in canvas units, hence the factor;
            // DragTo and ScanAt are handed the world point unscaled.
            touch.path.push_back(*at * kUnits);
        }
        touch.settleSeconds = 0.1;
    } else if (attempt.contains("drag")) {
        engine::Node* item = NodeOf(level, attempt["drag"], problem);
        if (!item) return {};
        // Without a "to", the null default reaches PointOf, which refuses it and puts it in
        // `problem`.
        const auto to = PointOf(level, attempt.value("to", nlohmann::json()), problem);
        if (!to) return {};
        LevelSolver tools(world, level);
        const auto drag = tools.DragTo(*item, *to);
        if (!drag) {
            problem = "the drag cannot pick up " + item->Name() + ": " + tools.Problem();
            return {};
        }
        touch = *drag;
    } else if (attempt.contains("scan")) {
        const auto at = PointOf(level, attempt["scan"], problem);
        if (!at) return {};
        const auto seconds = attempt.value("seconds", nlohmann::json(2.0));
        LevelSolver tools(world, level);
        // A "seconds" that is absent or not a number, such as a quoted "3", gives 2.
        touch = tools.ScanAt(*at, seconds.is_number() ? seconds.get<double>() : 2.0);
        touch.settleSeconds = 1;
    } else if (attempt.contains("tap")) {
        const auto at = PointOf(level, attempt["tap"], problem);
        if (!at) return {};
        touch.path = {*at * kUnits};
        touch.settleSeconds = 0.1;
    } else {
        problem = "no stroke, drag, scan or tap in " + attempt.dump();
        return {};
    }
    return touch;
}

}  // namespace editor
