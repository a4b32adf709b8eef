/*
 * Wraps Linux's membarrier call. The kernel refuses the private expedited barrier to a process
 * that has not registered for it, so ProcessMemoryBarrierAvailable must have returned true before
 * ProcessMemoryBarrier is used.
 */
#include "host/system/BiasedLock.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace host {

namespace {

bool RegisterMembarrier()
{
    const long commands = syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
    if (commands < 0 || !(commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED))
        return false;
    return syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
}

}  // namespace

bool ProcessMemoryBarrierAvailable()
{
    static const bool available = RegisterMembarrier();
    return available;
}

void ProcessMemoryBarrier()
{
    syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
}

}  // namespace host
