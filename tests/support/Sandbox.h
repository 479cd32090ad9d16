#pragma once
// A piece of a test run in a forked child process, where it may give up root's privileges (so
// that file permissions apply to it) or mount small or read-only file systems of its own in a
// private mount namespace, which vanish with the child and never touch the machine's.
//
// The body cannot use the test framework's assertions (the child's failures would not reach
// the parent); it reports through the `ChildChecks` it is given.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace testing_support {

class ChildChecks {
  public:
    explicit ChildChecks(int reportFd) : fd_(reportFd) {}
    // Records a failure when `ok` is false; the body goes on.
    bool Expect(bool ok, const std::string& what);
    // Ends the child at once: the test is skipped for `why` (the machine does not allow it).
    [[noreturn]] void Skip(const std::string& why);
    int Failures() const { return failures_; }

  private:
    int fd_;
    int failures_ = 0;
};

struct ChildOutcome {
    bool passed = false;
    bool skipped = false;
    std::string report;  // the failures, one a line, or the reason of the skip
};

// Runs `body` in a forked child and waits for it.
ChildOutcome RunInChild(const std::function<void(ChildChecks&)>& body);

// In a child: a mount namespace of its own (as root, or through a user namespace otherwise),
// whose mounts never reach the machine's. False with `why` set when the machine forbids it.
bool EnterPrivateMounts(std::string& why);

// In a child run by root: gives `ownedTree` to the unprivileged user "nobody" and becomes it,
// so that read-only files and folders are read-only as they are to any player. Does nothing for
// any other user.
bool BecomePlainUser(const std::filesystem::path& ownedTree, std::string& why);

// In a child with private mounts: a file system of `bytes` mounted over `dir`; or `dir` mounted
// over itself read-only. False with `why` set when the machine forbids it.
bool MountTinyDisk(const std::filesystem::path& dir, std::size_t bytes, std::string& why);
bool MountReadOnly(const std::filesystem::path& dir, std::string& why);

// Fills the file system of `dir` to the last byte with a file `name`; true when it is full.
bool FillDisk(const std::filesystem::path& dir, const std::string& name = "filler");

}  // namespace testing_support

// Runs a child and turns its outcome into the test's: skipped, failed with its report, or
// passed.
#define EXPECT_CHILD_PASSES(outcome)                                     \
    do {                                                                 \
        const ::testing_support::ChildOutcome childOutcome_ = (outcome); \
        if (childOutcome_.skipped) GTEST_SKIP() << childOutcome_.report; \
        EXPECT_TRUE(childOutcome_.passed) << childOutcome_.report;       \
    } while (false)
