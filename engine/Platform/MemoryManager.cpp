#include "Platform/MemoryManager.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Platform/Bucket.h"
#include "Platform/Console.h"
#include "host/system/BiasedLock.h"
#include "host/system/Memory.h"

#ifndef LX_MEMORY_BUCKETS
#define LX_MEMORY_BUCKETS 1
#endif

namespace {

constexpr uint32_t kHeapMarkerA = 0xDEADC0DE;
constexpr uint32_t kHeapMarkerB = 0xBAADB00B;
constexpr uint32_t kAlignedMarker = 0x1234ABCD;
constexpr uint64_t kHeaderBytes = 32;

// Header of a heap block, 32 bytes before the address handed out. The size is
// kept in two halves so that blocks above 4 GiB reallocate correctly.
struct HeapHeader {
    uint64_t zero;
    int32_t sizeLow;
    uint32_t markerA;
    uint32_t markerB;
    uint32_t sizeHigh;
    uint64_t unused;
};
static_assert(sizeof(HeapHeader) == kHeaderBytes);

class LockGuard {
public:
    explicit LockGuard(host::BiasedLock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~LockGuard() { m_lock.Unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    host::BiasedLock& m_lock;
};

struct PageRange {
    const char* first;
    const char* last;
};

// Biased towards the main thread, which makes nearly every allocation.
constinit host::BiasedLock g_Lock;
bool g_LocksBiased = false;
bool g_BucketsOn = false;
bool g_BucketsReady = false;
PageRange* g_Pages = nullptr;
int g_PageCount = 0;
int g_PageCapacity = 0;
MemoryManager_FailureCallback g_FailureCallback = nullptr;
int g_ErrorFlag = 0;

CBucket<8, 131072, 1> g_Bucket8;
CBucket<16, 262144, 1> g_Bucket16;
CBucket<32, 262144, 1> g_Bucket32;
CBucket<64, 524288, 1> g_Bucket64;
CBucket<128, 524288, 1> g_Bucket128;
CBucket<256, 1048576, 1> g_Bucket256;
CBucket<512, 2097152, 1> g_Bucket512;
CBucket<16384, 262144, 1> g_Bucket16384;

CBucketBase* const g_Classes[] = {&g_Bucket8,   &g_Bucket16,  &g_Bucket32,  &g_Bucket64,
                                  &g_Bucket128, &g_Bucket256, &g_Bucket512, &g_Bucket16384};

constexpr int kClassSizes[] = {8, 16, 32, 64, 128, 256, 512, 16384};

// The class of a size up to 512, indexed by (size + 7) / 8.
constexpr auto kClassOfEighths = [] {
    std::array<uint8_t, 65> table{};
    for (int eighths = 0; eighths <= 64; ++eighths) {
        int index = 0;
        while (kClassSizes[index] < eighths * 8)
            ++index;
        table[eighths] = uint8_t(index);
    }
    return table;
}();

bool AddClassPage(int index)
{
    switch (index) {
    case 0:
        return g_Bucket8.AddPage();
    case 1:
        return g_Bucket16.AddPage();
    case 2:
        return g_Bucket32.AddPage();
    case 3:
        return g_Bucket64.AddPage();
    case 4:
        return g_Bucket128.AddPage();
    case 5:
        return g_Bucket256.AddPage();
    case 6:
        return g_Bucket512.AddPage();
    default:
        return g_Bucket16384.AddPage();
    }
}

void* ClassAlloc(uint64_t size, bool clear)
{
    int index;
    if (size <= 512)
        index = kClassOfEighths[(size + 7) >> 3];
    else if (size == 16384)
        index = 7;
    else
        return nullptr;
    CBucketBase* bucket = g_Classes[index];
    void* cell = bucket->PopFree();
    if (!cell) {
        if (!AddClassPage(index))
            return nullptr;
        cell = bucket->PopFree();
    }
    if (clear)
        memset(cell, 0, kClassSizes[index]);
    return cell;
}

// Reads the 32-bit word `offset` bytes below p. A pointer we did not hand out
// may sit right after someone else's memory, so the sanitizers must not see it.
__attribute__((no_sanitize("address"))) uint32_t WordBelow(const void* p, int offset)
{
    uint32_t word;
    memcpy(&word, static_cast<const char*>(p) - offset, sizeof(word));
    return word;
}

bool HasHeapHeader(const void* p)
{
    return WordBelow(p, 20) == kHeapMarkerA && WordBelow(p, 16) == kHeapMarkerB;
}

// The first position in the table, read as one sorted sequence of addresses
// (first, last, first, last...), that is not below addr. Freed pointers come
// in no predictable order, so neither form branches on the data; a small
// table is counted by its first bytes with independent loads.
size_t PageTableLowerBound(const PageRange* pages, size_t count, const char* addr)
{
    if (count <= 32) {
        size_t firstsBelow = 0;
        for (size_t i = 0; i < count; ++i)
            firstsBelow += pages[i].first < addr ? 1 : 0;
        if (firstsBelow == 0)
            return 0;
        return firstsBelow * 2 - (pages[firstsBelow - 1].last < addr ? 0 : 1);
    }
    const char* const* addresses = reinterpret_cast<const char* const*>(pages);
    const char* const* base = addresses;
    size_t n = count * 2;
    while (n > 1) {
        const size_t half = n / 2;
        base = base[half - 1] < addr ? base + half : base;
        n -= half;
    }
    return size_t(base - addresses) + (*base < addr ? 1 : 0);
}

HeapHeader* HeaderOf(void* p)
{
    return reinterpret_cast<HeapHeader*>(static_cast<char*>(p) - kHeaderBytes);
}

// The underlying heap block of an aligned block, or null.
void* AlignedBase(const void* p)
{
    const uint32_t offset = WordBelow(p, 4);
    if (!(offset & 0x80000000u) || WordBelow(p, 8) != kAlignedMarker)
        return nullptr;
    const char* base = static_cast<const char*>(p) - (offset & 0x7FFFFFFFu);
    return HasHeapHeader(base) ? const_cast<char*>(base) : nullptr;
}

uint64_t HeapBlockSize(void* p)
{
    const HeapHeader* header = HeaderOf(p);
    return uint64_t(uint32_t(header->sizeLow)) | (uint64_t(header->sizeHigh) << 32);
}

// Blocks this large (images, their textures, whole files) are written
// through soon after they are made: in 4 KiB pages every page of a fresh
// block costs a fault on first use, in huge pages one fault per 2 MiB. The
// advice is a hint; where the system has no huge pages it changes nothing.
constexpr uint64_t kHugePageBlockBytes = uint64_t(8) << 20;

// Blocks made and freed each frame, up to this size, are served again from
// freed heap memory, of which this much is kept.
constexpr uint64_t kReusedBlockBytes = uint64_t(32) << 20;
constexpr uint64_t kKeptFreeBytes = uint64_t(64) << 20;

// Zeroed blocks come from calloc, which gets fresh pages from the system
// already zeroed instead of writing them.
void* HeapAlloc(uint64_t size, bool clear)
{
    if (size > UINT64_MAX - kHeaderBytes)
        return nullptr;
    void* raw = clear ? calloc(1, size + kHeaderBytes) : malloc(size + kHeaderBytes);
    auto* header = static_cast<HeapHeader*>(raw);
    if (!header)
        return nullptr;
    header->zero = 0;
    header->sizeLow = int32_t(uint32_t(size));
    header->markerA = kHeapMarkerA;
    header->markerB = kHeapMarkerB;
    header->sizeHigh = uint32_t(size >> 32);
    if (size >= kHugePageBlockBytes)
        host::Memory_AdviseHugePages(header, size + kHeaderBytes);
    return reinterpret_cast<char*>(header) + kHeaderBytes;
}

// A heap block resized where it stands when the system allocator can extend
// it, else moved by it; as with a fresh block, the grown tail reads as zeros
// unless the caller is to write it.
void* HeapReAlloc(void* p, uint64_t oldSize, uint64_t size, bool clearTail)
{
    if (size > UINT64_MAX - kHeaderBytes)
        return nullptr;
    auto* header = static_cast<HeapHeader*>(realloc(HeaderOf(p), size + kHeaderBytes));
    if (!header)
        return nullptr;
    header->sizeLow = int32_t(uint32_t(size));
    header->sizeHigh = uint32_t(size >> 32);
    char* block = reinterpret_cast<char*>(header) + kHeaderBytes;
    if (clearTail && size > oldSize)
        memset(block + oldSize, 0, size - oldSize);
    return block;
}

int64_t BucketPoolFreeBytes()
{
    return int64_t(g_RValuePool.FreeCount()) * 16;
}

MemoryManager_PoolFreeBytes g_PoolFreeBytes = BucketPoolFreeBytes;

int64_t UsedBytes()
{
    return host::Memory_HeapInUseBytes() - MemoryManager_GetBucketFreeBytes() - g_PoolFreeBytes();
}

void PrintUsage(int64_t used)
{
    const uint32_t bytes = uint32_t(used);
    const float megabytes = float(bytes) * (1.0f / 1024.0f) * (1.0f / 1024.0f);
    g_pOutputConsole->Output("Total memory used = %lld(0x%08llx) bytes %.2fMB\n", (long long)bytes,
                             (unsigned long long)bytes, double(megabytes));
}

void ReportAllocFailure(uint64_t size)
{
    if (!g_FailureCallback)
        return;
    {
        LockGuard guard(g_Lock);
        PrintUsage(UsedBytes());
    }
    char message[1024];
    snprintf(message, sizeof(message), "Memory allocation failed: Attempting to allocate %llu bytes\n",
             (unsigned long long)size);
    g_FailureCallback(message, true);
}

}  // namespace

RValuePoolBucket g_RValuePool;
VMStackPoolBucket g_VMStackPool;

namespace bucket_detail {

uint64_t g_CheckedCells = 0;

// A page's cells are handed out one after another as they are needed: mapping
// the page at once spares a fault for every few of them.
void* AllocPage(uint64_t bytes, bool prefault)
{
    void* page = MemoryManager_Alloc(bytes, __FILE__, __LINE__, true);
    if (page && prefault)
        host::Memory_PrefaultPages(page, bytes);
    return page;
}

bool RegisterPage(void* page, uint64_t bytes, CBucketBase* owner)
{
    char* first = static_cast<char*>(page);
    reinterpret_cast<CBucketBase**>(first)[1] = owner;
    return MemoryManager_RegisterPage(first, first + bytes - 1);
}

void FreePage(void* page)
{
    MemoryManager_Free(page);
}

void VerifyFailed()
{
    if (g_ErrorFlag == 0)
        g_ErrorFlag = 1;
    abort();
}

}  // namespace bucket_detail

void MemoryManager_Init()
{
    if (!g_LocksBiased) {
        g_LocksBiased = true;
        g_Lock.BiasToCurrentThread();
        host::Memory_KeepFreedBlocks(kReusedBlockBytes, kKeptFreeBytes);
    }
    LockGuard guard(g_Lock);
    g_BucketsOn = LX_MEMORY_BUCKETS != 0;
}

bool MemoryManager_BucketsEnabled()
{
    return g_BucketsOn;
}

void MemoryManager_SetPoolFreeBytes(MemoryManager_PoolFreeBytes count)
{
    g_PoolFreeBytes = count ? count : BucketPoolFreeBytes;
}

void MemoryManager_SetFailureCallback(MemoryManager_FailureCallback callback)
{
    g_FailureCallback = callback;
}

bool MemoryManager_RegisterPage(void* first, void* last)
{
    LockGuard guard(g_Lock);
    if (g_PageCount + 1 >= g_PageCapacity) {
        const int capacity = g_PageCapacity ? g_PageCapacity * 3 / 2 : 16;
        auto* grown = static_cast<PageRange*>(realloc(g_Pages, sizeof(PageRange) * capacity));
        if (!grown)
            return false;
        g_Pages = grown;
        g_PageCapacity = capacity;
    }
    const PageRange range{static_cast<const char*>(first), static_cast<const char*>(last)};
    int at = 0;
    while (at < g_PageCount && g_Pages[at].first <= range.first)
        ++at;
    memmove(g_Pages + at + 1, g_Pages + at, sizeof(PageRange) * (g_PageCount - at));
    g_Pages[at] = range;
    ++g_PageCount;
    return true;
}

namespace {

// Pages lookups found, with their classes, by an address's 128 KiB stretch:
// blocks made together are freed together, from a few pages. Pages stay in
// the table for good, so an entry never goes stale.
struct PageHit {
    const char* first;
    const char* last;
    CBucketBase* bucket;
};
PageHit g_PageHits[64];

inline CBucketBase* FindBucket(const void* p)
{
    const auto* at = static_cast<const char*>(p);
    PageHit& hit = g_PageHits[(reinterpret_cast<uintptr_t>(p) >> 17) & 63];
    if (at >= hit.first && at <= hit.last)
        return hit.bucket;
    if (!g_Pages || g_PageCount == 0)
        return nullptr;
    // An odd position lies between a page's first and last byte.
    const size_t position = PageTableLowerBound(g_Pages, size_t(g_PageCount), at);
    if ((position & 1) == 0)
        return nullptr;
    const PageRange& page = g_Pages[position / 2];
    hit = {page.first, page.last, reinterpret_cast<CBucketBase* const*>(page.first)[1]};
    return hit.bucket;
}

}  // namespace

CBucketBase* MemoryManager_FindBucket(const void* p)
{
    LockGuard guard(g_Lock);
    return FindBucket(p);
}

void* MemoryManager_BucketAlloc(uint64_t size, bool clear)
{
    if (!g_BucketsReady) {
        if (!g_BucketsOn)
            return nullptr;
        g_PageCapacity = 16;
        g_PageCount = 0;
        g_Pages = static_cast<PageRange*>(malloc(sizeof(PageRange) * g_PageCapacity));
        if (!g_Pages)
            return nullptr;
        for (CBucketBase* bucket : g_Classes)
            bucket->Reset();
        g_BucketsReady = true;
    }
    return ClassAlloc(size, clear);
}

void* MemoryManager_AllocRaw(uint64_t size, const char*, int, bool clear)
{
    LockGuard guard(g_Lock);
    if (void* cell = MemoryManager_BucketAlloc(size, clear))
        return cell;
    return HeapAlloc(size, clear);
}

void* MemoryManager_Alloc(uint64_t size, const char* file, int line, bool clear)
{
    if (size == 0)
        return nullptr;
    void* p = MemoryManager_AllocRaw(size, file, line, clear);
    if (!p)
        ReportAllocFailure(size);
    return p;
}

void* MemoryManager_AllocAligned(uint64_t size, int alignment, const char* file, int line, bool clear)
{
    if (size == 0 || alignment <= 0)
        return nullptr;
    const uint64_t padded = size + uint64_t(alignment) - 1;
    if (padded < size)
        return nullptr;
    char* raw = static_cast<char*>(MemoryManager_AllocRaw(padded, file, line, false));
    if (!raw)
        return nullptr;
    LockGuard guard(g_Lock);
    const uintptr_t mask = uintptr_t(alignment) - 1;
    char* aligned = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(raw) + mask) & ~mask);
    if (aligned != raw) {
        const uint32_t marker = kAlignedMarker;
        const uint32_t offset = uint32_t(aligned - raw) | 0x80000000u;
        memcpy(aligned - 8, &marker, sizeof(marker));
        memcpy(aligned - 4, &offset, sizeof(offset));
    }
    if (clear)
        memset(aligned, 0, size);
    return aligned;
}

