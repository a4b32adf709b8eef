/*
 * Walks the socket slots in index order with the socket mutex held throughout, polling servers and
 * letting other sockets write before they read. Sockets let go of are tended after the walk, and
 * the full update ends with the reliable layer.
 */
#include "Files/Networking/Network_Update.h"

#include "Files/Networking/Network_ServerHooks.h"
#include "Files/Networking/Network_Sockets.h"
#include "Files/Networking/Reliable/Reliable_Update.h"
#include "Files/Networking/Socket/AcceptShare.h"
#include "Files/Networking/Socket/Socket_Release.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Platform/Support_Various.h"

namespace {

void UpdateSocket(const SocketSlot& slot, int64_t now)
{
    vxSocket* socket = slot.socket;
    socket->UpdateConnection();
    // A server's client gets only its connection update here; its server's poll does the rest.
    if (!slot.serverClient)
        socket->TendOutgoing(now);
    // A socket still connecting or handshaking has been tended above, but is not read and skips
    // GiveBackIdle.
    if (!socket->receiveBuffer || slot.serverClient || socket->connecting || socket->webSocketConnecting ||
        socket->handshaking)
        return;
    if (Socket_IsStreamKind(socket->kind))
        socket->ReadStream(nullptr);
    else if (Socket_IsDatagramKind(socket->kind))
        socket->ReadDatagrams();
    socket->GiveBackIdle(now);
}

}  // namespace

void Network_Update()
{
    SocketMutexGuard guard;
    const int64_t now = Timing_Microseconds();
    {
        // The block ends the pass before the released sockets are tended.
        const AcceptPass pass;
        for (const SocketSlot& slot : g_SocketSlots) {
            if (!slot.inUse)
                continue;
            if (slot.server)
                Server_Poll(slot.server);
            else if (slot.socket)
                UpdateSocket(slot, now);
        }
    }
    Socket_TendReleased();
    Reliable_Update();
}

void Network_PollServers()
{
    SocketMutexGuard guard;
    {
        const AcceptPass pass;
        for (const SocketSlot& slot : g_SocketSlots) {
            if (slot.inUse && slot.server)
                Server_Poll(slot.server);
        }
    }
    Socket_TendReleased();
}
