// The runner's global lock: the buffer subsystem's mutex, held by the frame
// for its whole body so that extension threads reach buffer contents only
// between frames.
#pragma once

struct Mutex;

// The mutex "g_pBufferMutex", made on first use.
Mutex* GlobalLock_Mutex();
void GlobalLock_Take();
// The scope-exit half of a guard: leaves the lock when *held is true.
void GlobalLock_Release(const bool* held);
