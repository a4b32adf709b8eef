// What start-up makes before the game data is read: the global container of roots.
#include <gtest/gtest.h>

#include "Files/Code/ScriptRef.h"
#include "Files/Object/Instance_Services.h"

namespace {

class CollisionEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!g_pGlobalContainer)
            g_pGlobalContainer = new GCObjectContainer();
        Instance_InstallRuntimeServices();
    }
};

[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new CollisionEnvironment);

}  // namespace
