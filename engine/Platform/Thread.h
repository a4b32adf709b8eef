// The engine's mutexes and threads. Mutexes are recursive: a thread may lock
// one it already holds.
#pragma once

#include <atomic>
#include <cstdint>

namespace host {
class RecursiveLock;
}

struct Mutex {
    host::RecursiveLock* lock;
};

Mutex* Mutex_Create(Mutex* mutex, const char* name);
void Mutex_Init(Mutex* mutex, const char* name);
void Mutex_Destroy(Mutex* mutex);
bool Mutex_Lock(Mutex* mutex);
void Mutex_Unlock(Mutex* mutex);

// Holds a mutex for the lifetime of a scope.
class MutexGuard {
public:
    explicit MutexGuard(Mutex* mutex) : m_mutex(mutex) { Mutex_Lock(m_mutex); }
    ~MutexGuard() { Mutex_Unlock(m_mutex); }
    MutexGuard(const MutexGuard&) = delete;
    MutexGuard& operator=(const MutexGuard&) = delete;

private:
    Mutex* m_mutex;
};

struct Thread;
using ThreadFunction = int (*)(Thread* thread);

struct Thread {
    uint64_t handle;
    uint32_t lastError;
    uint8_t reserved;
    std::atomic<bool> running;
    void* userData;
    ThreadFunction function;
};

// Priority 0 below normal, 1 normal, 2 time critical; others keep the default.
bool Thread_Start(Thread* thread, ThreadFunction function, void* userData, const char* name, int priority);
void Thread_Join(Thread* thread);

int Thread_TlsAlloc();
void Thread_TlsSetValue(int index, void* value);
void Thread_Sleep(int milliseconds);

// The slot made at start-up; every engine thread starts with it null.
extern int g_ThreadTlsIndex;
