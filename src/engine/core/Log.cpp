/*
 * Sends each line to one echo target, then copies it into the open captures. The settings and the
 * list of captures live in one shared state behind one mutex. A capture registers its own address
 * when built and takes it out when destroyed, and the counting methods then scan the lines it
 * gathered.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    bool echo = true;
    Log::Sink sink;
    std::vector<LogCapture*> captures;
};

LogState& State() {
    // Built on the first call, so code that logs during static initialisation still finds it
    // ready.
    static LogState state;
    return state;
}

const char* Prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Warning:
            return "warning: ";
        case LogLevel::Error:
            return "error: ";
        case LogLevel::Info:
            break;
    }
    return "";
}

}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    // Lines may come from worker threads (network fetches); one lock keeps them whole.
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.echo && state.sink) {
        // Runs with the lock held, and the mutex is not recursive: a sink must not call back into
        // Log.
        state.sink(level, text);
    } else if (state.echo) {
        // A string_view need not end in a null, so the length is passed along.
        std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(text.size()), text.data());
    }
    // Outside the echo test, so captures still record with echo off.
    for (LogCapture* capture : state.captures) {
        capture->lines_.push_back({level, std::string(text)});
    }
}

void Log::SetEcho(bool on) {
    std::lock_guard lock(State().mutex);
    State().echo = on;
}

void Log::SetSink(Sink sink) {
    std::lock_guard lock(State().mutex);
    State().sink = std::move(sink);
}

LogCapture::LogCapture() {
    std::lock_guard lock(State().mutex);
    State().captures.push_back(this);
}

LogCapture::~LogCapture() {
    std::lock_guard lock(State().mutex);
    auto& captures = State().captures;
    // Erases by address, so captures may close in any order.
    captures.erase(std::remove(captures.begin(), captures.end(), this), captures.end());
}

int LogCapture::Count(std::string_view text) const {
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                          [&](const LogLine& l) { return l.text == text; }));
}

int LogCapture::CountContaining(std::string_view part) const {
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) {
        return l.text.find(part) != std::string::npos;
    }));
}

int LogCapture::CountAt(LogLevel level) const {
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                          [&](const LogLine& l) { return l.level == level; }));
}

std::string LogCapture::Text() const {
    std::string out;
    for (const LogLine& line : lines_) {
        out += Prefix(line.level);
        out += line.text;
        out += '\n';
    }
    return out;
}

}  // namespace engine
