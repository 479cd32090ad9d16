#pragma once
// Running the real program on a virtual X display: start Xvfb and the game, read what they
// print, and drive the display with command-line tools (xdotool, ImageMagick's import).

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

inline bool Installed(const char* tool) {
    return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// A started program whose standard output and error we read.
struct Child {
    pid_t pid = -1;
    int out = -1;
    std::string seen;

    Child(std::vector<std::string> args, const std::vector<std::string>& env,
          bool keepFd3 = false) {
        int pipeFd[2];
        if (pipe(pipeFd) != 0) return;
        pid = fork();
        if (pid == 0) {
            for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
            dup2(pipeFd[1], keepFd3 ? 3 : 1);
            if (!keepFd3) dup2(pipeFd[1], 2);
            if (keepFd3) {
                const int devnull = open("/dev/null", O_WRONLY);
                dup2(devnull, 1);
                dup2(devnull, 2);
            }
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(pipeFd[1]);
        out = pipeFd[0];
    }
    ~Child() {
        Stop();
        if (out >= 0) close(out);
    }
    // Asks the program to end and waits until it has.
    void Stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    // Reads until `text` has been seen or the deadline passes (a hung program fails the test
    // instead of hanging it).
    bool WaitFor(const std::string& text, int deadlineMs = 20000) {
        while (seen.find(text) == std::string::npos)
            if (!ReadMore(deadlineMs)) return seen.find(text) != std::string::npos;
        return true;
    }
    // The next whole line after those already taken; nullopt when none comes in time.
    std::optional<std::string> NextLine(int deadlineMs = 20000) {
        for (;;) {
            const size_t end = seen.find('\n', cursor);
            if (end != std::string::npos) {
                std::string line = seen.substr(cursor, end - cursor);
                cursor = end + 1;
                return line;
            }
            if (!ReadMore(deadlineMs)) return std::nullopt;
        }
    }
    // Whether a whole line is there to take without waiting.
    bool LineReady() {
        while (seen.find('\n', cursor) == std::string::npos)
            if (!ReadMore(0)) return false;
        return true;
    }
    // Where NextLine goes on from.
    size_t cursor = 0;

  private:
    // One read of whatever the program printed; false when nothing came before the deadline.
    bool ReadMore(int deadlineMs) {
        pollfd p{out, POLLIN, 0};
        if (poll(&p, 1, deadlineMs) <= 0) return false;
        char buffer[4096];
        const ssize_t n = read(out, buffer, sizeof buffer);
        if (n <= 0) return false;
        seen.append(buffer, static_cast<size_t>(n));
        return true;
    }
};

// Runs a command on the display; its standard output, or nullopt when it fails.
inline std::optional<std::string> OnDisplay(const std::string& display,
                                            const std::string& command) {
    FILE* pipe = popen(("DISPLAY=" + display + " " + command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    if (pclose(pipe) != 0) return std::nullopt;
    return out;
}

// A virtual display that lives as long as this object; empty name when Xvfb did not start.
// `screen` is its size and depth ("1280x1100x24" holds the game's window at its own size).
struct VirtualDisplay {
    Child xvfb;
    std::string name;
    explicit VirtualDisplay(const std::string& screen = "1280x1100x24")
        : xvfb({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"}, {}, true) {
        // Xvfb names its display on fd 3 once it is ready to take clients.
        if (xvfb.WaitFor("\n", 20000)) name = ":" + xvfb.seen.substr(0, xvfb.seen.find('\n'));
    }
};

}  // namespace testing_support
