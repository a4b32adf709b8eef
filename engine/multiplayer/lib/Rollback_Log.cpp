#include "multiplayer/lib/Rollback_Log.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "host/fs/File.h"
#include "host/system/SystemInfo.h"
#include "multiplayer/lib/Rollback_Clock.h"
#include "multiplayer/lib/Rollback_Env.h"

namespace {

struct LogState {
    bool enabled = false;
    bool toFile = false;
    FILE* file = nullptr;
    bool started = false;
    uint32_t start = 0;
};

// Settled by the first call, whichever thread makes it; later changes of the
// environment have no effect.
LogState& Log_State()
{
    static LogState state = [] {
        LogState settled;
        settled.enabled = Rollback_EnvFlag("rollback_log");
        settled.toFile = settled.enabled && Rollback_EnvFlag("rollback_log_file");
        return settled;
    }();
    return state;
}

// The log file, opened on first use; standard output while it cannot be
// opened, and the open is tried again at the next line.
FILE* Log_Stream(LogState& state)
{
    if (!state.toFile)
        return stdout;
    if (!state.file) {
        char name[128];
        snprintf(name, sizeof(name), "log-%d.log", host::ProcessId());
        state.file = host::File_Open(name, "w");
    }
    return state.file ? state.file : stdout;
}

}  // namespace

bool Rollback_LogEnabled()
{
    return Log_State().enabled;
}

void Rollback_Log(const char* format, ...)
{
    LogState& state = Log_State();
    if (!state.enabled)
        return;
    FILE* stream = Log_Stream(state);
    const uint32_t now = Rollback_Milliseconds();
    if (!state.started) {
        state.started = true;
        state.start = now;
    }
    const int32_t elapsed = Rollback_MillisecondsBetween(state.start, now);
    fprintf(stream, "%d.%03d : ", elapsed / 1000, elapsed % 1000);
    va_list args;
    va_start(args, format);
    vfprintf(stream, format, args);
    va_end(args);
    if (stream == state.file)
        fflush(stream);
}
