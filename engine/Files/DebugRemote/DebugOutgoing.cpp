#include "Files/DebugRemote/DebugOutgoing.h"

#include <algorithm>

#include "Files/Networking/Network_Sockets.h"
#include "Files/Networking/Socket/Outgoing.h"
#include "Files/Networking/Socket/vxServer.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Platform/Console.h"
#include "Platform/Support_Various.h"
#include "host/net/Socket.h"

namespace {

int64_t g_StallTimeOut = kDebugStallTimeOut;

// Bytes an IDE acknowledged lately that may still wait unread in its own
// buffers: for each so many it is given one more time-out, up to the most.
// TCP passes a slow reader's reading on only once its receive buffer has
// about emptied (some 100 to 160 KiB on loopback), and later still as the
// probes of a closed window back off: so an IDE that reads 1 KiB a second
// stays against the 120 s time-out, and one that reads nothing goes after
// at most a few of them.
constexpr int64_t kUnreadPerTimeOut = int64_t(60) << 10;
constexpr int64_t kMostTimeOuts = 8;

int64_t AllowedStall(const Outgoing& queue)
{
    return g_StallTimeOut * std::min(1 + queue.acknowledgedLately / kUnreadPerTimeOut, kMostTimeOuts);
}

// The server disconnects a closed client at its next poll; its packets are
// no longer taken meanwhile.
void LetGo(vxSocket* client, const char* why, int64_t value)
{
    g_pDebugConsole->Output("Debugger client %s dropped: %s %lld\n", client->ip, why, static_cast<long long>(value));
    client->DropOutgoing();
    client->state = kSocketStateClosed;
}

}  // namespace

void DebugOutgoing_SetStallTimeOut(int64_t microseconds)
{
    g_StallTimeOut = microseconds;
}

bool DebugOutgoing_Send(vxSocket* client, const uint8_t* bytes, int32_t length)
{
    if (client->state == kSocketStateClosed)
        return false;
    // What the IDE acknowledges while this waits is counted from here.
    if (client->OutgoingWaiting() == 0)
        Outgoing_BeginAcknowledged(&client->outgoing, host::SocketBytesAcknowledged(client->handle));
    const host::SocketPiece piece{bytes, size_t(length)};
    if (client->QueueSend(&piece, 1) < 0) {
        LetGo(client, "send failed, error", host::SocketLastError());
        return false;
    }
    return true;
}

void DebugOutgoing_Flush(vxServer* server)
{
    SocketMutexGuard lock;
    if (!server->clients)
        return;
    const int64_t now = Timing_Microseconds();
    for (vxSocket* client : server->clients->sockets) {
        if (!client || !client->debugger || client == server->listening)
            continue;
        if (client->state != kSocketStateClosed && client->FlushOutgoing() < 0) {
            LetGo(client, "send failed, error", host::SocketLastError());
        } else if (client->state != kSocketStateClosed && client->OutgoingWaiting() > 0) {
            Outgoing_NoteAcknowledged(&client->outgoing, host::SocketBytesAcknowledged(client->handle), now,
                                      g_StallTimeOut);
            if (Outgoing_Stalled(client->outgoing, now, AllowedStall(client->outgoing)))
                LetGo(client, "replies left unread, bytes:", client->OutgoingWaiting());
        }
        if (client->state == kSocketStateClosed)
            server->Disconnect(client);
    }
}
