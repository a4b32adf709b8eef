// The objects a sequence's instance tracks make instances of.
#pragma once

#include <cstdint>

class CSequence;

// The distinct object indexes of the instance keys of the sequence and of the
// sequences it nests, in the order they are met; a new array the caller
// frees (MemoryManager_Free), or null with a count of 0.
int32_t* Sequence_CollectInstanceObjects(CSequence* sequence, int32_t* count);
