// What start-up makes before the game data is read: the global container of roots.
#include <gtest/gtest.h>

#include "Files/Code/Value/ScriptRef.h"

namespace {

class DrawEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!g_pGlobalContainer)
            g_pGlobalContainer = new GCObjectContainer();
    }
};

[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new DrawEnvironment);

}  // namespace
