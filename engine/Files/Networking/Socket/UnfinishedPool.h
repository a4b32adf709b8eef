// Clients of servers still in their handshake or upgrade: each holds a
// socket-table slot and a descriptor, and the game has not been told of it.
// All servers together hold a bounded number of them, so that peers that
// never finish leave room for the game's other servers, its own sockets and
// its files, however many servers they flood. Past the bound a server's
// newcomer takes the room of the server's own oldest once that one has had
// its window, which shrinks as connections queue to the server: however
// many queue ahead of a real client, it is in within about one window, and
// floods of other servers never cut its window short. A server that holds
// less than its share of the bound takes room at once, from the server that
// holds the most, so that floods of the servers polled before it cannot
// keep its clients out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class vxServer;
class vxSocket;

// The most unfinished clients all servers hold together, however much room there is.
constexpr int32_t kUnfinishedMost = 256;
extern int32_t g_UnfinishedMost;
// The fewest they hold, whatever the descriptor limit.
constexpr int32_t kUnfinishedFloor = 16;
// Microseconds an unfinished client is sure to have for its handshake or
// upgrade while no more connections queue to its server than the server's
// share of the bound holds; with more queued, this window scaled by the
// share over the connections queued.
constexpr int64_t kHandshakeWindow = 2'000'000;
extern int64_t g_HandshakeWindow;

// A server's client the game has not been told of yet: its handshake or upgrade is under way.
bool Client_Unfinished(const vxSocket* client);

struct UnfinishedPool {
    // The unfinished clients, oldest first; none where one was given up.
    std::vector<vxSocket*> clients;
    size_t first = 0;
    int32_t count = 0;
    // The most there may be: g_UnfinishedMost, a quarter of the descriptors
    // the process may hold, and half the slots free to them.
    int32_t most = 0;
    // How many each server holds, and the servers that hold some or have
    // connections queued: the bound and a poll's give-ups are shared among them.
    std::unordered_map<const vxServer*, int32_t> held;
    int32_t contenders = 1;
};

// The unfinished clients of every server in the socket table, and of the
// server given (counted as a contender) when it has no slot there (the debugger's).
UnfinishedPool UnfinishedPool_Gather(const vxServer* server);
// An equal part of the most (the bound or a poll's give-ups) for each contender, 1 at least.
int32_t UnfinishedPool_Share(const UnfinishedPool& pool, int32_t most);
// The client whose room a newcomer of the server takes, out of the pool:
// with less than its share, the oldest of another server that holds the
// most; else the server's own oldest once it has had its window. None when
// there is none such.
vxSocket* UnfinishedPool_TakeFor(UnfinishedPool* pool, const vxServer* server, int64_t now);
void UnfinishedPool_Add(UnfinishedPool* pool, vxSocket* client);
