// Keeps the engine log off standard error during tests unless LAMPLIT_TEST_LOG is set.
#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/core/Log.h"

namespace {
class QuietLog : public ::testing::Environment {
  public:
    void SetUp() override { engine::Log::SetEcho(std::getenv("LAMPLIT_TEST_LOG") != nullptr); }
};
const auto* const kQuietLog = ::testing::AddGlobalTestEnvironment(new QuietLog);
}  // namespace