void MemoryManager_Free(void* p)
{
    if (!p)
        return;
    LockGuard guard(g_Lock);
    // Pages in the table belong to the allocator's own classes, which take
    // back any cell of theirs.
    if (CBucketBase* bucket = FindBucket(p)) {
        bucket->PushFree(p);
        return;
    }
    if (HasHeapHeader(p)) {
        free(HeaderOf(p));
        return;
    }
    if (void* base = AlignedBase(p)) {
        free(HeaderOf(base));
        return;
    }
    free(p);
}

namespace {

// Reallocation; the bytes past the old size are zero with clearTail, else
// as they come.
void* ReAlloc(void* p, uint64_t size, const char* file, int line, bool clearTail)
{
    if (!p)
        return MemoryManager_Alloc(size, file, line, clearTail);
    LockGuard guard(g_Lock);
    CBucketBase* bucket = FindBucket(p);
    if (!bucket && !HasHeapHeader(p)) {
        g_pErrorConsole->Output("Why are we reallocing a block that we didn't alloc?!\n");
        abort();
    }
    const uint64_t oldSize = bucket ? uint64_t(bucket->GetSize()) : HeapBlockSize(p);
    if (size == oldSize)
        return p;
    if (size == 0) {
        MemoryManager_Free(p);
        return nullptr;
    }
    if (!bucket) {
        void* resized = HeapReAlloc(p, oldSize, size, clearTail);
        if (!resized)
            ReportAllocFailure(size);
        return resized;
    }
    const uint64_t kept = size < oldSize ? size : oldSize;
    auto* grown = static_cast<char*>(MemoryManager_Alloc(size, file, line, false));
    if (!grown)
        return nullptr;
    memcpy(grown, p, kept);
    // Zeroed as a fresh zeroed block would be: a cell through its whole size,
    // whose bytes past the size asked for a later growth copies as its own.
    if (clearTail) {
        CBucketBase* cell = FindBucket(grown);
        memset(grown + kept, 0, (cell ? uint64_t(cell->GetSize()) : size) - kept);
    }
    MemoryManager_Free(p);
    return grown;
}

}  // namespace

