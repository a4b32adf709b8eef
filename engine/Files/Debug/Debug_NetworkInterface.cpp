#include "Files/Debug/Debug_NetworkInterface.h"

#include "Files/Code/GC/GC.h"
#include "Files/Code/VM/VM.h"
#include "Files/Code/VM/VM_Breakpoint.h"
#include "Files/Debug/Profiler.h"
#include "Lumbrix/FrameState.h"
#include "Platform/Console.h"
#include "Platform/Support_Various.h"
#include "host/system/Clock.h"

bool g_DebugEvaluating = false;

namespace {

const DebugServerEntries* g_Server = nullptr;
int64_t (*g_Clock)() = Timing_Microseconds;
bool g_Connected = false;
bool g_RestartPending = false;
bool g_WaitForDebugger = false;
int64_t g_EvaluationStepsLeft = 0;

constexpr int64_t kConnectWaitMicroseconds = 1000;

}  // namespace

void Debug_SetServerEntries(const DebugServerEntries* entries)
{
    g_Server = entries;
}

bool Debug_HasServer()
{
    return g_Server != nullptr;
}

int64_t Debug_Clock()
{
    return g_Clock();
}

void Debug_SetClock(int64_t (*clock)())
{
    g_Clock = clock ? clock : Timing_Microseconds;
}

// The interpreter keeps no step history to shift and no watch slots to
// re-arm around a poll: a step is decided from the one request taken when
// it was asked for (source, line and depth), and every watch runs on an
// interpreter state of its own.
void Debug_Poll()
{
    if (g_Server && !g_DebugEvaluating)
        g_Server->poll();
}

void ProcessDebugPacket(vxSocket* client, IBuffer* reply, uint8_t* packet, int32_t length)
{
    if (g_Server)
        g_Server->processPacket(client, reply, packet, length);
}

void DebuggerDestroyIPSocket()
{
    if (g_Server)
        g_Server->destroyIPSocket();
}

void Debug_SetConnected(bool connected)
{
    if (!g_Server)
        return;
    g_Connected = connected;
    g_VMDebugLoop = connected;
    g_pDebugConsole->Output(connected ? "Debugger connected\n" : "Debugger disconnected\n");
    // The IDE's look-ups of objects by address go through the index while it
    // is connected: its one walk of the table comes here, not in a request.
    if (connected) {
        GC_IndexAddresses();
        return;
    }
    g_Profiler.SetEnabled(false);
    g_Frame.timingSwitch = 1;
    GC_ForgetAddresses();
}

bool Debug_IsConnected()
{
    return g_Connected;
}

// The code gets its own words back first: a word left patched would break
// where nobody holds the table any more.
void Debug_ClearBreakpoints()
{
    if (!g_Server)
        return;
    VMBreakpoint_RestoreAll();
    VMBreakpoint_ClearAll();
}

void Debug_SetPaused(bool paused)
{
    if (!g_Server)
        return;
    g_Profiler.SetPaused(paused);
    g_Frame.paused = paused ? 1 : 0;
    VMStep_Clear();
    if (!paused)
        g_Server->bringToFront();
}

bool Debug_IsPaused()
{
    return g_Frame.paused != 0;
}

int32_t Debug_WaitWhilePaused()
{
    return g_Server && !g_DebugEvaluating ? g_Server->waitWhilePaused() : 0;
}

bool Debug_BreakpointConditionHolds(const uint8_t* condition, int32_t length)
{
    return !g_Server || g_Server->conditionHolds(condition, length);
}

void Debug_SetEvaluating(bool evaluating)
{
    g_DebugEvaluating = evaluating;
    if (evaluating)
        g_EvaluationStepsLeft = kDebugEvaluationSteps;
}

bool Debug_EvaluationStep()
{
    if (g_EvaluationStepsLeft < 0)
        return false;
    return --g_EvaluationStepsLeft >= 0;
}

bool Debug_EvaluationSpent()
{
    return g_EvaluationStepsLeft < 0;
}

void Debug_StartThread()
{
    if (g_Server && !g_DebugEvaluating)
        g_Server->startThread();
}

void Debug_StopThread()
{
    if (g_Server && !g_DebugEvaluating)
        g_Server->stopThread();
}

bool Debug_RestartPending()
{
    return g_RestartPending;
}

void Debug_SetRestartPending(bool pending)
{
    g_RestartPending = pending;
}

// A step asked for in the game that ended would stop the new one at its
// first line.
void Debug_OnGameRestart()
{
    if (!g_Server || !g_RestartPending)
        return;
    g_RestartPending = false;
    VMStep_Clear();
    g_VMBreakRequest = 0;
}

void Debug_SetWaitForDebugger(bool wait)
{
    g_WaitForDebugger = wait;
}

void Debug_WaitForDebugger()
{
    if (!g_WaitForDebugger || !g_Server)
        return;
    g_pOutputConsole->Output("Waiting for debugger to connect...\n");
    while (g_Server && !g_Connected) {
        Debug_Poll();
        host::SleepMicroseconds(kConnectWaitMicroseconds);
    }
    g_WaitForDebugger = false;
}

void Debug_EmptyHook() { }
