// What start-up makes before the game data is read: the global container of roots.
#include <gtest/gtest.h>

#include "Files/Code/Value/ScriptRef.h"
#include "Files/Room/World_Services.h"

namespace {

class WorldEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!g_pGlobalContainer)
            g_pGlobalContainer = new GCObjectContainer();
        World_InstallServices();
    }
};

[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new WorldEnvironment);

}  // namespace
