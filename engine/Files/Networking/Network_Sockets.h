// The socket table: 1024 slots whose index is the id the game knows a
// socket or server by, and the SocketMutex that guards it.
#pragma once

#include <cstdint>

class vxSocket;
class vxServer;

constexpr int32_t kSocketSlotCount = 1024;

struct SocketSlot {
    bool inUse = false;
    bool serverClient = false;
    vxSocket* socket = nullptr;
    vxServer* server = nullptr;
};

extern SocketSlot g_SocketSlots[kSocketSlotCount];

// The engine's re-entrant mutex "SocketMutex", made on first use.
void SocketMutex_Lock();
void SocketMutex_Unlock();

class SocketMutexGuard {
public:
    SocketMutexGuard() { SocketMutex_Lock(); }
    ~SocketMutexGuard() { SocketMutex_Unlock(); }
    SocketMutexGuard(const SocketMutexGuard&) = delete;
    SocketMutexGuard& operator=(const SocketMutexGuard&) = delete;
};

// The first free slot, now in use; -1 when all are taken. A slot freed
// while Networking events that name it wait for the game is not taken again
// before they have run: what the game answers to them, or destroys, never
// reaches the slot's next owner.
int32_t Socket_AllocSlot();
// Slots neither in use nor waiting for the events of their last owner.
int32_t Socket_FreeSlotCount();
// A Networking event that names the slots of these ids is posted now: the
// callback to run once it has ended (the events end in the order they were posted).
using SocketEventEnded = void (*)();
SocketEventEnded Socket_NoteEvent(int32_t id, int32_t otherId = -1);
// Events that name the slot wait for the game.
bool Socket_EventsWaiting(int32_t id);
// Frees the slot: a server is destroyed with its clients, and every socket
// freed is let go of (Socket_Release), closed once its peer has what its
// sends reported sent. What a reliable socket still had to resend or
// acknowledge goes with it, never out through a later owner of the id.
void FreeSocket(int32_t id);
// As FreeSocket for the slot that holds the socket; -1 when none does.
int32_t FreeSocketByPointer(vxSocket* socket);
// The socket of a slot in use (a server slot gives its listening socket); none otherwise.
vxSocket* Socket_Get(int32_t id);
