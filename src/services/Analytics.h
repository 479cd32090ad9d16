#pragma once
// What the game asks of the analytics and attribution services: named events with a few
// parameters. Nothing personal is ever passed.

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

struct AnalyticsParameter {
    std::string name;
    std::variant<std::string, int64_t> value;
};

class Analytics {
  public:
    virtual ~Analytics() = default;
    virtual void LogEvent(const std::string& name,
                          const std::vector<AnalyticsParameter>& parameters = {}) = 0;
};

class Attribution {
  public:
    virtual ~Attribution() = default;
    virtual void SendEvent(const std::string& name,
                           const std::map<std::string, std::string>& values) = 0;
};

// Drops every event: what the game talks to when no writer is installed.
class NoAnalytics : public Analytics, public Attribution {
  public:
    void LogEvent(const std::string&, const std::vector<AnalyticsParameter>&) override {}
    void SendEvent(const std::string&, const std::map<std::string, std::string>&) override {}
};
