// Blocks of one size with no header of their own, carved from chunks large
// enough that the memory manager backs them with huge pages: a run of fresh
// blocks costs a page fault every 2 MiB rather than every 4 KiB. A chunk is
// carved as blocks are asked for, so its untouched tail is never written.
// Freed blocks serve the next allocations; chunks stay until the program
// ends. One thread uses a pool.
#pragma once

#include <cstdint>

class CBlockPool {
public:
    static constexpr uint64_t kChunkBytes = uint64_t(8) << 20;
    // The common huge page: a chunk's carved span starts on one.
    static constexpr uint64_t kHugePageBytes = uint64_t(2) << 20;

    explicit constexpr CBlockPool(uint32_t blockSize) : m_blockSize((blockSize + 15) & ~15u) { }

    CBlockPool(const CBlockPool&) = delete;
    CBlockPool& operator=(const CBlockPool&) = delete;

    // A block of at least the pool's size, not cleared; null when no chunk
    // can be had.
    void* Alloc();
    void Free(void* block);
    // Makes sure a chunk is being carved and maps the huge page its next
    // block lies on, so that the first blocks asked for wait neither for the
    // system to find that page nor to clear it.
    void Prepare();

    // Freed blocks and chunk bytes not carved: memory the used-bytes figure
    // leaves out.
    int64_t FreeBytes() const;
    uint32_t BlockSize() const { return m_blockSize; }

private:
    bool AddChunk();

    uint32_t m_blockSize;
    char* m_next = nullptr;
    char* m_end = nullptr;
    void* m_free = nullptr;
    int64_t m_freeCount = 0;
    // Chunk bytes never carved: the alignment padding and old chunks' tails.
    int64_t m_idleBytes = 0;
};
