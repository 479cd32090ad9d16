/*
 * Runs a piece of a test in a forked child, where it can change mounts or give up root without
 * touching the test program itself. The child reports through a pipe and its exit code, and
 * RunInChild turns the two into an outcome. The mount and user helpers change the calling process
 * for good, so they belong inside such a child. Mounting comes before BecomePlainUser, which gives
 * up the rights that mounting needs. These helpers return false with a reason in why.
 */
#include "support/Sandbox.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace testing_support {
namespace {

namespace fs = std::filesystem;

// Must differ from 0 and 1, by which the child tells passed from failed.
constexpr int kSkipExitCode = 77;
constexpr uid_t kNobody = 65534;

// A write may take only part of the text, so the next one goes on from done; an interrupted call
// is repeated.
void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

bool WriteFile(const char* path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    // Short text stays in the stream's buffer until here, so a refusal by the kernel shows in the
    // stream state only after the flush.
    out.flush();
    return static_cast<bool>(out);
}

std::string Failed(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

bool ChildChecks::Expect(bool ok, const std::string& what) {
    if (!ok) {
        ++failures_;
        WriteAll(fd_, what + "\n");
    }
    return ok;
}

void ChildChecks::Skip(const std::string& why) {
    WriteAll(fd_, why);
    _exit(kSkipExitCode);
}

ChildOutcome RunInChild(const std::function<void(ChildChecks&)>& body) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return {false, false, Failed("pipe")};
    // Text still buffered at the fork would exist in both processes and could come out twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return {false, false, Failed("fork")};
    if (pid == 0) {
        close(fds[0]);
        ChildChecks checks(fds[1]);
        body(checks);
        // _exit leaves out the exit handlers and static destructors copied from the test program.
        _exit(checks.Failures() == 0 ? 0 : 1);
    }
    // If the parent kept its write end open, the read loop would never see the end of the pipe.
    close(fds[1]);
    std::string report;
    char buffer[4096];
    // Reading to the end before waitpid keeps a child with a long report from blocking on a full
    // pipe.
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        report.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ChildOutcome outcome;
    outcome.report = report;
    if (WIFEXITED(status) && WEXITSTATUS(status) == kSkipExitCode) {
        outcome.skipped = true;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && report.empty()) {
        outcome.passed = true;
    } else if (WIFSIGNALED(status)) {
        outcome.report += "the child died of signal " + std::to_string(WTERMSIG(status));
    } else if (WIFEXITED(status) && WEXITSTATUS(status) != 1) {
        outcome.report += "the child exited with code " + std::to_string(WEXITSTATUS(status));
    }
    return outcome;
}

bool EnterPrivateMounts(std::string& why) {
    if (geteuid() == 0) {
        if (unshare(CLONE_NEWNS) != 0) {
            why = Failed("cannot make a private mount namespace (unshare)");
            return false;
        }
    } else {
        // Read before unshare, because in the new namespace the ids show as unmapped until the
        // maps are written.
        const uid_t uid = geteuid();
        const gid_t gid = getegid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            why = Failed("cannot make a user and mount namespace (unshare)");
            return false;
        }
        // The kernel accepts a gid_map from an ordinary user only once setgroups is denied. For
        // uid 1000 the line "0 1000 1" makes that one user root inside the namespace.
        if (!WriteFile("/proc/self/setgroups", "deny") ||
            !WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            why = "cannot map this user into its namespace";
            return false;
        }
    }
    // Without this, a mount below a shared one would show up in the machine's namespace too.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why = Failed("cannot make the mounts private");
        return false;
    }
    return true;
}

bool BecomePlainUser(const fs::path& ownedTree, std::string& why) {
    if (geteuid() != 0) return true;
    std::error_code ec;
    std::vector<fs::path> paths{ownedTree};
    for (auto it = fs::recursive_directory_iterator(ownedTree, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        paths.push_back(it->path());
    }
    for (const fs::path& path : paths) {
        // lchown changes a symbolic link itself and leaves its target alone.
        if (lchown(path.c_str(), kNobody, kNobody) != 0) {
            why = Failed(("cannot give " + path.string() + " to nobody").c_str());
            return false;
        }
    }
    // The user id goes last: once root is gone, setgroups and setgid would be refused.
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
        why = Failed("cannot become the user nobody");
        return false;
    }
    return true;
}

bool MountTinyDisk(const fs::path& dir, std::size_t bytes, std::string& why) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    if (mount("lamplit-test-disk", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) !=
        0) {
        why = Failed("cannot mount a small file system (tmpfs)");
        return false;
    }
    return true;
}

bool MountReadOnly(const fs::path& dir, std::string& why) {
    // The folder is bound onto itself to become a mount of its own. The read-only flag has to wait
    // for the remount, as a first bind ignores it.
    if (mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        why = Failed("cannot bind-mount the folder");
        return false;
    }
    // A remount in a user namespace must keep the flags it inherited.
    struct statvfs info {};
    unsigned long flags = MS_REMOUNT | MS_BIND | MS_RDONLY;
    if (statvfs(dir.c_str(), &info) == 0) {
        if (info.f_flag & ST_NOSUID) flags |= MS_NOSUID;
        if (info.f_flag & ST_NODEV) flags |= MS_NODEV;
        if (info.f_flag & ST_NOEXEC) flags |= MS_NOEXEC;
        if (info.f_flag & ST_NOATIME) flags |= MS_NOATIME;
        if (info.f_flag & ST_NODIRATIME) flags |= MS_NODIRATIME;
        if (info.f_flag & ST_RELATIME) flags |= MS_RELATIME;
    }
    if (mount(nullptr, dir.c_str(), nullptr, flags, nullptr) != 0) {
        why = Failed("cannot make the folder read-only");
        return false;
    }
    return true;
}

bool FillDisk(const fs::path& dir, const std::string& name) {
    const int fd = open((dir / name).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // Big pieces first, then ever smaller ones into the last block.
    const std::string chunk(64 * 1024, 'x');
    // Sizes run 65536, 32768 and so on down to 1, and 1 / 2 = 0 ends the loop. A failed or short
    // write moves on to the next size.
    for (std::size_t size = chunk.size(); size >= 1; size /= 2) {
        while (write(fd, chunk.data(), size) == static_cast<ssize_t>(size)) {
        }
    }
    close(fd);
    struct statvfs info {};
    // Counts as filled only when no block is left for ordinary users, whatever stopped the writes.
    return statvfs(dir.c_str(), &info) == 0 && info.f_bavail == 0;
}

}  // namespace testing_support
