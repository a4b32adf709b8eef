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

// Connections the server's listening socket holds that will be unfinished once accepted.
int64_t Queued(const vxServer* server)
{
    if (!server->listening || !Socket_IsStreamKind(server->type) || !server->StartsUnfinished())
        return 0;
    return std::max<int64_t>(host::SocketAcceptQueue(server->listening->handle), 0);
}

int32_t& HeldBy(UnfinishedPool* pool, const vxServer* server)
{
    for (auto& entry : pool->held) {
        if (entry.first == server)
            return entry.second;
    }
    pool->held.emplace_back(server, 0);
    return pool->held.back().second;
}

// Adds the server's unfinished clients; its connections queued, to *queued.
void AddServer(const vxServer* server, UnfinishedPool* pool, int64_t* queued)
{
    const int64_t waiting = Queued(server);
    int32_t held = 0;
    for (vxSocket* client : server->clients->sockets) {
        if (client && client != server->listening && Client_Unfinished(client)) {
            pool->clients.push_back(client);
            ++held;
        }
    }
    if (held > 0 || waiting > 0)
        HeldBy(pool, server) += held;
    *queued += waiting;
}

vxSocket* Take(UnfinishedPool* pool, size_t at)
{
    vxSocket* client = pool->clients[at];
    pool->clients[at] = nullptr;
    --pool->count;
    --HeldBy(pool, client->server);
    while (pool->first < pool->clients.size() && !pool->clients[pool->first])
        ++pool->first;
    return client;
}

// The server that holds the most.
const vxServer* Largest(const UnfinishedPool& pool)
{
    const std::pair<const vxServer*, int32_t>* largest = nullptr;
    for (const auto& entry : pool.held) {
        if (!largest || entry.second > largest->second)
            largest = &entry;
    }
    return largest ? largest->first : nullptr;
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
        AddServer(slot.server, &pool, &queued);
    }
    // The debugger's clients take no slots.
    const int64_t slotsFree = int64_t(Socket_FreeSlotCount()) + int64_t(pool.clients.size());
    if (!inTable)
        AddServer(server, &pool, &queued);
    HeldBy(&pool, server);
    std::stable_sort(pool.clients.begin(), pool.clients.end(),
                     [](const vxSocket* a, const vxSocket* b) { return a->connectStart < b->connectStart; });
    pool.count = int32_t(pool.clients.size());
    pool.contenders = int32_t(pool.held.size());
    const int64_t quarter = std::max(kDescriptorFloor, host::SocketDescriptorLimit() / 4);
    pool.most = int32_t(std::min({int64_t(g_UnfinishedMost), quarter, slotsFree / 2}));
    pool.window = g_HandshakeWindow * pool.most / std::max<int64_t>({queued, pool.most, 1});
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
    if (HeldBy(pool, server) < share && largest != server) {
        for (size_t at = pool->first; at < pool->clients.size(); ++at) {
            if (pool->clients[at] && pool->clients[at]->server == largest)
                return Take(pool, at);
        }
    }
    if (now - pool->clients[pool->first]->connectStart <= pool->window)
        return nullptr;
    return Take(pool, pool->first);
}

void UnfinishedPool_Add(UnfinishedPool* pool, vxSocket* client)
{
    pool->clients.push_back(client);
    ++pool->count;
    ++HeldBy(pool, client->server);
}
