#include "services/JsonLinesLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
    const std::string error = AppendWhole(text);
    if (error.empty()) {
        failureReported_ = false;
    } else if (!failureReported_) {
        // A full disk fails every event until space is freed: one line for the whole spell.
        failureReported_ = true;
        engine::Log::Error("Cannot write events to " + file_.string() + " (" + error +
                           "); the game goes on without it");
    }
}

// Appends `text` whole or not at all: a write cut short by a full disk is taken back, so
// that a reader never meets half a line, nor two lines run together.
std::string JsonLinesFile::AppendWhole(const std::string& text) {
    const int fd = open(file_.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return std::strerror(errno);
    struct stat before {};
    if (fstat(fd, &before) != 0) {
        const int err = errno;
        close(fd);
        return std::strerror(err);
    }
    std::string whole;
    // A line torn before (a killed run, an older build) gets its end, so the new one stands
    // on a line of its own.
    char last = '\n';
    if (before.st_size > 0 && pread(fd, &last, 1, before.st_size - 1) != 1) last = '\n';
    if (last != '\n') whole = "\n";
    whole += text;

    std::size_t written = 0;
    int err = 0;
    while (written < whole.size()) {
        const ssize_t n = write(fd, whole.data() + written, whole.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : ENOSPC;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    if (err != 0 && written > 0) {
        // Should taking it back fail too, the next line that fits starts with a line end.
        const int truncated = ftruncate(fd, before.st_size);
        static_cast<void>(truncated);
    }
    if (close(fd) != 0 && err == 0) err = errno;
    return err == 0 ? std::string() : std::strerror(err);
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
