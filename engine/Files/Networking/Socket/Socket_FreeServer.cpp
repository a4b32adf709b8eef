/*
 * Takes client sockets out of servers: either all clients of one server as it is freed, or one
 * socket from every server in the table.
 */
#include "Files/Networking/Network_ServerHooks.h"
#include "Files/Networking/Network_Sockets.h"
#include "Files/Networking/Reliable/Reliable.h"
#include "Files/Networking/Socket/Socket_Release.h"
#include "Files/Networking/Socket/vxServer.h"
#include "Files/Networking/Socket/vxSocket.h"

void Socket_FreeServer(SocketSlot* slot)
{
    vxServer* server = slot->server;
    for (SocketSlot& client : g_SocketSlots) {
        // RemoveClient stands last because it changes the server: only a socket it really held is
        // released.
        if (!client.inUse || !client.serverClient || !client.socket || !server->RemoveClient(client.socket))
            continue;
        Reliable_ForgetSocket(int32_t(&client - g_SocketSlots));
        client.socket->state = kSocketStateClosed;
        // The socket may be deleted in here, so its state is set before and its slot is cleared
        // right after.
        Socket_Release(client.socket);
        client = SocketSlot{};
    }
    delete server;
    slot->server = nullptr;
}

void Socket_LeaveServers(vxSocket* socket)
{
    for (const SocketSlot& slot : g_SocketSlots) {
        if (slot.inUse && slot.server)
            slot.server->RemoveClient(socket);
    }
}
