// The process's memory as the memory manager needs it: advice on pages of
// large blocks and how much of the C heap is in use.
#pragma once

#include <cstdint>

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

}  // namespace host
