// Replies to the IDE leave without waiting: what the connection cannot take
// now waits in the client's queue of unsent bytes and goes out at the next
// polls. A client that lets its replies pile up past the bound, or whose
// send fails, is let go with a console line.
#pragma once

#include <cstdint>

class vxServer;
class vxSocket;

// Unsent bytes past which a client that is sent another reply is let go.
constexpr int32_t kDebugUnsentBound = 64 << 20;

// Sends the bytes, keeping what the connection does not take now; false
// when the client is let go (or was already).
bool DebugOutgoing_Send(vxSocket* client, const uint8_t* bytes, int32_t length);
// Sends what waits for each client of the server, and disconnects the
// clients let go.
void DebugOutgoing_Flush(vxServer* server);
