/*
 * Makes a uniquely named temporary folder on construction and removes it with its contents on
 * destruction, ignoring errors.
 */
#include "support/TestWorld.h"

#include <atomic>
#include <random>
#include <system_error>

#include <unistd.h>

namespace testing_support {

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    path = std::filesystem::temp_directory_path() /
           ("lamplit-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
            std::to_string(rd()));
    std::filesystem::create_directories(path);
}

TempDir::~TempDir() {
    std::error_code ec;
    // Without write permission on the folder its entries could not be removed, so the owner's
    // rights come back first.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path, ec);
}

}  // namespace testing_support
