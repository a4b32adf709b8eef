/*
 * Wraps pthread calls so that callers hold threads and thread-local keys as plain integers; a
 * handle from ThreadCreate is good for one ThreadJoin.
 */
#include "host/system/Thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace host {

bool ThreadCreate(uint64_t* handle, ThreadEntry entry, void* argument, uint32_t* errorCode)
{
    pthread_t thread;
    const int error = pthread_create(&thread, nullptr, entry, argument);
    if (error != 0) {
        *errorCode = uint32_t(error);
        return false;
    }
    *handle = uint64_t(thread);
    return true;
}

void ThreadJoin(uint64_t handle)
{
    // Blocks until the thread ends; its return value is dropped.
    pthread_join(pthread_t(handle), nullptr);
}

void ThreadSetPriority(int level)
{
    // A per-thread nice value; raising it needs privileges, and when that is
    // refused the thread keeps the default.
    if (level == 0)
        return;
    // A lower nice value means more processor time: from 0, level -1 gives 1 and level 1 gives
    // -10.
    const int nice = getpriority(PRIO_PROCESS, gettid()) + (level < 0 ? 1 : -10);
    setpriority(PRIO_PROCESS, gettid(), nice);
}

int TlsAlloc()
{
    // There is no destructor, so a value still set when its thread ends is not freed.
    pthread_key_t key;
    if (pthread_key_create(&key, nullptr) != 0)
        return -1;
    return int(key);
}

void TlsSetValue(int slot, void* value)
{
    pthread_setspecific(pthread_key_t(slot), value);
}

void* TlsGetValue(int slot)
{
    return pthread_getspecific(pthread_key_t(slot));
}

}  // namespace host
