// Test entry: the allocator is switched on as the runner switches it on.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/MemoryManager.h"
#include "tests/support/TestCleanup.h"

#if defined(__SANITIZE_ADDRESS__)
// With the drivers and SDL loading libraries that have thread-local data at
// run time, the leak checker's record of the main thread's dynamic
// thread-local blocks goes stale and crashes its tracer at exit: it scans the
// static thread-local blocks and the threads' stacks only.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
#endif

int main(int argc, char** argv)
{
    // The software rasteriser draws on the calling thread: test targets are
    // tiny, two cores stay free for the other test processes, and the leak
    // checker has no idle rasteriser threads to stop at exit.
    setenv("LP_NUM_THREADS", "0", 0);
    MemoryManager_Init();
    testing::InitGoogleTest(&argc, argv);
    TestCleanup_Install();
    return RUN_ALL_TESTS();
}
