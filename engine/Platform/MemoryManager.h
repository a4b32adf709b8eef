// The program's one allocator: fixed-size buckets for small blocks, the C heap
// behind a tagged header for the rest. Global new and delete route here.
#pragma once

#include <cstddef>
#include <cstdint>

void* MemoryManager_Alloc(uint64_t size, const char* file, int line, bool clear);
void* MemoryManager_AllocRaw(uint64_t size, const char* file, int line, bool clear);
void* MemoryManager_BucketAlloc(uint64_t size, bool clear);
void* MemoryManager_AllocAligned(uint64_t size, int alignment, const char* file, int line, bool clear);
void MemoryManager_Free(void* p);
void* MemoryManager_ReAlloc(void* p, uint64_t size, const char* file, int line);
// The same for a caller that writes the bytes past the old size itself:
// they are left as they come, neither zeroed nor copied.
void* MemoryManager_ReAllocUncleared(void* p, uint64_t size, const char* file, int line);
void* MemoryManager_ReAllocInPlace(void** p, uint64_t size, const char* file, int line);
bool MemoryManager_IsOwnBlock(const void* p);
// The bytes a block of size takes: its bucket class's cell where the buckets
// serve it, else the size. A block reallocated within them may keep its cell.
uint64_t MemoryManager_BlockBytes(uint64_t size);

class CBucketBase;
CBucketBase* MemoryManager_FindBucket(const void* p);
// False when the page table cannot grow.
bool MemoryManager_RegisterPage(void* first, void* last);

void MemoryManager_Init();
// False until MemoryManager_Init, and always in the sanitizer build.
bool MemoryManager_BucketsEnabled();

using MemoryManager_UsageCallback = void (*)(void* user, const char* name, int64_t value);
int64_t MemoryManager_DumpUsage(MemoryManager_UsageCallback callback, void* user, bool quiet);
int64_t MemoryManager_GetBucketFreeBytes();
// The free bytes of the script runtime's pools, which the used bytes leave
// out: the value-cell bucket's free cells until the runtime counts the cells
// and struct blocks it keeps too.
using MemoryManager_PoolFreeBytes = int64_t (*)();
void MemoryManager_SetPoolFreeBytes(MemoryManager_PoolFreeBytes count);

// Called with the failure text and true when an allocation cannot be served.
using MemoryManager_FailureCallback = void (*)(const char* message, bool fatal);
void MemoryManager_SetFailureCallback(MemoryManager_FailureCallback callback);

void MemoryManager_TraceEvent(const char* format, ...);
void MemoryManager_TagBegin(const char* label);
void MemoryManager_TagEnd();

// Allocation hooks for the JSON reader and writer.
void* MemAlloc_Malloc(size_t size);
void* MemAlloc_Calloc(size_t count, size_t size);
void* MemAlloc_Realloc(void* p, size_t size);
void MemAlloc_Free(void* p);
char* MemAlloc_StrDup(const char* text);

// Every allocation names its source position.
#define LX_ALLOC(size, clear) MemoryManager_Alloc((size), __FILE__, __LINE__, (clear))
#define LX_REALLOC(p, size) MemoryManager_ReAlloc((p), (size), __FILE__, __LINE__)
#define LX_REALLOC_UNCLEARED(p, size) MemoryManager_ReAllocUncleared((p), (size), __FILE__, __LINE__)
#define LX_ALLOC_ALIGNED(size, align, clear) MemoryManager_AllocAligned((size), (align), __FILE__, __LINE__, (clear))

// Typed helpers for the common cases.
template <typename T>
inline T* MemoryManager_AllocArray(uint64_t count, const char* file, int line)
{
    return static_cast<T*>(MemoryManager_Alloc(count * sizeof(T), file, line, true));
}

template <typename T>
inline T* MemoryManager_GrowArray(T* p, uint64_t count, const char* file, int line)
{
    return static_cast<T*>(MemoryManager_ReAlloc(p, count * sizeof(T), file, line));
}
