// What the network binding files share: the socket layer's start and the
// slot an id names.
#pragma once

#include <cstdint>

#include "Files/Networking/Network_Sockets.h"
#include "Files/Networking/Winsock/Winsock.h"

// Starts the socket layer, once, before the first socket, server, connect or name lookup.
inline void NetworkArgs_StartWinsock()
{
    static bool started = false;
    if (started)
        return;
    Winsock_Startup();
    started = true;
}

inline bool NetworkArgs_SlotInUse(int32_t id)
{
    return id >= 0 && id < kSocketSlotCount && g_SocketSlots[id].inUse;
}
