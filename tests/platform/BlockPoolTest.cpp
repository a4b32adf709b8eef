/*
 * Checks a pool that carves fixed-size blocks out of large chunks and hands freed blocks out again
 * first. The tests follow block addresses and the count of free bytes through allocating, freeing,
 * filling a chunk and preparing the next block. Those that depend on the layout of chunks are
 * skipped in the sanitizer build, where every block is a heap allocation of its own.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <set>

#include "Platform/BlockPool.h"

namespace {

// The sanitizer build gives every block its own heap allocation.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kChunks = false;
#else
constexpr bool kChunks = true;
#endif
// GTEST_SKIP returns from the function it stands in, so this belongs in the test body itself,
// before anything that relies on chunks.
#define REQUIRE_CHUNKS()                                                                                               \
    if (!kChunks)                                                                                                      \
    GTEST_SKIP() << "blocks are single heap allocations in the sanitizer build"

uintptr_t Address(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

// Whether the page holding the address is mapped in, without touching it.
bool Resident(const void* p)
{
    unsigned char state = 0;
    // mincore accepts only an address at the start of a page, so the low 12 bits are cleared. It
    // fails for a range that isn't mapped, which counts as not resident.
    void* page = reinterpret_cast<void*>(Address(p) & ~uintptr_t(4095));
    return mincore(page, 4096, &state) == 0 && (state & 1) != 0;
}

TEST(BlockPool, BlocksAreAlignedApartAndFreedOnesServeFirst)
{
    CBlockPool pool(40);
    // The size is rounded up to a multiple of 16, from 40 to 48, which keeps neighbouring blocks
    // aligned.
    EXPECT_EQ(pool.BlockSize(), 48u);
    std::set<uintptr_t> seen;
    void* blocks[3];
    for (void*& block : blocks) {
        block = pool.Alloc();
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(Address(block) % 16, 0u);
        memset(block, 0xAB, pool.BlockSize());
        seen.insert(Address(block));
    }
    EXPECT_EQ(seen.size(), 3u);
    // The set is sorted, so comparing neighbours is enough to show that no two blocks overlap.
    for (auto at = seen.begin(); std::next(at) != seen.end(); ++at)
        EXPECT_GE(*std::next(at) - *at, 48u);
    // Freed blocks come back last in, first out: block 0 is freed last and so is handed out first.
    pool.Free(blocks[1]);
    pool.Free(blocks[0]);
    if (kChunks) {
        EXPECT_EQ(pool.Alloc(), blocks[0]);
        EXPECT_EQ(pool.Alloc(), blocks[1]);
    }
    pool.Free(blocks[2]);
}

TEST(BlockPool, FreeBytesCountFreedBlocksAndWhatNoBlockUsesYet)
{
    REQUIRE_CHUNKS();
    CBlockPool pool(4096);
    EXPECT_EQ(pool.FreeBytes(), 0);
    void* first = pool.Alloc();
    const int64_t afterFirst = pool.FreeBytes();
    // The first allocation adds a whole chunk plus one huge page to the count, less the block
    // handed out. The extra page is never carved into blocks, but it counts as free.
    EXPECT_EQ(afterFirst, int64_t(CBlockPool::kChunkBytes + CBlockPool::kHugePageBytes) - 4096);
    void* second = pool.Alloc();
    EXPECT_EQ(pool.FreeBytes(), afterFirst - 4096);
    pool.Free(second);
    EXPECT_EQ(pool.FreeBytes(), afterFirst);
    pool.Free(first);
    EXPECT_EQ(pool.FreeBytes(), afterFirst + 4096);
}

TEST(BlockPool, ChunksStartOnAHugePageAndAFullOneIsFollowedByAnother)
{
    REQUIRE_CHUNKS();
    constexpr uint32_t kBlock = 1u << 20;
    CBlockPool pool(kBlock);
    const uint64_t perChunk = CBlockPool::kChunkBytes / kBlock;
    void* first = pool.Alloc();
    EXPECT_EQ(Address(first) % CBlockPool::kHugePageBytes, 0u);
    // Fresh blocks are carved in address order with no gaps, so block i lies exactly i MiB after
    // the first.
    for (uint64_t i = 1; i < perChunk; ++i)
        EXPECT_EQ(Address(pool.Alloc()), Address(first) + i * kBlock);
    EXPECT_EQ(pool.FreeBytes(), int64_t(CBlockPool::kHugePageBytes));
    void* next = pool.Alloc();
    EXPECT_EQ(Address(next) % CBlockPool::kHugePageBytes, 0u);
    // The system may place the second chunk above or below the first, so either side is accepted
    // as long as the two don't overlap.
    EXPECT_TRUE(Address(next) >= Address(first) + CBlockPool::kChunkBytes || Address(next) < Address(first));
    EXPECT_EQ(pool.FreeBytes(), int64_t(2 * CBlockPool::kHugePageBytes + CBlockPool::kChunkBytes - kBlock));
}

// Preparing maps the page the next block lies on and changes neither the
// blocks handed out nor the free bytes; a full chunk is followed by another.
TEST(BlockPool, PreparingMapsTheNextBlockAndKeepsTheCarving)
{
    REQUIRE_CHUNKS();
    constexpr uint32_t kBlock = 1u << 20;
    CBlockPool pool(kBlock);
    pool.Prepare();
    // The block prepared by the first call is still unused, so the second must not add another
    // chunk to the free bytes.
    pool.Prepare();
    const int64_t chunkFree = int64_t(CBlockPool::kChunkBytes + CBlockPool::kHugePageBytes);
    EXPECT_EQ(pool.FreeBytes(), chunkFree);
    void* first = pool.Alloc();
    EXPECT_EQ(Address(first) % CBlockPool::kHugePageBytes, 0u);
    EXPECT_EQ(pool.FreeBytes(), chunkFree - kBlock);
#ifdef MADV_POPULATE_WRITE
    EXPECT_TRUE(Resident(first));
    // The first and last byte of the huge page are both looked at, since preparing brings in the
    // whole page and not just the block's own part.
    EXPECT_TRUE(Resident(static_cast<char*>(first) + CBlockPool::kHugePageBytes - 1));
#endif
    for (uint64_t i = 1; i < CBlockPool::kChunkBytes / kBlock; ++i)
        pool.Alloc();
    // The first chunk is now used up, so this call has to add a second. The extra huge page of the
    // first stays in the count.
    pool.Prepare();
    EXPECT_EQ(pool.FreeBytes(), chunkFree + int64_t(CBlockPool::kHugePageBytes));
    void* next = pool.Alloc();
    EXPECT_EQ(Address(next) % CBlockPool::kHugePageBytes, 0u);
#ifdef MADV_POPULATE_WRITE
    EXPECT_TRUE(Resident(next));
#endif
}

}  // namespace
