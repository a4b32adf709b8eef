// The process's memory as the memory manager needs it: advice on pages of
// large blocks and how much of the C heap is in use.
#pragma once

#include <cstdint>

namespace host {

// Asks for huge pages under the whole pages of the block, so that a block
// written through soon after it is made costs one page fault per huge page.
// A hint: where the system has no huge pages it changes nothing.
void Memory_AdviseHugePages(void* block, uint64_t size);
// Bytes the C heap has handed out and not taken back.
int64_t Memory_HeapInUseBytes();

}  // namespace host
