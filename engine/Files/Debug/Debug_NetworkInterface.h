// The remote-debugger link as every layer sees it. It keeps what the layers
// below the debug server read and write (the connection, the pause, the
// clock of the last poll, a restart the debugger asked for, the wait for a
// debugger at start-up) and hands the rest to the debug server through the
// entries Debug_InstallServer sets. Without a server every entry returns at
// once and nothing is sent.
#pragma once

#include <cstdint>

class IBuffer;
class vxSocket;

// What the debug server carries out for the link.
struct DebugServerEntries {
    // The per-frame service: the server, the ping, frame times, the quit.
    void (*poll)();
    // One request of the IDE, answered into its connection's reply buffer.
    void (*processPacket)(vxSocket* client, IBuffer* reply, uint8_t* packet, int32_t length);
    // Lets go of the socket that pinged the IDE before it connected.
    void (*destroyIPSocket)();
    // The game window to the front, unless it is full screen.
    void (*bringToFront)();
    // The loop while the game is paused: 1 when a step was asked for.
    int32_t (*waitWhilePaused)();
    // "Debugger Thread", which serves the IDE while a modal dialog holds the main thread.
    void (*startThread)();
    void (*stopThread)();
    // A breakpoint's condition (the snippet layout without an id): whether the code stops.
    bool (*conditionHolds)(const uint8_t* condition, int32_t length);
};

// The server's entries; null when the server goes.
void Debug_SetServerEntries(const DebugServerEntries* entries);
bool Debug_HasServer();

// The debugger link's clock in microseconds; tests put a fake one here
// (null restores the engine's own).
int64_t Debug_Clock();
void Debug_SetClock(int64_t (*clock)());

void Debug_Poll();
// A request packet (debugger header included) from the IDE's connection;
// reply is the connection's reply buffer.
void ProcessDebugPacket(vxSocket* client, IBuffer* reply, uint8_t* packet, int32_t length);
void DebuggerDestroyIPSocket();

// Logs the change; on the loss the profiler goes off and the frame's pacing
// back on. The interpreter runs its debug loop while connected.
void Debug_SetConnected(bool connected);
bool Debug_IsConnected();
void Debug_ClearBreakpoints();
// Pauses or resumes the game: the profiler, the frame and the step request.
void Debug_SetPaused(bool paused);
bool Debug_IsPaused();
// 1 when the debugger asked for a step, 0 when it resumed or the runner quits.
int32_t Debug_WaitWhilePaused();
// "Debugger Thread" around a modal dialog; not for a dialog the debugger's own
// code opened, whose reply is being built while the server is read.
void Debug_StartThread();
void Debug_StopThread();
// True without a server: every break stops.
bool Debug_BreakpointConditionHolds(const uint8_t* condition, int32_t length);
// Set while the debugger's own code runs (a watch or a condition): the link
// is neither polled nor waited on meanwhile, since a reply is being built.
// Setting it gives that code a fresh budget of instructions.
void Debug_SetEvaluating(bool evaluating);
// Read before every instruction of the debug loop: inline.
extern bool g_DebugEvaluating;
inline bool Debug_IsEvaluating()
{
    return g_DebugEvaluating;
}
// The instructions the debugger's own code may run, so that a snippet or a
// condition that loops cannot hold the game: past them the code stops with
// an error.
constexpr int64_t kDebugEvaluationSteps = 5000000;
// One instruction of the debugger's code: false once the budget is spent,
// and from then on until the next evaluation.
bool Debug_EvaluationStep();
bool Debug_EvaluationSpent();

// Set by the debugger's restart until the runner has carried the restart out.
bool Debug_RestartPending();
void Debug_SetRestartPending(bool pending);
void Debug_OnGameRestart();

// Start-up waits for a debugger to connect when the server was made with the wait flag.
void Debug_SetWaitForDebugger(bool wait);
void Debug_WaitForDebugger();

// The start-up sequence's "Debug Init Remote Interface" step.
void Debug_EmptyHook();

// The running heap's used bytes and the bytes the memory manager's buckets
// and the value pool hold free.
void Debug_GetHeapUsage(uint32_t* used, uint64_t* pooled);
