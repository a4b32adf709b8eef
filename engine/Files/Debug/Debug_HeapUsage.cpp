// The memory figures of the debugger's status: the memory manager already
// counts the heap without the free bytes of its buckets and of the value
// pool, which are the pooled figure.
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Platform/MemoryManager.h"

void Debug_GetHeapUsage(uint32_t* used, uint64_t* pooled)
{
    *used = uint32_t(MemoryManager_DumpUsage(nullptr, nullptr, true));
    *pooled = uint64_t(MemoryManager_GetBucketFreeBytes() + RValuePool_GetFreeBytes());
}
