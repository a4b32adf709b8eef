#include "Files/Networking/Socket/UnfinishedPool.h"

#include <algorithm>

#include "Files/Networking/Network_Sockets.h"
#include "Files/Networking/Socket/ClientTable.h"
#include "Files/Networking/Socket/vxServer.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "host/net/Socket.h"

int32_t g_UnfinishedMost = kUnfinishedMost;
int64_t g_HandshakeWindow = kHandshakeWindow;

namespace {

// The fewest unfinished clients the servers hold, whatever the descriptor limit.
constexpr int64_t kDescriptorFloor = 16;

void AddUnfinished(const vxServer* server, UnfinishedPool* pool)
{
    for (vxSocket* client : server->clients->sockets) {
        if (client && client != server->listening && Client_Unfinished(client))
            pool->clients.push_back(client);
    }
}

// Connections the server's listening socket holds that will be unfinished once accepted.
int64_t Queued(const vxServer* server)
{
    if (!server->listening || !Socket_IsStreamKind(server->type) || !server->StartsUnfinished())
        return 0;
    return std::max<int64_t>(host::SocketAcceptQueue(server->listening->handle), 0);
}

}  // namespace

bool Client_Unfinished(const vxSocket* client)
{
    return client->state == kSocketStateAwaitingAnswer || client->state == kSocketStateAwaitingUpgrade;
}

UnfinishedPool UnfinishedPool_Gather(const vxServer* server)
{
    UnfinishedPool pool;
    int64_t queued = 0;
    bool inTable = false;
    for (const SocketSlot& slot : g_SocketSlots) {
        if (!slot.inUse || !slot.server)
            continue;
        inTable = inTable || slot.server == server;
        queued += Queued(slot.server);
        AddUnfinished(slot.server, &pool);
    }
    // The debugger's clients take no slots.
    const int64_t slotsFree = int64_t(Socket_FreeSlotCount()) + int64_t(pool.clients.size());
    if (!inTable) {
        queued += Queued(server);
        AddUnfinished(server, &pool);
    }
    std::stable_sort(pool.clients.begin(), pool.clients.end(),
                     [](const vxSocket* a, const vxSocket* b) { return a->connectStart < b->connectStart; });
    const int64_t quarter = std::max(kDescriptorFloor, host::SocketDescriptorLimit() / 4);
    pool.most = int32_t(std::min({int64_t(g_UnfinishedMost), quarter, slotsFree / 2}));
    pool.window = g_HandshakeWindow * pool.most / std::max<int64_t>({queued, pool.most, 1});
    return pool;
}

vxSocket* UnfinishedPool_TakeOldest(UnfinishedPool* pool, int64_t now)
{
    if (pool->first == pool->clients.size() || now - pool->clients[pool->first]->connectStart <= pool->window)
        return nullptr;
    return pool->clients[pool->first++];
}
