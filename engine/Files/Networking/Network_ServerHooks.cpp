#include "Files/Networking/Network_ServerHooks.h"

// No server can be made, so no slot holds one and no socket has an owner.

vxSocket* Server_ListeningSocket(vxServer*)
{
    return nullptr;
}

void Server_Poll(vxServer*) { }

void Server_Receive(vxServer*, vxSocket*, uint8_t*, int32_t, int32_t) { }
