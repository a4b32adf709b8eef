// Test entry: the allocator is switched on as the runner switches it on.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/MemoryManager.h"

int main(int argc, char** argv)
{
    // The software rasteriser draws on the calling thread: test targets are
    // tiny, two cores stay free for the other test processes, and the leak
    // checker has no idle rasteriser threads to stop at exit.
    setenv("LP_NUM_THREADS", "0", 0);
    MemoryManager_Init();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