void* MemoryManager_ReAlloc(void* p, uint64_t size, const char* file, int line)
{
    return ReAlloc(p, size, file, line, true);
}

void* MemoryManager_ReAllocUncleared(void* p, uint64_t size, const char* file, int line)
{
    return ReAlloc(p, size, file, line, false);
}

void* MemoryManager_ReAllocInPlace(void** p, uint64_t size, const char* file, int line)
{
    *p = MemoryManager_ReAlloc(*p, size, file, line);
    return *p;
}

bool MemoryManager_IsOwnBlock(const void* p)
{
    if (!p)
        return false;
    LockGuard guard(g_Lock);
    return HasHeapHeader(p) || AlignedBase(p) != nullptr;
}

uint64_t MemoryManager_BlockBytes(uint64_t size)
{
    if (!g_BucketsOn || size == 0 || size > 512)
        return size;
    return uint64_t(kClassSizes[kClassOfEighths[(size + 7) >> 3]]);
}

int64_t MemoryManager_GetBucketFreeBytes()
{
    int64_t bytes = g_VMStackPool.FreeBytes();
    for (CBucketBase* bucket : g_Classes)
        bytes += bucket->FreeBytes();
    return bytes;
}

int64_t MemoryManager_DumpUsage(MemoryManager_UsageCallback callback, void* user, bool quiet)
{
    LockGuard guard(g_Lock);
    const int64_t used = UsedBytes();
    if (callback)
        callback(user, "totalUsed", used);
    if (!quiet)
        PrintUsage(used);
    return used;
}

