#include "Files/Networking/Network_ServerHooks.h"

// No server can be made: no slot holds one and no socket is any server's client.

void Socket_FreeServer(SocketSlot*) { }

void Socket_LeaveServers(vxSocket*) { }
