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

// An IDE whose receive buffers are full shows its reading only once it has
// about emptied them (on loopback some 95 to 130 KiB): it is given the time
// to read them at 1 KiB a second against the 120 s time-out. They hold at
// most about twice the most it was seen to take at once, so it is given one
// time-out for each kReadPerTimeOut of that, from one to kMostTimeOuts: one
// that stops reading goes after one or two time-outs, more only where its
// buffers are large.
constexpr int64_t kReadPerTimeOut = int64_t(120) << 10;
constexpr int64_t kMostTimeOuts = 8;

int64_t AllowedStall(const Outgoing& queue)
{
    const int64_t unread = std::min(2 * queue.widestTake, kMostTimeOuts * kReadPerTimeOut);
    return std::max(g_StallTimeOut, g_StallTimeOut * unread / kReadPerTimeOut);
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
        Outgoing_BeginTaking(&client->outgoing, host::SocketTakingOf(client->handle));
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
            Outgoing_NoteTaking(&client->outgoing, host::SocketTakingOf(client->handle), now);
            if (Outgoing_Stalled(client->outgoing, now, AllowedStall(client->outgoing)))
                LetGo(client, "replies left unread, bytes:", client->OutgoingWaiting());
        }
        if (client->state == kSocketStateClosed)
            server->Disconnect(client);
    }
}
