/*
 * Holds one process-wide mutex, built on first use even when threads race.
 */
#include "host/sdl/SdlLock.h"

namespace host {

std::mutex& Sdl_Lock()
{
    static std::mutex lock;
    return lock;
}

}  // namespace host
