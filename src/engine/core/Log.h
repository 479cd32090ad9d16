#pragma once
// The engine log: every line goes to standard error (or to the platform's log, through a sink),
// and to any capture that a test holds open.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
  public:
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    // Standard error is on by default; tests turn it off to keep their output readable.
    static void SetEcho(bool on);
    // Where echoed lines go instead of standard error (a phone's log); null puts it back.
    using Sink = std::function<void(LogLevel, std::string_view)>;
    static void SetSink(Sink sink);
};

// Records every line written while it is alive. Captures nest: each open capture sees every line.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& Lines() const { return lines_; }
    // Number of lines whose text equals `text` exactly.
    int Count(std::string_view text) const;
    bool Has(std::string_view text) const { return Count(text) > 0; }
    // Number of lines whose text contains `part`.
    int CountContaining(std::string_view part) const;
    bool HasContaining(std::string_view part) const { return CountContaining(part) > 0; }
    int CountAt(LogLevel level) const;
    void Clear() { lines_.clear(); }
    // All lines, one per line, for failure messages.
    std::string Text() const;

  private:
    friend class Log;
    std::vector<LogLine> lines_;
};

}  // namespace engine
