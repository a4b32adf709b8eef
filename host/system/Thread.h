// Native threads and thread-local slots.
#pragma once

#include <cstdint>

namespace host {

using ThreadEntry = void* (*)(void* argument);

// Starts a thread; false with errorCode set when it cannot be made.
bool ThreadCreate(uint64_t* handle, ThreadEntry entry, void* argument, uint32_t* errorCode);
void ThreadJoin(uint64_t handle);

// Scheduling hint for the calling thread: -1 below normal, 0 normal, 1 time critical.
void ThreadSetPriority(int level);

// Thread-local slots; -1 when none is left.
int TlsAlloc();
void TlsSetValue(int slot, void* value);
void* TlsGetValue(int slot);

}  // namespace host
