// Replies to the IDE leave without waiting: what the connection cannot take
// now waits in the client's queue of unsent bytes and goes out at the next
// polls. A client whose send fails, or that takes nothing of its replies for
// the debugger's own time-out, is let go with a console line: what the IDE
// acknowledges counts as taken, and it is given the time to read what its
// buffers may hold (DebugOutgoing.cpp).
#pragma once

#include <cstdint>

class vxServer;
class vxSocket;

// Microseconds a client may take nothing of its waiting replies, at the
// least: far longer than other connections may (Outgoing.h). What waits
// meanwhile stays small: the IDE's next requests wait while its replies do
// (DebugBacklog.h).
constexpr int64_t kDebugStallTimeOut = 120'000'000;
// The time-out in force: kDebugStallTimeOut, set otherwise by tests.
void DebugOutgoing_SetStallTimeOut(int64_t microseconds);

// Sends the bytes, keeping what the connection does not take now; false
// when the client is let go (or was already).
bool DebugOutgoing_Send(vxSocket* client, const uint8_t* bytes, int32_t length);
// Sends what waits for each client of the server, and disconnects the
// clients let go.
void DebugOutgoing_Flush(vxServer* server);
