#include "Files/DebugRemote/DebugOutgoing.h"

#include "Files/Networking/Network_Sockets.h"
#include "Files/Networking/Socket/vxServer.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Platform/Console.h"
#include "host/net/Socket.h"

namespace {

// The bytes the connection took now (0 when it takes none), or -1 when the send failed.
int32_t SendNow(vxSocket* client, const uint8_t* bytes, int32_t length)
{
    const int32_t sent = client->Write(bytes, length);
    if (sent >= 0)
        return sent;
    return host::SocketLastError() == host::kSocketErrorWouldBlock ? 0 : -1;
}

int32_t Waiting(const vxSocket* client)
{
    return client->unsent.used - client->unsentStart;
}

// The sent bytes leave the front of the queue; the rest moves down once
// more than half the queue has gone, so that moving stays linear.
void Consume(vxSocket* client, int32_t sent)
{
    client->unsentStart += sent;
    ByteStore& unsent = client->unsent;
    if (client->unsentStart == unsent.used) {
        unsent.Clear();
        client->unsentStart = 0;
    } else if (client->unsentStart > unsent.used / 2) {
        unsent.Assign(unsent.data + client->unsentStart, Waiting(client));
        client->unsentStart = 0;
    }
}

// The server disconnects a closed client at its next poll; its packets are
// no longer taken meanwhile.
void LetGo(vxSocket* client, const char* why, int32_t value)
{
    g_pDebugConsole->Output("Debugger client %s dropped: %s %d\n", client->ip, why, value);
    client->unsent.Free();
    client->unsentStart = 0;
    client->state = kSocketStateClosed;
}

}  // namespace

bool DebugOutgoing_Send(vxSocket* client, const uint8_t* bytes, int32_t length)
{
    if (client->state == kSocketStateClosed)
        return false;
    if (Waiting(client) > kDebugUnsentBound) {
        LetGo(client, "replies left unread, bytes:", Waiting(client));
        return false;
    }
    int32_t sent = 0;
    if (Waiting(client) == 0) {
        sent = SendNow(client, bytes, length);
        if (sent < 0) {
            LetGo(client, "send failed, error", host::SocketLastError());
            return false;
        }
    }
    if (sent < length && !client->unsent.Append(bytes + sent, length - sent)) {
        LetGo(client, "replies left unread, bytes:", Waiting(client));
        return false;
    }
    return true;
}

void DebugOutgoing_Flush(vxServer* server)
{
    SocketMutexGuard lock;
    if (!server->clients)
        return;
    for (vxSocket* client : server->clients->sockets) {
        if (!client || !client->debugger || client == server->listening)
            continue;
        if (client->state != kSocketStateClosed && Waiting(client) > 0) {
            const int32_t sent = SendNow(client, client->unsent.data + client->unsentStart, Waiting(client));
            if (sent < 0)
                LetGo(client, "send failed, error", host::SocketLastError());
            else
                Consume(client, sent);
        }
        if (client->state == kSocketStateClosed)
            server->Disconnect(client);
    }
}
