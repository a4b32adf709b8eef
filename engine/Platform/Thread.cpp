/*
 * Wraps the host's recursive lock, threads and thread-local slots in the engine's own records.
 * Thread_Start fills the Thread and hands a heap record to ThreadStart, which sets the priority,
 * clears the engine's slot and runs the function. The Thread must outlive that function, because
 * running is cleared in it afterwards.
 */
#include "Platform/Thread.h"

#include <cstdlib>
#include <new>

#include "host/system/Clock.h"
#include "host/system/RecursiveLock.h"
#include "host/system/Thread.h"

int g_ThreadTlsIndex = -1;

Mutex* Mutex_Create(Mutex* mutex, const char* name)
{
    Mutex_Init(mutex, name);
    return mutex;
}

void Mutex_Init(Mutex* mutex, const char*)
{
    // From the C heap: the allocator's own locks are engine mutexes too.
    void* block = malloc(sizeof(host::RecursiveLock));
    if (!block)
        abort();
    mutex->lock = new (block) host::RecursiveLock();
}

void Mutex_Destroy(Mutex* mutex)
{
    if (!mutex->lock)
        return;
    // Placement new built the lock in a malloc'd block, so it needs an explicit destructor call
    // and free, not delete.
    mutex->lock->~RecursiveLock();
    free(mutex->lock);
    mutex->lock = nullptr;
}

bool Mutex_Lock(Mutex* mutex)
{
    mutex->lock->Lock();
    return true;
}

void Mutex_Unlock(Mutex* mutex)
{
    mutex->lock->Unlock();
}

namespace {

// Allocated on the heap because Thread_Start may return before the new thread reads it.
// ThreadStart deletes it once running; Thread_Start does so only if creation fails.
struct StartRecord {
    Thread* thread;
    int priorityLevel;
};

void* ThreadStart(void* argument)
{
    auto* record = static_cast<StartRecord*>(argument);
    Thread* thread = record->thread;
    host::ThreadSetPriority(record->priorityLevel);
    delete record;
    if (g_ThreadTlsIndex >= 0)
        host::TlsSetValue(g_ThreadTlsIndex, nullptr);
    const int result = thread->function(thread);
    thread->running = false;
    return reinterpret_cast<void*>(intptr_t(result));
}

}  // namespace

bool Thread_Start(Thread* thread, ThreadFunction function, void* userData, const char*, int priority)
{
    thread->function = function;
    thread->userData = userData;
    // Set before creation: set afterwards, it could overwrite the false stored by a thread that
    // had already finished.
    thread->running = true;
    const int level = priority == 0 ? -1 : priority == 2 ? 1 : 0;
    auto* record = new StartRecord{thread, level};
    if (host::ThreadCreate(&thread->handle, ThreadStart, record, &thread->lastError))
        return true;
    delete record;
    thread->running = false;
    return false;
}

void Thread_Join(Thread* thread)
{
    host::ThreadJoin(thread->handle);
}

int Thread_TlsAlloc()
{
    return host::TlsAlloc();
}

void Thread_TlsSetValue(int index, void* value)
{
    host::TlsSetValue(index, value);
}

void Thread_Sleep(int milliseconds)
{
    // Widened before multiplying, since 3000000 ms is already 3000000000 microseconds, past the
    // int range.
    host::SleepMicroseconds(int64_t(milliseconds) * 1000);
}
