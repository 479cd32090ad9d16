#pragma once
// The desktop analytics and attribution services: each event becomes one JSON line (time, name,
// parameters) appended to a file in the data directory. A line is written whole or not at all;
// a file that cannot be written is reported once until it can be again, and the game goes on.

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "services/Analytics.h"

namespace engine {
class World;
}

class JsonLinesFile {
  public:
    JsonLinesFile(engine::World& world, std::filesystem::path file);
    // Appends {"time": ..., "name": ..., "parameters": ...} and flushes it.
    void Append(const std::string& name, nlohmann::json parameters);
    const std::filesystem::path& File() const { return file_; }

  private:
    // Empty when `text` is in the file; else why it is not (and nothing of it is).
    std::string AppendWhole(const std::string& text);

    engine::World& world_;
    std::filesystem::path file_;
    bool failureReported_ = false;
};

class JsonLinesAnalytics : public Analytics {
  public:
    JsonLinesAnalytics(engine::World& world, std::filesystem::path file)
        : file_(world, std::move(file)) {}
    void LogEvent(const std::string& name,
                  const std::vector<AnalyticsParameter>& parameters) override;

  private:
    JsonLinesFile file_;
};

class JsonLinesAttribution : public Attribution {
  public:
    JsonLinesAttribution(engine::World& world, std::filesystem::path file)
        : file_(world, std::move(file)) {}
    void SendEvent(const std::string& name,
                   const std::map<std::string, std::string>& values) override;

  private:
    JsonLinesFile file_;
};
