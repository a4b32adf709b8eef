// What start-up makes before any script runs: the global container of roots.
#include <gtest/gtest.h>

#include "Files/Code/Value/ScriptRef.h"

namespace {

class ScriptEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!g_pGlobalContainer)
            g_pGlobalContainer = new GCObjectContainer();
    }
};

[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new ScriptEnvironment);

}  // namespace
