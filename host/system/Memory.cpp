/*
 * Passes advice on pages to the kernel through madvise and limits to the C heap through mallopt,
 * and reads back how much of the heap is in use.
 */
#include "host/system/Memory.h"

#include <algorithm>
#include <climits>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace host {

namespace {

// Advice on the whole pages within the block.
void AdviseWholePages(void* block, uint64_t size, int advice)
{
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    // Start rounds up and end rounds down, so pages shared with neighbours are left alone: with
    // 4096-byte pages, 0x3000 bytes at 0x1010 give 0x2000 to 0x4000, two pages. A block with no
    // whole page in it makes no call.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) & ~(page - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, advice);
}

}  // namespace

void Memory_AdviseHugePages(void* block, uint64_t size)
{
    AdviseWholePages(block, size, MADV_HUGEPAGE);
}

void Memory_PrefaultPages(void* block, uint64_t size)
{
#ifdef MADV_POPULATE_WRITE
    AdviseWholePages(block, size, MADV_POPULATE_WRITE);
#else
    (void)block;
    (void)size;
#endif
}

void Memory_KeepFreedBlocks(uint64_t largest, uint64_t kept)
{
    // mallopt takes an int, so larger limits are cut to INT_MAX.
    mallopt(M_MMAP_THRESHOLD, int(std::min<uint64_t>(largest, INT_MAX)));
    mallopt(M_TRIM_THRESHOLD, int(std::min<uint64_t>(kept, INT_MAX)));
}

int64_t Memory_HeapInUseBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's allocator replaces the C heap, which then reports nothing in use.
    return int64_t(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    // uordblks leaves out the blocks that have a mapping of their own; hblkhd adds them.
    return int64_t(info.uordblks + info.hblkhd);
#endif
}

}  // namespace host
