/*
 * Forwards to vxServer, so that callers can work with the forward declarations and need not
 * include the class.
 */
#include "Files/Networking/Network_ServerHooks.h"

#include "Files/Networking/Socket/vxServer.h"

vxSocket* Server_ListeningSocket(vxServer* server)
{
    return server->listening;
}

void Server_Poll(vxServer* server)
{
    server->Poll();
}

void Server_Receive(vxServer* server, vxSocket* client, uint8_t* block, int32_t length, int32_t messageType)
{
    server->Receive(client, block, length, messageType);
}
