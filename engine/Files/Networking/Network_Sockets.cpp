/*
 * Keeps the table of socket slots, whose indexes serve as socket ids, under one mutex. A slot is
 * handed out only when it is not in use and no posted event naming it is still waiting, so an old
 * event is not taken for one of a new socket. Socket_NoteEvent numbers the events, and the
 * callback it returns counts them off as they end.
 */
#include "Files/Networking/Network_Sockets.h"

#include <atomic>

#include "Files/Networking/Network_ServerHooks.h"
#include "Files/Networking/Reliable/Reliable.h"
#include "Files/Networking/Socket/Socket_Release.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Platform/Console.h"
#include "Platform/Thread.h"

SocketSlot g_SocketSlots[kSocketSlotCount];

namespace {

Mutex* SocketMutex()
{
    // A function-local static is initialised once, even if two threads make the first call
    // together.
    static Mutex* mutex = [] {
        static Mutex made;
        Mutex_Init(&made, "SocketMutex");
        return &made;
    }();
    return mutex;
}

// The Networking events posted, those that have ended (run, or dropped at
// the game's end), and the last posted that names each slot: they end in
// the order they were posted, so a slot waits while its last is not among
// those ended.
std::atomic<uint64_t> g_EventsPosted{0};
// Atomic because EventEnded counts without taking the mutex.
std::atomic<uint64_t> g_EventsEnded{0};
// The first event has number 1, so 0 marks a slot that no event has named.
uint64_t g_LastEvent[kSocketSlotCount] = {};

void EventEnded()
{
    ++g_EventsEnded;
}

bool Takeable(int32_t id)
{
    return !g_SocketSlots[id].inUse && !Socket_EventsWaiting(id);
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
    // Callers such as Network_CreateServer already hold this mutex, so it must allow the same
    // thread to lock it again.
    SocketMutexGuard guard;
    for (int32_t id = 0; id < kSocketSlotCount; ++id) {
        if (Takeable(id)) {
            // Resets every field, so nothing of the previous user remains.
            g_SocketSlots[id] = SocketSlot{};
            g_SocketSlots[id].inUse = true;
            return id;
        }
    }
    return -1;
}

int32_t Socket_FreeSlotCount()
{
    SocketMutexGuard guard;
    int32_t count = 0;
    for (int32_t id = 0; id < kSocketSlotCount; ++id)
        count += Takeable(id) ? 1 : 0;
    return count;
}

SocketEventEnded Socket_NoteEvent(int32_t id, int32_t otherId)
{
    SocketMutexGuard guard;
    const uint64_t number = ++g_EventsPosted;
    // An otherId of -1 fails the range test and is passed over.
    for (const int32_t named : {id, otherId}) {
        if (named >= 0 && named < kSocketSlotCount)
            g_LastEvent[named] = number;
    }
    return EventEnded;
}

bool Socket_EventsWaiting(int32_t id)
{
    // If event 7 was the last to name the slot, it waits while 6 have ended and is free once 7
    // have.
    return id >= 0 && id < kSocketSlotCount && g_LastEvent[id] > g_EventsEnded;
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
    // Freeing a slot twice does nothing the second time.
    if (!slot.inUse)
        return;
    // While the socket is there to acknowledge what it took.
    Reliable_ForgetSocket(id);
    // Cleared before the teardown, so from here on Socket_Get gives nullptr for this id.
    slot.inUse = false;
    slot.serverClient = false;
    if (slot.server) {
        Socket_FreeServer(&slot);
    } else if (vxSocket* socket = slot.socket) {
        // The servers drop their pointers to the socket before it is released.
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
        // Freed slots are passed over.
        if (slot.inUse && slot.socket == socket) {
            FreeSocket(id);
            return id;
        }
    }
    return -1;
}
