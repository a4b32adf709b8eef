/*
 * Keeps a server's sockets in fixed slots, where removal leaves a hole for the next Add, and their
 * handles packed at the front of a separate array. A socket's index and its handle's index can
 * therefore differ.
 */
#include "Files/Networking/Socket/ClientTable.h"

#include <algorithm>

#include "Files/Networking/Socket/vxSocket.h"

void ClientTable_Add(ClientTable* table, vxSocket* socket)
{
    vxSocket** end = table->sockets + table->capacity;
    vxSocket** empty = std::find(table->sockets, end, nullptr);
    // With no empty slot the socket is not added, and the caller is not told.
    if (empty == end)
        return;
    *empty = socket;
    host::SocketHandle* handlesEnd = table->handles + table->handleCount;
    if (table->handleCount < table->capacity && std::find(table->handles, handlesEnd, socket->handle) == handlesEnd)
        table->handles[table->handleCount++] = socket->handle;
}

bool ClientTable_Remove(ClientTable* table, vxSocket* socket)
{
    vxSocket** end = table->sockets + table->capacity;
    vxSocket** slot = std::find(table->sockets, end, socket);
    if (slot == end)
        return false;
    *slot = nullptr;
    host::SocketHandle* handlesEnd = table->handles + table->handleCount;
    // Found by value, so the socket must still carry the handle it was added with.
    host::SocketHandle* handle = std::find(table->handles, handlesEnd, socket->handle);
    if (handle != handlesEnd) {
        std::move(handle + 1, handlesEnd, handle);
        --table->handleCount;
    }
    return true;
}
