#include "Platform/BlockPool.h"

#include <algorithm>

#include "Platform/MemoryManager.h"
#include "host/system/Memory.h"

// The address sanitizer sees leaks and stale reads only in blocks of their own.
#if defined(__SANITIZE_ADDRESS__)

void* CBlockPool::Alloc()
{
    return LX_ALLOC(m_blockSize, false);
}

void CBlockPool::Free(void* block)
{
    MemoryManager_Free(block);
}

int64_t CBlockPool::FreeBytes() const
{
    return 0;
}

void CBlockPool::Prepare() { }

bool CBlockPool::AddChunk()
{
    return false;
}

#else

void* CBlockPool::Alloc()
{
    if (void* block = m_free) {
        m_free = *static_cast<void**>(block);
        --m_freeCount;
        return block;
    }
    if (m_end - m_next < int64_t(m_blockSize) && !AddChunk())
        return nullptr;
    void* block = m_next;
    m_next += m_blockSize;
    return block;
}

void CBlockPool::Free(void* block)
{
    if (!block)
        return;
    *static_cast<void**>(block) = m_free;
    m_free = block;
    ++m_freeCount;
}

void CBlockPool::Prepare()
{
    if (m_end - m_next < int64_t(m_blockSize) && !AddChunk())
        return;
    const uintptr_t next = reinterpret_cast<uintptr_t>(m_next);
    const uintptr_t pageEnd = (next & ~(kHugePageBytes - 1)) + kHugePageBytes;
    host::Memory_PrefaultPages(m_next, std::min<uint64_t>(pageEnd, reinterpret_cast<uintptr_t>(m_end)) - next);
}

int64_t CBlockPool::FreeBytes() const
{
    return m_freeCount * m_blockSize + (m_end - m_next) + m_idleBytes;
}

// Huge pages back only whole aligned spans, so the carved span starts on
// one; the padding around it is never touched and costs no memory.
bool CBlockPool::AddChunk()
{
    constexpr uint64_t kAllocBytes = kChunkBytes + kHugePageBytes;
    auto* chunk = static_cast<char*>(LX_ALLOC(kAllocBytes, false));
    if (!chunk)
        return false;
    const uintptr_t aligned = (reinterpret_cast<uintptr_t>(chunk) + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    m_idleBytes += (m_end - m_next) + int64_t(kHugePageBytes);
    m_next = reinterpret_cast<char*>(aligned);
    m_end = m_next + kChunkBytes;
    return true;
}

#endif
