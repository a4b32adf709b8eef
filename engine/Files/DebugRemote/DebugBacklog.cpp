#include "Files/DebugRemote/DebugBacklog.h"

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/DebugRemote/DebugPacket.h"
#include "Files/Networking/Socket/ClientTable.h"
#include "Files/Networking/Socket/vxServer.h"
#include "Files/Networking/Socket/vxSocket.h"

namespace {

// The requests kept, oldest first, and the connection they came on.
struct Backlog {
    std::deque<std::vector<uint8_t>> packets;
    vxSocket* client = nullptr;
};

Backlog g_Backlog;
int64_t g_PollBudget = kDebugPollBudget;
DebugPollState g_Poll;

// The IDE's connection, when the link has one: a client past its handshake.
vxSocket* Ide(const vxServer* server)
{
    if (!Debug_IsConnected() || !server->clients)
        return nullptr;
    for (vxSocket* client : server->clients->sockets) {
        if (client && client != server->listening && client->debugger && client->state == kSocketStateConnected)
            return client;
    }
    return nullptr;
}

bool Spent(const vxSocket* client)
{
    return (g_Poll.answered > 0 && Debug_Clock() - g_Poll.start > g_PollBudget) ||
        client->OutgoingWaiting() > kDebugUnsentBound;
}

void Answer(vxSocket* client, IBuffer* reply, uint8_t* packet, int32_t length)
{
    ++g_Poll.answered;
    DebugPacket_Process(client, reply, packet, length);
}

}  // namespace

void DebugBacklog_SetPollBudget(int64_t microseconds)
{
    g_PollBudget = microseconds;
}

DebugPollState DebugBacklog_BeginPoll()
{
    return std::exchange(g_Poll, DebugPollState{Debug_Clock(), 0});
}

void DebugBacklog_EndPoll(const DebugPollState& outer)
{
    g_Poll = outer;
}

// The requests kept belong to the IDE's connection: one that went since (the
// link lost it, or let it go) takes them with it. No other connection is
// made while any wait, for the server is not read meanwhile.
bool DebugBacklog_Serve(vxServer* server)
{
    vxSocket* ide = Ide(server);
    if (ide != g_Backlog.client)
        DebugBacklog_Clear();
    while (ide && !g_Backlog.packets.empty() && ide->state == kSocketStateConnected && !Spent(ide)) {
        std::vector<uint8_t> packet = std::move(g_Backlog.packets.front());
        g_Backlog.packets.pop_front();
        Answer(ide, ide->debuggerBuffer, packet.data(), int32_t(packet.size()));
    }
    return g_Backlog.packets.empty() && !(ide && ide->OutgoingWaiting() > kDebugUnsentBound);
}

void DebugBacklog_Take(vxSocket* client, IBuffer* reply, uint8_t* packet, int32_t length)
{
    if (g_Poll.start < 0) {
        DebugPacket_Process(client, reply, packet, length);
        return;
    }
    if (g_Backlog.packets.empty() && !Spent(client)) {
        Answer(client, reply, packet, length);
        return;
    }
    if (g_Backlog.client != client)
        DebugBacklog_Clear();
    g_Backlog.client = client;
    g_Backlog.packets.emplace_back(packet, packet + std::max(length, 0));
}

void DebugBacklog_Clear()
{
    g_Backlog = Backlog{};
}
