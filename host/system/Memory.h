// The process's memory as the memory manager needs it: advice on pages of
// large blocks, how much of the C heap is in use, and which bytes of the
// engine's own pools the address checker is to treat as freed.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
extern "C" void __asan_poison_memory_region(void const volatile* address, size_t size);
extern "C" void __asan_unpoison_memory_region(void const volatile* address, size_t size);
#endif

namespace host {

// Asks for huge pages under the whole pages of the block, so that a block
// written through soon after it is made costs one page fault per huge page.
// A hint: where the system has no huge pages it changes nothing.
void Memory_AdviseHugePages(void* block, uint64_t size);
// Maps the whole pages of the block now, in one call, rather than one page
// fault at a time as they are first written. A hint, as above.
void Memory_PrefaultPages(void* block, uint64_t size);
// Keeps freed blocks in the C heap for reuse instead of handing their pages
// back: blocks up to `largest` bytes come from the heap, and up to `kept`
// freed bytes stay at its top. Blocks made and freed every frame (packets,
// buffers) then cost no system call and no page fault after the first.
void Memory_KeepFreedBlocks(uint64_t largest, uint64_t kept);
// Bytes the C heap has handed out and not taken back.
int64_t Memory_HeapInUseBytes();

// A pool keeps what it frees for its next allocation, out of the C heap's
// sight: in the sanitizer build it marks a freed object's bytes so that any
// use of them is reported as a use after free, and marks them usable again
// when it hands the object out. Elsewhere both compile to nothing.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryMarksFreed = true;
inline void Memory_MarkFreed(const void* block, size_t size)
{
    __asan_poison_memory_region(block, size);
}
inline void Memory_MarkUsable(const void* block, size_t size)
{
    __asan_unpoison_memory_region(block, size);
}
#else
constexpr bool kMemoryMarksFreed = false;
inline void Memory_MarkFreed(const void*, size_t) { }
inline void Memory_MarkUsable(const void*, size_t) { }
#endif

}  // namespace host
