/*
 * Console, mutex and HTTP services for extension libraries, each a thin layer over an engine call.
 */
#include <cstdarg>
#include <cstdio>

#include "Files/Code/Value/RValue.h"
#include "Files/Extension/RunnerInterface_Adapters.h"
#include "Files/IO/Http/LoadSave_Http.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"

void RunnerInterface_OutputPrint(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list measure;
    // Measuring uses up an argument list, so it works on a copy and leaves args for the second
    // pass.
    va_copy(measure, args);
    const int length = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // The text could not be formatted: nothing is printed, but args must still be ended.
    if (length < 0) {
        va_end(args);
        return;
    }
    auto* text = static_cast<char*>(Code_Alloc(uint64_t(length) + 1));
    vsnprintf(text, size_t(length) + 1, format, args);
    va_end(args);
    // The finished text may contain percent signs, so it is passed as an argument and not as a
    // format.
    g_pOutputConsole->Output("%s", text);
    Mem_Free(text);
}

Mutex* RunnerInterface_MutexCreate(const char* name)
{
    auto* mutex = static_cast<Mutex*>(LX_ALLOC(sizeof(Mutex), true));
    return mutex ? Mutex_Create(mutex, name) : nullptr;
}

void RunnerInterface_MutexDestroy(Mutex* mutex)
{
    if (!mutex)
        return;
    // The mutex is taken down before its memory goes; the block came from
    // RunnerInterface_MutexCreate.
    Mutex_Destroy(mutex);
    MemoryManager_Free(mutex);
}

void RunnerInterface_HttpRequest(const char* url, const char* method, const char* headers, const void* body,
                                 AsyncResultCallback process, AsyncRecordCallback cleanup, void* userData,
                                 int32_t bodyLength)
{
    LoadSave_HttpRequest(url, method, headers, static_cast<const uint8_t*>(body), process, cleanup, userData,
                         bodyLength, false);
}
