#include "Files/Networking/Socket/AcceptShare.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "Files/Networking/Network_Sockets.h"
#include "Files/Networking/Socket/vxServer.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "host/net/Socket.h"

namespace {

bool g_PassOpen = false;
// Counts the passes: where the ties of the next one start.
size_t g_Passes = 0;
std::unordered_map<const vxServer*, int32_t> g_Parts;
// What the servers polled so far left of their parts.
int32_t g_Left = 0;

}  // namespace

std::vector<int32_t> AcceptShare_Split(const std::vector<int64_t>& queued, int32_t most, size_t first)
{
    std::vector<size_t> order(queued.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Of equal queues, those met first take the part rounded up, or the last of the bound.
    if (!order.empty())
        std::rotate(order.begin(), order.begin() + long(first % order.size()), order.end());
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return queued[a] < queued[b]; });
    std::vector<int32_t> parts(queued.size(), 0);
    int64_t left = std::max(most, 0);
    int64_t wanting = std::count_if(queued.begin(), queued.end(), [](int64_t count) { return count > 0; });
    for (size_t at : order) {
        if (queued[at] <= 0)
            continue;
        const int64_t even = (left + wanting - 1) / wanting;
        parts[at] = int32_t(std::min(queued[at], even));
        left -= parts[at];
        --wanting;
    }
    return parts;
}

int32_t AcceptShare_Take(const vxServer* server)
{
    if (!g_PassOpen)
        return kServerAcceptsPerPoll;
    const auto part = g_Parts.find(server);
    const int32_t taken = (part == g_Parts.end() ? 0 : part->second) + g_Left;
    g_Left = 0;
    return taken;
}

void AcceptShare_Leave(int32_t unused)
{
    if (g_PassOpen)
        g_Left += std::max(unused, 0);
}

AcceptPass::AcceptPass()
{
    std::vector<vxServer*> servers;
    std::vector<int64_t> queued;
    for (const SocketSlot& slot : g_SocketSlots) {
        vxServer* server = slot.inUse ? slot.server : nullptr;
        if (!server || !server->listening || !Socket_IsStreamKind(server->type))
            continue;
        const int64_t waiting = host::SocketAcceptQueue(server->listening->handle);
        // Read once for the pass: the pool of unfinished clients shares by it too.
        server->queued = std::max<int64_t>(waiting, 0);
        servers.push_back(server);
        // A queue that cannot be told asks for all.
        queued.push_back(waiting < 0 ? kServerAcceptsPerPoll : waiting);
    }
    const std::vector<int32_t> parts = AcceptShare_Split(queued, kServerAcceptsPerPoll, g_Passes++);
    g_Parts.clear();
    for (size_t i = 0; i < servers.size(); ++i)
        g_Parts[servers[i]] = parts[i];
    g_Left = 0;
    g_PassOpen = true;
}

AcceptPass::~AcceptPass()
{
    g_PassOpen = false;
    g_Parts.clear();
    g_Left = 0;
}
