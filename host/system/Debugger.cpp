/*
 * Finds a tracer through the kernel's status text for this process, and stops in it by raising
 * SIGTRAP.
 */
#include "host/system/Debugger.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host {

bool Debugger_IsAttached()
{
    FILE* status = fopen("/proc/self/status", "r");
    if (!status)
        return false;
    char line[256];
    long tracer = 0;
    while (fgets(line, sizeof(line), status)) {
        // The number after the ten-character label is the tracer's process id; 0 means nobody
        // traces the process.
        if (strncmp(line, "TracerPid:", 10) == 0) {
            tracer = strtol(line + 10, nullptr, 10);
            break;
        }
    }
    fclose(status);
    return tracer != 0;
}

void Debugger_Break()
{
    raise(SIGTRAP);
}

}  // namespace host
