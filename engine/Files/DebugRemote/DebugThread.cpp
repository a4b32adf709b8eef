// "Debugger Thread": it serves the IDE while a modal dialog holds the main
// thread, which then polls nothing itself.
#include "Files/Debug/Profiler.h"
#include "Files/DebugRemote/DebugLink.h"
#include "Platform/ErrorPrint.h"
#include "Platform/Thread.h"

namespace {

constexpr int kPollMilliseconds = 16;
constexpr int kNormalPriority = 1;

struct DebugThreadRecord {
    // Guarded by termMutex, "TermMutex".
    uint8_t quit = 0;
    Mutex termMutex = {};
    Thread thread = {};
};

DebugThreadRecord* g_Thread = nullptr;

bool QuitAsked(DebugThreadRecord* record)
{
    MutexGuard guard(&record->termMutex);
    return record->quit != 0;
}

int Serve(Thread* thread)
{
    auto* record = static_cast<DebugThreadRecord*>(thread->userData);
    for (;;) {
        DebugServer_PollServer();
        if (QuitAsked(record))
            return 0;
        Thread_Sleep(kPollMilliseconds);
    }
}

void FreeRecord()
{
    Mutex_Destroy(&g_Thread->termMutex);
    delete g_Thread;
    g_Thread = nullptr;
}

}  // namespace

void DebugThread_Start()
{
    g_Profiler.SetPaused(true);
    if (g_Thread)
        return;
    g_Thread = new DebugThreadRecord;
    Mutex_Init(&g_Thread->termMutex, "TermMutex");
    if (Thread_Start(&g_Thread->thread, Serve, g_Thread, "Debugger Thread", kNormalPriority))
        return;
    // The frame goes on polling the debugger; only a modal dialog holds it up.
    Console_Printf("Unable to start the Debugger Thread\n");
    FreeRecord();
}

void DebugThread_Stop()
{
    g_Profiler.SetPaused(false);
    if (!g_Thread)
        return;
    {
        MutexGuard guard(&g_Thread->termMutex);
        g_Thread->quit = 1;
    }
    Thread_Join(&g_Thread->thread);
    FreeRecord();
}
