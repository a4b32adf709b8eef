// Test entry: the allocator is switched on as the runner switches it on.
#include <gtest/gtest.h>

#include "Platform/MemoryManager.h"

int main(int argc, char** argv)
{
    MemoryManager_Init();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
