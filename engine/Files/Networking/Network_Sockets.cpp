#include "Files/Networking/Network_Sockets.h"

#include "Files/Networking/Network_ServerHooks.h"
#include "Files/Networking/Socket/Socket_Release.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Platform/Console.h"
#include "Platform/Thread.h"

SocketSlot g_SocketSlots[kSocketSlotCount];

namespace {

Mutex* SocketMutex()
{
    static Mutex* mutex = [] {
        static Mutex made;
        Mutex_Init(&made, "SocketMutex");
        return &made;
    }();
    return mutex;
}

}  // namespace

void SocketMutex_Lock()
{
    Mutex_Lock(SocketMutex());
}

void SocketMutex_Unlock()
{
    Mutex_Unlock(SocketMutex());
}

int32_t Socket_AllocSlot()
{
    SocketMutexGuard guard;
    for (int32_t id = 0; id < kSocketSlotCount; ++id) {
        SocketSlot& slot = g_SocketSlots[id];
        if (!slot.inUse) {
            slot = SocketSlot{};
            slot.inUse = true;
            return id;
        }
    }
    return -1;
}

vxSocket* Socket_Get(int32_t id)
{
    if (id < 0 || id >= kSocketSlotCount)
        return nullptr;
    const SocketSlot& slot = g_SocketSlots[id];
    if (!slot.inUse)
        return nullptr;
    if (slot.server)
        return Server_ListeningSocket(slot.server);
    return slot.socket;
}

void FreeSocket(int32_t id)
{
    if (id < 0 || id >= kSocketSlotCount) {
        g_pDebugConsole->Output("FreeSocket: Specified socket %d invalid\n", id);
        return;
    }
    SocketMutexGuard guard;
    SocketSlot& slot = g_SocketSlots[id];
    if (!slot.inUse)
        return;
    slot.inUse = false;
    slot.serverClient = false;
    if (slot.server) {
        Socket_FreeServer(&slot);
    } else if (vxSocket* socket = slot.socket) {
        Socket_LeaveServers(socket);
        socket->state = kSocketStateClosed;
        Socket_Release(socket);
    }
    slot.socket = nullptr;
    slot.server = nullptr;
}

int32_t FreeSocketByPointer(vxSocket* socket)
{
    SocketMutexGuard guard;
    for (int32_t id = 0; id < kSocketSlotCount; ++id) {
        const SocketSlot& slot = g_SocketSlots[id];
        if (slot.inUse && slot.socket == socket) {
            FreeSocket(id);
            return id;
        }
    }
    return -1;
}
