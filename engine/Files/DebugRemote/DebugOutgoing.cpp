#include "Files/DebugRemote/DebugOutgoing.h"

#include "Files/Networking/Network_Sockets.h"
#include "Files/Networking/Socket/Outgoing.h"
#include "Files/Networking/Socket/vxServer.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Platform/Console.h"
#include "Platform/Support_Various.h"
#include "host/net/Socket.h"

namespace {

int64_t g_StallTimeOut = kDebugStallTimeOut;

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
        if (client->state != kSocketStateClosed && client->FlushOutgoing() < 0)
            LetGo(client, "send failed, error", host::SocketLastError());
        else if (client->state != kSocketStateClosed && Outgoing_Stalled(client->outgoing, now, g_StallTimeOut))
            LetGo(client, "replies left unread, bytes:", client->OutgoingWaiting());
        if (client->state == kSocketStateClosed)
            server->Disconnect(client);
    }
}
