// The sockets a server polls: its listening socket first, then the clients
// it accepted. The handles are the set handed to the readiness wait.
#pragma once

#include <cstdint>

#include "host/net/Socket.h"

class vxSocket;

constexpr int32_t kClientTableCapacity = 1024;

struct ClientTable {
    int32_t capacity = kClientTableCapacity;
    int32_t handleCount = 0;
    host::SocketHandle handles[kClientTableCapacity];
    vxSocket* sockets[kClientTableCapacity] = {};
};

// The pointer goes to the first empty slot; the handle is appended unless
// it is there already or the set is full.
void ClientTable_Add(ClientTable* table, vxSocket* socket);
// Clears the socket's slot and takes its handle out of the set, keeping the
// order of the rest; false when the socket was not there.
bool ClientTable_Remove(ClientTable* table, vxSocket* socket);