void MemoryManager_TraceEvent(const char*, ...) { }
void MemoryManager_TagBegin(const char*) { }
void MemoryManager_TagEnd() { }

void* MemAlloc_Malloc(size_t size)
{
    return MemoryManager_Alloc(size, __FILE__, __LINE__, false);
}

void* MemAlloc_Calloc(size_t count, size_t size)
{
    if (size != 0 && count > SIZE_MAX / size)
        return nullptr;
    return MemoryManager_Alloc(count * size, __FILE__, __LINE__, true);
}

void* MemAlloc_Realloc(void* p, size_t size)
{
    return MemoryManager_ReAlloc(p, size, __FILE__, __LINE__);
}

void MemAlloc_Free(void* p)
{
    MemoryManager_Free(p);
}

char* MemAlloc_StrDup(const char* text)
{
    const size_t length = strlen(text);
    auto* copy = static_cast<char*>(MemoryManager_Alloc(length + 1, __FILE__, __LINE__, true));
    if (copy)
        memcpy(copy, text, length);
    return copy;
}

// Global new and delete. new never returns null: a size of 0 asks for one
// byte, and a failure after the failure callback throws.
namespace {

void* NewBlock(size_t size)
{
    void* p = MemoryManager_Alloc(size ? size : 1, __FILE__, __LINE__, true);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void* NewAlignedBlock(size_t size, std::align_val_t alignment)
{
    void* p = MemoryManager_AllocAligned(size ? size : 1, int(alignment), __FILE__, __LINE__, true);
    if (!p)
        throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(size_t size)
{
    return NewBlock(size);
}
void* operator new[](size_t size)
{
    return NewBlock(size);
}
void* operator new(size_t size, std::align_val_t alignment)
{
    return NewAlignedBlock(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment)
{
    return NewAlignedBlock(size, alignment);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return MemoryManager_Alloc(size ? size : 1, __FILE__, __LINE__, true);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return MemoryManager_Alloc(size ? size : 1, __FILE__, __LINE__, true);
}
void operator delete(void* p) noexcept
{
    MemoryManager_Free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    MemoryManager_Free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    MemoryManager_Free(p);
}
void operator delete[](void* p) noexcept
{
    MemoryManager_Free(p);
}
void operator delete(void* p, size_t) noexcept
{
    MemoryManager_Free(p);
}
void operator delete[](void* p, size_t) noexcept
{
    MemoryManager_Free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    MemoryManager_Free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    MemoryManager_Free(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept
{
    MemoryManager_Free(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept
{
    MemoryManager_Free(p);
}
