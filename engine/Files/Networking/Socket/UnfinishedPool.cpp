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

// Connections the server's listening socket held when last read (as the pass began, or at its own
// poll) that will be unfinished once accepted.
int64_t Queued(const vxServer* server)
{
    return server->StartsUnfinished() ? server->queued : 0;
}

void AddClient(UnfinishedPool* pool, vxSocket* client)
{
    pool->clients.push_back(client);
    ++pool->held[client->server];
}

// A server with connections queued shares the bound even while it holds none.
void AddQueued(UnfinishedPool* pool, const vxServer* server)
{
    if (Queued(server) > 0)
        pool->held.try_emplace(server, 0);
}

vxSocket* Take(UnfinishedPool* pool, size_t at)
{
    vxSocket* client = pool->clients[at];
    pool->clients[at] = nullptr;
    --pool->count;
    --pool->held[client->server];
    while (pool->first < pool->clients.size() && !pool->clients[pool->first])
        ++pool->first;
    return client;
}

// The server that holds the most.
const vxServer* Largest(const UnfinishedPool& pool)
{
    const std::pair<const vxServer* const, int32_t>* largest = nullptr;
    for (const auto& entry : pool.held) {
        if (!largest || entry.second > largest->second)
            largest = &entry;
    }
    return largest ? largest->first : nullptr;
}

// Where the server's oldest is in the pool; past its end when it holds none.
size_t OldestOf(const UnfinishedPool& pool, const vxServer* server)
{
    size_t at = pool.first;
    while (at < pool.clients.size() && (!pool.clients[at] || pool.clients[at]->server != server))
        ++at;
    return at;
}

// The window of the server's clients, shrunk as more connections queue to
// it than its share holds: the server's own, so that floods of other
// servers never cut it short.
int64_t WindowOf(const vxServer* server, int32_t share)
{
    return g_HandshakeWindow * share / std::max<int64_t>({Queued(server), share, 1});
}

}  // namespace

bool Client_Unfinished(const vxSocket* client)
{
    return client->state == kSocketStateAwaitingAnswer || client->state == kSocketStateAwaitingUpgrade;
}

UnfinishedPool UnfinishedPool_Gather(const vxServer* server)
{
    UnfinishedPool pool;
    bool inTable = false;
    // One walk of the table, however many servers there are: every server
    // that accepts gathers the pool again.
    for (const SocketSlot& slot : g_SocketSlots) {
        if (slot.inUse && slot.server) {
            inTable = inTable || slot.server == server;
            AddQueued(&pool, slot.server);
        } else if (slot.inUse && slot.serverClient && slot.socket && Client_Unfinished(slot.socket)) {
            AddClient(&pool, slot.socket);
        }
    }
    const int64_t slotsFree = int64_t(Socket_FreeSlotCount()) + int64_t(pool.clients.size());
    // The debugger's server and its clients take no slots.
    if (!inTable) {
        AddQueued(&pool, server);
        for (vxSocket* client : server->clients->sockets) {
            if (client && client != server->listening && Client_Unfinished(client))
                AddClient(&pool, client);
        }
    }
    pool.held.try_emplace(server, 0);
    std::stable_sort(pool.clients.begin(), pool.clients.end(),
                     [](const vxSocket* a, const vxSocket* b) { return a->connectStart < b->connectStart; });
    pool.count = int32_t(pool.clients.size());
    pool.contenders = int32_t(pool.held.size());
    const int64_t quarter = std::max<int64_t>(kUnfinishedFloor, host::SocketDescriptorLimit() / 4);
    pool.most = int32_t(std::min({int64_t(g_UnfinishedMost), quarter, slotsFree / 2}));
    return pool;
}

int32_t UnfinishedPool_Share(const UnfinishedPool& pool, int32_t most)
{
    return std::max(most / std::max(pool.contenders, 1), 1);
}

vxSocket* UnfinishedPool_TakeFor(UnfinishedPool* pool, const vxServer* server, int64_t now)
{
    if (pool->count == 0)
        return nullptr;
    const int32_t share = UnfinishedPool_Share(*pool, pool->most);
    const vxServer* largest = Largest(*pool);
    if (pool->held[server] < share && largest != server) {
        const size_t at = OldestOf(*pool, largest);
        if (at < pool->clients.size())
            return Take(pool, at);
    }
    const size_t own = OldestOf(*pool, server);
    if (own == pool->clients.size() || now - pool->clients[own]->connectStart <= WindowOf(server, share))
        return nullptr;
    return Take(pool, own);
}

void UnfinishedPool_Add(UnfinishedPool* pool, vxSocket* client)
{
    AddClient(pool, client);
    ++pool->count;
}
