// Fixed-size cell allocators: pages handed out cell by cell, freed cells kept
// in a free list. The allocator's own classes trust every cell they are given
// back; the two pools outside it (member values, interpreter stacks) check
// that a cell lies in one of theirs.
#pragma once

#include <cstdint>
#include <cstring>

#include "host/system/Memory.h"

class CBucketBase {
public:
    virtual void Reset() = 0;
    virtual void Verify() = 0;
    virtual int GetSize() = 0;
    virtual bool Free(void* cell) = 0;

    // The free-list pop and push without ownership checks, shared by every
    // size so that the allocator's hot paths need no virtual call. Cells of
    // the newest page are handed out from its top down once the free list is
    // empty, in the order a list threaded through the page would give them,
    // so that no cell is written before it is used.
    void* PopFree()
    {
        void* cell = m_free;
        if (cell) {
            host::Memory_MarkUsable(cell, size_t(m_freshStride));
            m_free = *static_cast<void**>(cell);
        } else if (m_freshCount > 0) {
            host::Memory_MarkUsable(m_fresh, size_t(m_freshStride));
            cell = m_fresh;
            m_fresh -= m_freshStride;
            --m_freshCount;
        } else {
            return nullptr;
        }
        ++m_used;
        --m_freeCount;
        return cell;
    }

    void PushFree(void* cell)
    {
        *static_cast<void**>(cell) = m_free;
        host::Memory_MarkFreed(cell, size_t(m_freshStride));
        m_free = cell;
        ++m_freeCount;
        --m_used;
    }

    int64_t FreeBytes() { return int64_t(m_freeCount) * GetSize(); }
    int32_t UsedCount() const { return m_used; }
    int32_t FreeCount() const { return m_freeCount; }

protected:
    ~CBucketBase() = default;

    void* m_pages = nullptr;
    void* m_free = nullptr;
    // The newest page's cells not yet handed out: m_fresh the highest.
    char* m_fresh = nullptr;
    int32_t m_freshCount = 0;
    int32_t m_freshStride = 0;
    int32_t m_used = 0;
    int32_t m_freeCount = 0;
};

namespace bucket_detail {
// A zeroed page block, its pages mapped at once when prefault is set.
void* AllocPage(uint64_t bytes, bool prefault);
bool RegisterPage(void* page, uint64_t bytes, CBucketBase* owner);
void FreePage(void* page);
[[noreturn]] void VerifyFailed();
extern uint64_t g_CheckedCells;
// New pages are marked so that a read of a cell never written shows; a
// release build spares the page-sized write.
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMarkNewPages = true;
#else
constexpr bool kMarkNewPages = false;
#endif
}  // namespace bucket_detail

template <int Size, int PageBytes, int Trusted>
class CBucket final : public CBucketBase {
public:
    static constexpr int kPageHeader = 16;
    static constexpr uint64_t kPageBlock = uint64_t(PageBytes) + Size + kPageHeader;
    static constexpr int kCellsPerPage = PageBytes / Size - 1;

    void Reset() override
    {
        m_pages = nullptr;
        m_free = nullptr;
        m_fresh = nullptr;
        m_freshCount = 0;
        m_used = 0;
        m_freeCount = 0;
    }

    void Verify() override
    {
        for (void* cell = m_free; cell; cell = Next(cell)) {
            ++bucket_detail::g_CheckedCells;
            if (!FindPage(cell))
                bucket_detail::VerifyFailed();
        }
    }

    int GetSize() override { return Size; }

    bool Free(void* cell) override
    {
        if (!Trusted && !FindPage(cell))
            return false;
        PushFree(cell);
        return true;
    }

    // A cell, adding a page when the bucket has none left; null when no page can be had.
    void* Alloc(bool clear)
    {
        void* cell = PopFree();
        if (!cell) {
            if (!AddPage())
                return nullptr;
            cell = PopFree();
        }
        if (clear)
            memset(cell, 0, Size);
        return cell;
    }

    // A first page made and mapped ahead of the first cell asked for.
    void Prepare()
    {
        if (!m_pages)
            AddPage(true);
    }

    // Adds a page of cells; false when none can be had. A bucket past its
    // first page is in heavy use: its new pages are mapped at once.
    bool AddPage() { return AddPage(m_pages != nullptr); }

    bool AddPage(bool mapAtOnce)
    {
        char* page = static_cast<char*>(bucket_detail::AllocPage(kPageBlock, mapAtOnce));
        if (!page)
            return false;
        if (Trusted && !bucket_detail::RegisterPage(page, kPageBlock, this)) {
            bucket_detail::FreePage(page);
            return false;
        }
        *reinterpret_cast<void**>(page) = m_pages;
        m_pages = page;
        if (bucket_detail::kMarkNewPages)
            memset(page + kPageHeader, 0x78, PageBytes + Size);
        host::Memory_MarkFreed(page + kPageHeader, PageBytes + Size);
        const uintptr_t first = (reinterpret_cast<uintptr_t>(page) + kPageHeader + Size) / Size * Size;
        m_fresh = reinterpret_cast<char*>(first + uintptr_t(kCellsPerPage - 1) * Size);
        m_freshCount = kCellsPerPage;
        m_freshStride = Size;
        m_freeCount += kCellsPerPage;
        return true;
    }

    // True when the address lies in the body of one of this bucket's pages.
    bool Owns(const void* p) const { return FindPage(p) != nullptr; }

private:
    static void* Next(void* cell)
    {
        host::Memory_MarkUsable(cell, sizeof(void*));
        void* next = *static_cast<void**>(cell);
        host::Memory_MarkFreed(cell, sizeof(void*));
        return next;
    }

    const char* FindPage(const void* p) const
    {
        const char* addr = static_cast<const char*>(p);
        for (const char* page = static_cast<const char*>(m_pages); page; page = *reinterpret_cast<char* const*>(page)) {
            const char* body = page + kPageHeader;
            if (addr >= body && addr < body + PageBytes)
                return page;
        }
        return nullptr;
    }
};

// The member-value pool of the object model and the interpreter's value stacks.
using RValuePoolBucket = CBucket<16, 1048576, 0>;
using VMStackPoolBucket = CBucket<32768, 1048576, 0>;
extern RValuePoolBucket g_RValuePool;
extern VMStackPoolBucket g_VMStackPool;
