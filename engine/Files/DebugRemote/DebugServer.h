// The debug server: a TCP server with the debugger flag that the IDE
// connects to, listening on the loopback address only, with its keep-alive
// ping, the per-frame service and what it gathers between requests.
#pragma once

#include <cstdint>

// False, with a console line, when a server exists already, when sockets
// bind to an address that is not a loopback one, or when the port cannot
// be served. A ping port above 0 gets "LXS:Ping" on 127.0.0.1 every half
// second until the IDE connects; with wait, start-up waits for the IDE.
bool Debug_InstallServer(int32_t port, int32_t pingPort, bool wait);
// Drops the IDE's connection as a loss would, then destroys the server.
void Debug_RemoveServer();

constexpr int32_t kDebugFrameTimeCount = 128;

// The frame times since the status reply: each one in debug mode, else their sum and count.
struct DebugFrameTimes {
    float times[kDebugFrameTimeCount];
    int32_t count;
    int64_t sum;
    int32_t sumCount;
};
const DebugFrameTimes& Debug_FrameTimes();
// The status reply sent them: the array, or the sum and count, start again.
void Debug_ClearFrameTimes();
// The runner's debug mode, in which frame times and messages go out one by one.
bool Debug_InDebugMode();

// The topmost instance under the mouse when it was last pressed while paused; -1 for none.
int32_t Debug_HoverInstance();
