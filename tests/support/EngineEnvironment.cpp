// What start-up makes before the game data is read: the global container of
// roots and every layer's services.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Win32/RunnerServices.h"
#include "tests/support/TestEnvironment.h"

namespace {

class EngineEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Games started by the tests play on the silent device, which opens
        // at once, unless the caller names an audio driver.
        setenv("SDL_AUDIODRIVER", "lx-no-such-driver", 0);
        TestEnvironment_MakeRoots();
        Runner_InstallServices();
    }
};

[[maybe_unused]] ::testing::Environment* const g_EngineEnvironment = ::testing::AddGlobalTestEnvironment(
    new EngineEnvironment);

}  // namespace
