#include "Platform/GlobalLock.h"

#include "Platform/Thread.h"

namespace {

Mutex g_pBufferMutex;

}  // namespace

Mutex* GlobalLock_Mutex()
{
    // A function-local static makes it once, also when threads race for it.
    static Mutex* const mutex = Mutex_Create(&g_pBufferMutex, "g_pBufferMutex");
    return mutex;
}

void GlobalLock_Take()
{
    Mutex_Lock(GlobalLock_Mutex());
}

void GlobalLock_Release(const bool* held)
{
    if (held && *held)
        Mutex_Unlock(GlobalLock_Mutex());
}
