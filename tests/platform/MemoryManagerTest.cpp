/*
 * Drives the allocator through its public calls and checks which of its two sources serves each
 * request: a bucket, which hands out cells of one fixed size, or a heap block with a header that
 * records the size asked for. MemoryManager_FindBucket and MemoryManager_IsOwnBlock tell the two
 * apart, and much of what reallocation keeps, copies or clears follows from that difference. The
 * failure callback, the buckets and the pools are shared by the whole process, so tests compare
 * counts before and after a step and put the callback back to null.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Files/Code/Value/VXObjectBase.h"
#include "Platform/Bucket.h"
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"

namespace {

// GTEST_SKIP returns from the enclosing function, so this belongs directly in a test body.
// Statements above it still run without buckets, which lets a test check its heap half first.
#define REQUIRE_BUCKETS()                                                                                              \
    if (!MemoryManager_BucketsEnabled())                                                                               \
    GTEST_SKIP() << "buckets are off in the sanitizer build"

// The last argument is false, so no caller here may count on the contents of a new block; each
// fills it before reading.
void* Alloc(uint64_t size)
{
    return MemoryManager_Alloc(size, __FILE__, __LINE__, false);
}

// The callback receives no user pointer, so the count has to be a global; each test that reads it
// sets it to 0 first.
int g_FailureCalls = 0;
void CountFailure(const char*, bool)
{
    ++g_FailureCalls;
}

TEST(MemoryManager, ZeroSizeGivesNullWithoutCallback)
{
    g_FailureCalls = 0;
    MemoryManager_SetFailureCallback(CountFailure);
    EXPECT_EQ(Alloc(0), nullptr);
    EXPECT_EQ(MemoryManager_AllocAligned(0, 128, __FILE__, __LINE__, true), nullptr);
    EXPECT_EQ(g_FailureCalls, 0);
    MemoryManager_SetFailureCallback(nullptr);
}

TEST(MemoryManager, ExhaustionCallsTheCallbackAndReturnsNull)
{
    g_FailureCalls = 0;
    MemoryManager_SetFailureCallback(CountFailure);
    // Adding a header or rounding of more than 8 bytes to this size would wrap round to a small
    // number, so the request must fail instead of yielding a tiny block.
    EXPECT_EQ(Alloc(UINT64_MAX - 8), nullptr);
    EXPECT_EQ(g_FailureCalls, 1);
    MemoryManager_SetFailureCallback(nullptr);
}

TEST(MemoryManager, SizesRouteToBucketsOrHeap)
{
    REQUIRE_BUCKETS();
    struct Case {
        uint64_t size;
        int cell;
    };  // cell 0: heap block with header
    // The sizes sit on both sides of each limit: 8 fills its cell and 9 moves up to 16; 512 is
    // still a cell and 513 goes to the heap. 16384 has a bucket of its own, so its neighbours
    // 16383 and 16385 are both heap blocks.
    const Case cases[] = {{1, 8},     {8, 8},   {9, 16},    {17, 32},       {100, 128},
                          {512, 512}, {513, 0}, {16383, 0}, {16384, 16384}, {16385, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(MemoryManager_BlockBytes(c.size), c.cell ? uint64_t(c.cell) : c.size) << c.size;
        void* p = Alloc(c.size);
        ASSERT_NE(p, nullptr);
        CBucketBase* bucket = MemoryManager_FindBucket(p);
        if (c.cell) {
            ASSERT_NE(bucket, nullptr) << c.size;
            EXPECT_EQ(bucket->GetSize(), c.cell) << c.size;
            // A cell is aligned to its own size, so a request for 17 bytes gets an address that is
            // a multiple of 32.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.cell, 0u) << c.size;
            // Own block means a heap block with the manager's header; a bucket cell has none and
            // answers false, although the manager handed it out.
            EXPECT_FALSE(MemoryManager_IsOwnBlock(p)) << c.size;
        } else {
            EXPECT_EQ(bucket, nullptr) << c.size;
            EXPECT_TRUE(MemoryManager_IsOwnBlock(p)) << c.size;
        }
        MemoryManager_Free(p);
    }
}

TEST(MemoryManager, ReallocKeepsABlockOnlyAtItsRecordedSize)
{
    void* heap = Alloc(1000);
    EXPECT_EQ(MemoryManager_ReAlloc(heap, 1000, __FILE__, __LINE__), heap);
    MemoryManager_Free(heap);

    REQUIRE_BUCKETS();
    void* p = Alloc(9);
    // The recorded size of a cell is the cell's, not the request's: 9 bytes took a 16-byte cell,
    // so asking for 16 changes nothing, while asking for 9 again counts as a change and moves the
    // block.
    EXPECT_EQ(MemoryManager_ReAlloc(p, 16, __FILE__, __LINE__), p);
    void* moved = MemoryManager_ReAlloc(p, 9, __FILE__, __LINE__);
    EXPECT_NE(moved, p);
    MemoryManager_Free(moved);
}

TEST(MemoryManager, ReallocCopiesAndZeroesTheGrowth)
{
    // A heap block records its requested size, so everything past it is new.
    auto* p = static_cast<unsigned char*>(Alloc(600));
    memset(p, 0xAB, 600);
    auto* q = static_cast<unsigned char*>(MemoryManager_ReAlloc(p, 5000, __FILE__, __LINE__));
    ASSERT_NE(q, nullptr);
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ(q[i], 0xAB);
    for (int i = 600; i < 5000; ++i)
        ASSERT_EQ(q[i], 0);
    // Shrinking copies only what fits, so the last byte to check is r[2].
    auto* r = static_cast<unsigned char*>(MemoryManager_ReAlloc(q, 3, __FILE__, __LINE__));
    EXPECT_EQ(r[0], 0xAB);
    EXPECT_EQ(r[2], 0xAB);
    MemoryManager_Free(r);
}

// From a bucket cell and from the heap, to either: both reallocations keep
// the old bytes; the zeroing one clears what lies past the old block (a
// cell's whole size, a heap block's requested one).
TEST(MemoryManager, ReallocsKeepTheOldBytesAcrossBucketsAndTheHeap)
{
    struct Case {
        uint64_t from;
        uint64_t to;
    };
    // In order: cell to larger cell, cell to heap, heap to larger heap block, heap to cell, and a
    // shrink from heap to cell.
    for (const Case c : {Case{16, 40}, Case{100, 600}, Case{600, 5000}, Case{5000, 16384}, Case{700, 40}}) {
        for (const bool clears : {true, false}) {
            auto* p = static_cast<unsigned char*>(Alloc(c.from));
            memset(p, 0xAB, c.from);
            CBucketBase* bucket = MemoryManager_FindBucket(p);
            // The first offset that is new after the move: 100 bytes live in a 128-byte cell, so
            // zeroes are due from 128, while a 600-byte heap block gives 600. It is taken before
            // the reallocation, which gives p up.
            const uint64_t block = bucket ? uint64_t(bucket->GetSize()) : c.from;
            auto* q = static_cast<unsigned char*>(clears ? MemoryManager_ReAlloc(p, c.to, __FILE__, __LINE__)
                                                         : MemoryManager_ReAllocUncleared(p, c.to, __FILE__, __LINE__));
            ASSERT_NE(q, nullptr);
            for (uint64_t i = 0; i < std::min(c.from, c.to); ++i)
                ASSERT_EQ(q[i], 0xAB) << c.from << " to " << c.to << " at " << i;
            // For 700 to 40 the start lies past the end, so nothing is checked.
            for (uint64_t i = block; clears && i < c.to; ++i)
                ASSERT_EQ(q[i], 0) << c.from << " to " << c.to << " at " << i;
            MemoryManager_Free(q);
        }
    }
}

// A zeroing reallocation into a cell zeroes the whole cell, as a zeroed
// allocation would: the next growth copies the cell whole, and bytes a cell's
// last owner left past the size asked for would come back as stored data.
TEST(MemoryManager, AZeroingReallocIntoACellLeavesNoStaleBytesForTheNextGrowth)
{
    REQUIRE_BUCKETS();
    std::vector<void*> used;
    // Leaves dirty cells in the 512-byte bucket, so that the reallocation below is served from one
    // of them.
    for (int i = 0; i < 8; ++i) {
        used.push_back(Alloc(512));
        memset(used.back(), 0xCD, 512);
    }
    for (void* cell : used)
        MemoryManager_Free(cell);
    auto* p = static_cast<unsigned char*>(Alloc(16));
    memset(p, 0xAB, 16);
    // 272 bytes land in a 512-byte cell. The step to 600 then copies all 512 bytes, so any 0xCD
    // left between 272 and 511 would show up in r.
    auto* q = static_cast<unsigned char*>(MemoryManager_ReAlloc(p, 272, __FILE__, __LINE__));
    ASSERT_NE(q, nullptr);
    auto* r = static_cast<unsigned char*>(MemoryManager_ReAlloc(q, 600, __FILE__, __LINE__));
    ASSERT_NE(r, nullptr);
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(r[i], 0xAB) << i;
    for (int i = 16; i < 600; ++i)
        ASSERT_EQ(r[i], 0) << i;
    MemoryManager_Free(r);
}

TEST(MemoryManager, ReallocOfNullAllocatesZeroedAndToZeroFrees)
{
    auto* p = static_cast<unsigned char*>(MemoryManager_ReAlloc(nullptr, 700, __FILE__, __LINE__));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(p[i], 0);
    // This call has already released p, so there is no free after it.
    EXPECT_EQ(MemoryManager_ReAlloc(p, 0, __FILE__, __LINE__), nullptr);
}

TEST(MemoryManager, FailedReallocKeepsTheOldBlock)
{
    auto* p = static_cast<char*>(Alloc(64));
    strcpy(p, "still here");
    // On failure the caller still owns the old block, with its contents, and has to free it.
    EXPECT_EQ(MemoryManager_ReAlloc(p, UINT64_MAX - 8, __FILE__, __LINE__), nullptr);
    EXPECT_STREQ(p, "still here");
    MemoryManager_Free(p);
}

TEST(MemoryManager, HighestCellOfAPageComesFirstAndFreedCellsReturn)
{
    REQUIRE_BUCKETS();
    // 256-byte cells: whatever cells the process freed before are taken
    // first, so that the next two come from a fresh page, which hands out
    // addresses downwards.
    std::vector<void*> taken{Alloc(200)};
    CBucketBase* bucket = MemoryManager_FindBucket(taken[0]);
    ASSERT_NE(bucket, nullptr);
    // The count is read once, before the loop, because each allocation lowers it.
    for (int32_t left = bucket->FreeCount(); left > 0; --left)
        taken.push_back(Alloc(200));
    void* a = Alloc(200);
    void* b = Alloc(200);
    EXPECT_EQ(static_cast<char*>(a) - static_cast<char*>(b), 256);
    MemoryManager_Free(b);
    // 250 bytes need the same 256-byte cell as 200 did, and the cell freed last is handed out
    // first. The result is b again, so b is freed once more below.
    EXPECT_EQ(Alloc(250), b);
    MemoryManager_Free(b);
    MemoryManager_Free(a);
    for (void* cell : taken)
        MemoryManager_Free(cell);
}

TEST(MemoryManager, AlignedBlocksCarryTheirMarkerAndFree)
{
    for (uint64_t size : {1ull, 100ull, 600ull, 100000ull}) {
        auto* p = static_cast<unsigned char*>(MemoryManager_AllocAligned(size, 128, __FILE__, __LINE__, true));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 128, 0u);
        for (uint64_t i = 0; i < size; ++i)
            ASSERT_EQ(p[i], 0);
        // Only a heap block has the marker; a small aligned request may be served by a cell, for
        // which MemoryManager_IsOwnBlock is false.
        if (MemoryManager_FindBucket(p) == nullptr) {
            EXPECT_TRUE(MemoryManager_IsOwnBlock(p)) << size;
        }
        MemoryManager_Free(p);
    }
}

TEST(MemoryManager, ForeignBlocksGoToTheCHeap)
{
    void* foreign = calloc(1, 48);
    EXPECT_FALSE(MemoryManager_IsOwnBlock(foreign));
    MemoryManager_Free(foreign);
    static const char data[64] = "inside the game data";
    // Pointing into the middle of the array leaves 32 readable bytes of plain text in front, where
    // a header would otherwise be looked for.
    EXPECT_FALSE(MemoryManager_IsOwnBlock(data + 32));
}

TEST(MemoryManager, NewNeverReturnsNull)
{
    // MemoryManager_Alloc gives null for 0 bytes, but C++ requires operator new to return a
    // non-null pointer even then.
    auto* empty = new char[0];
    EXPECT_NE(empty, nullptr);
    delete[] empty;
    // Volatile keeps the compiler from treating the size as a known constant.
    volatile size_t huge = SIZE_MAX - 16;
    EXPECT_THROW((void)::operator new(huge), std::bad_alloc);
    // An alignment of 64 is above what plain new promises on common platforms, so this goes
    // through the aligned forms of new and delete.
    struct alignas(64) Wide {
        char bytes[64];
    };
    auto* wide = new Wide;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 64, 0u);
    delete wide;
}

TEST(MemoryManager, UsageCountsBucketFreeBytesOut)
{
    REQUIRE_BUCKETS();
    const int64_t before = MemoryManager_GetBucketFreeBytes();
    // 24 bytes take a 32-byte cell, and the free bytes drop by the whole cell.
    void* p = Alloc(24);
    EXPECT_EQ(MemoryManager_GetBucketFreeBytes(), before - 32);
    MemoryManager_Free(p);
    EXPECT_EQ(MemoryManager_GetBucketFreeBytes(), before);
    // Starts at -1 so that a callback that is never called fails the check below.
    int64_t reported = -1;
    MemoryManager_DumpUsage(
        [](void* user, const char* name, int64_t value) {
            EXPECT_STREQ(name, "totalUsed");
            *static_cast<int64_t*>(user) = value;
        },
        &reported, true);
    EXPECT_GT(reported, 0);
}

TEST(MemoryManager, PoolsAcceptOnlyTheirOwnCells)
{
    void* cell = g_RValuePool.Alloc(true);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(g_RValuePool.Owns(cell));
    // Aligned like a 16-byte cell, so the refusal has to come from the address not belonging to
    // the pool.
    alignas(16) char outside[16] = {};
    EXPECT_FALSE(g_RValuePool.Free(outside));
    const int32_t freeBefore = g_RValuePool.FreeCount();
    EXPECT_TRUE(g_RValuePool.Free(cell));
    EXPECT_EQ(g_RValuePool.FreeCount(), freeBefore + 1);
    EXPECT_EQ(RValuePool_GetFreeBytes(), int64_t(g_RValuePool.FreeCount()) * 16);
}

TEST(MemoryManager, APreparedBucketHasOnePageOfCellsAndKeepsIt)
{
    // Static: its page stays reachable, as a bucket's pages do.
    static CBucket<64, 65536, 0> bucket;
    bucket.Prepare();
    const int32_t cells = bucket.FreeCount();
    EXPECT_GT(cells, 0);
    // A second call must not add another page while cells are free.
    bucket.Prepare();
    EXPECT_EQ(bucket.FreeCount(), cells);
    void* cell = bucket.Alloc(false);
    EXPECT_TRUE(bucket.Owns(cell));
    EXPECT_EQ(bucket.FreeCount(), cells - 1);
    EXPECT_TRUE(bucket.Free(cell));
}

}  // namespace

namespace {

TEST(MemoryManager, FindsTheOwnerAmongManyPages)
{
    REQUIRE_BUCKETS();
    // 15 cells a page: enough blocks to take the page table past its small form.
    std::vector<char*> blocks;
    for (int i = 0; i < 15 * 40; ++i)
        blocks.push_back(static_cast<char*>(Alloc(16384)));
    for (char* p : blocks) {
        // The first and the last byte of a cell must both lead to its bucket, so lookup works for
        // inner pointers too.
        for (char* q : {p, p + 16383}) {
            CBucketBase* bucket = MemoryManager_FindBucket(q);
            ASSERT_NE(bucket, nullptr);
            EXPECT_EQ(bucket->GetSize(), 16384);
        }
    }
    for (char* p : blocks)
        MemoryManager_Free(p);
}

// Lookups that go back and forth between pages of two classes and heap
// blocks each find the block's own owner, never the page found before.
TEST(MemoryManager, LookupsAlternatingBetweenPagesAndTheHeapFindEachOwner)
{
    REQUIRE_BUCKETS();
    struct Block {
        char* p;
        int size;
    };
    std::vector<Block> blocks;
    for (int i = 0; i < 15 * 8; ++i) {
        blocks.push_back({static_cast<char*>(Alloc(16384)), 16384});
        blocks.push_back({static_cast<char*>(Alloc(16)), 16});
        blocks.push_back({static_cast<char*>(Alloc(1000)), 0});
    }
    for (size_t n = 0; n < blocks.size(); ++n) {
        // 7 shares no factor with the 360 blocks, so each is looked up exactly once; as 7 leaves 1
        // when divided by 3, consecutive lookups go from large cell to small cell to heap block.
        const Block& b = blocks[(n * 7) % blocks.size()];
        CBucketBase* bucket = MemoryManager_FindBucket(b.p);
        ASSERT_EQ(bucket ? bucket->GetSize() : 0, b.size) << n;
    }
    for (const Block& b : blocks)
        MemoryManager_Free(b.p);
}

TEST(MemoryManager, ThreadsShareTheAllocatorWithTheMainThread)
{
    constexpr int kThreads = 3;
    constexpr int kRounds = 20000;
    // Captures nothing, so it converts to the plain function pointer that Thread_Start takes and
    // can also be called directly on the main thread.
    auto churn = [](Thread* self) {
        // Each Thread object has its own address, which gives each thread a different sequence of
        // sizes and slots.
        uint32_t seed = uint32_t(reinterpret_cast<uintptr_t>(self));
        std::vector<unsigned char*> live(64, nullptr);
        for (int i = 0; i < kRounds; ++i) {
            seed = seed * 1664525u + 1013904223u;
            unsigned char*& slot = live[(seed >> 8) % live.size()];
            if (slot) {
                // A block is filled with its own size, so the first byte tells how many to check;
                // a byte written by another thread would differ.
                const size_t size = slot[0];
                for (size_t k = 0; k < size; ++k)
                    if (slot[k] != size)
                        return 1;
                MemoryManager_Free(slot);
            }
            // Gives 1 to 255, which fits in a byte and is never 0: a remainder of 0 gives 1 and
            // 254 gives 255.
            const size_t size = 1 + (seed >> 20) % 255;
            slot = static_cast<unsigned char*>(Alloc(size));
            memset(slot, int(size), size);
        }
        for (unsigned char* p : live)
            MemoryManager_Free(p);
        return 0;
    };
    Thread threads[kThreads]{};
    for (Thread& thread : threads)
        ASSERT_TRUE(Thread_Start(&thread, churn, nullptr, "churn", 1));
    // Never started; it only supplies an address for the seed.
    Thread main{};
    EXPECT_EQ(churn(&main), 0);
    for (Thread& thread : threads)
        Thread_Join(&thread);
}

}  // namespace
