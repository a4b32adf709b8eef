/*
 * Checks the request first, then claims a slot and starts the server in it, undoing the claim if
 * the start fails.
 */
#include "Files/Networking/Network_CreateServer.h"

#include "Files/Networking/Network_Sockets.h"
#include "Files/Networking/Socket/vxServer.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Platform/ErrorPrint.h"

int32_t Network_CreateServer(int32_t kind, int32_t port, int32_t maxClients, bool raw)
{
    if (maxClients > kServerMaxClients) {
        Error_Print("Maximum number of clients for server must be less than %d on this platform", kServerMaxClients);
        return -1;
    }
    if (maxClients < 1) {
        Error_Print("Maximum number of clients for server cannot be less than 1");
        return -1;
    }
    if (kind == eSocketType_Bluetooth) {
        Error_Print("Error: Bluetooth not yet implemented");
        return -1;
    }
    if (kind == eSocketType_wss) {
        Error_Print("Error: WSS not yet implemented");
        return -1;
    }
    // Held until the slot is filled, so that no other thread holding the mutex finds it claimed
    // but without its server.
    SocketMutexGuard lock;
    const int32_t slot = Socket_AllocSlot();
    if (slot < 0) {
        Error_Print("Cannot allocate anymore sockets");
        return -1;
    }
    auto* server = new vxServer(raw);
    if (server->Init(kind, port, maxClients, false) != 0) {
        // The slot does not know the server yet, so FreeSocket only gives the slot back and the
        // server has to be deleted here.
        delete server;
        FreeSocket(slot);
        return -1;
    }
    g_SocketSlots[slot].server = server;
    server->SetId(slot);
    return slot;
}
