// Replies to the IDE leave without waiting: what the connection cannot take
// now waits in the client's queue of unsent bytes and goes out at the next
// polls. A client whose send fails, or that takes nothing of its replies for
// the time-out of every connection's queue (Outgoing.h), is let go with a
// console line.
#pragma once

#include <cstdint>

class vxServer;
class vxSocket;

// Sends the bytes, keeping what the connection does not take now; false
// when the client is let go (or was already).
bool DebugOutgoing_Send(vxSocket* client, const uint8_t* bytes, int32_t length);
// Sends what waits for each client of the server, and disconnects the
// clients let go.
void DebugOutgoing_Flush(vxServer* server);
