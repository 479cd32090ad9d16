#include "services/JsonLinesLog.h"

#include <fstream>

#include "engine/core/Log.h"
#include "engine/platform/DateTime.h"
#include "engine/scene/World.h"

JsonLinesFile::JsonLinesFile(engine::World& world, std::filesystem::path file)
    : world_(world), file_(std::move(file)) {}

void JsonLinesFile::Append(const std::string& name, nlohmann::json parameters) {
    nlohmann::json line;
    line["time"] = engine::FormatRoundTrip(world_.LocalNow(), world_.GetTimeZone());
    line["name"] = name;
    line["parameters"] = std::move(parameters);
    // Replacement instead of an exception: an event name never stops the game.
    const std::string text =
        line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::ofstream out(file_, std::ios::app | std::ios::binary);
    if (out) out << text << std::flush;
    if (!out && !failureReported_) {
        failureReported_ = true;
        engine::Log::Error("Cannot write events to " + file_.string() +
                           "; the game goes on without it");
    }
}

void JsonLinesAnalytics::LogEvent(const std::string& name,
                                  const std::vector<AnalyticsParameter>& parameters) {
    nlohmann::json values = nlohmann::json::object();
    for (const auto& p : parameters)
        std::visit([&](const auto& v) { values[p.name] = v; }, p.value);
    file_.Append(name, std::move(values));
}

void JsonLinesAttribution::SendEvent(const std::string& name,
                                     const std::map<std::string, std::string>& values) {
    file_.Append(name, nlohmann::json(values));
}
