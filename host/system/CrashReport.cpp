/*
 * Creates the crash report file and fills it through raw descriptors, using buffers on the stack.
 * The descriptor from CrashReport_Create goes to the two writers and then to CrashReport_Close;
 * the UUID is read independently of it.
 */
#include "host/system/CrashReport.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/system/SignalSafe.h"

namespace host {

namespace {

constexpr int kCrashBacktraceFrames = 128;

}  // namespace

void CrashReport_MakeFolder(const char* path)
{
    mkdir(path, 0755);
}

int CrashReport_Create(const char* path, int* error)
{
    const int descriptor = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    *error = descriptor < 0 ? errno : 0;
    return descriptor;
}

void CrashReport_Close(int descriptor)
{
    close(descriptor);
}

bool CrashReport_NewUuid(char* text, size_t size)
{
    const int descriptor = open("/proc/sys/kernel/random/uuid", O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    // read adds no terminator, so a byte is kept back for it: size must be at least 1, and 37
    // holds a whole UUID.
    const ssize_t n = read(descriptor, text, size - 1);
    close(descriptor);
    if (n <= 0)
        return false;
    text[n] = '\0';
    text[strcspn(text, "\n")] = '\0';
    return text[0] != '\0';
}

void CrashReport_WriteBacktrace(int descriptor)
{
    void* frames[kCrashBacktraceFrames];
    backtrace_symbols_fd(frames, backtrace(frames, kCrashBacktraceFrames), descriptor);
}

void CrashReport_WriteMemoryMap(int descriptor)
{
    const int in = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return;
    char block[4096];
    // The map's length is not known beforehand, so it is copied block by block until read gives 0
    // or an error, or a write fails.
    for (ssize_t n = read(in, block, sizeof(block)); n > 0; n = read(in, block, sizeof(block))) {
        if (!SignalSafe_Write(descriptor, block, size_t(n)))
            break;
    }
    close(in);
}

}  // namespace host
