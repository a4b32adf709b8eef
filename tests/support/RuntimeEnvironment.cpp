// What start-up makes before any script runs: the global container of roots.
#include <gtest/gtest.h>

#include "tests/support/TestEnvironment.h"

namespace {

class RuntimeEnvironment : public ::testing::Environment {
public:
    void SetUp() override { TestEnvironment_MakeRoots(); }
};

[[maybe_unused]] ::testing::Environment* const g_RuntimeEnvironment = ::testing::AddGlobalTestEnvironment(
    new RuntimeEnvironment);

}  // namespace
