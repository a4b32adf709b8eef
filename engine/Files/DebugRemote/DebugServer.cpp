/*
 * Owns the one debug server and keeps it served. Debug_InstallServer makes it and hands kEntries
 * to the engine, which reaches Poll, the paused wait and the debugger thread through them. Poll
 * serves the IDE by DebugServer_PollServer, sends the ping when due, and then either follows the
 * mouse or records the frame time. The paused wait and the thread call DebugServer_PollServer
 * themselves, without the rest. A quit request is kept as a flag until an outermost Poll finds no
 * IDE connected; Debug_RemoveServer destroys the server at once.
 */
#include "Files/DebugRemote/DebugServer.h"

#include "Files/Code/VM/VM_Breakpoint.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/DebugRemote/DebugBacklog.h"
#include "Files/DebugRemote/DebugEvaluate.h"
#include "Files/DebugRemote/DebugLink.h"
#include "Files/DebugRemote/DebugOutgoing.h"
#include "Files/Networking/Network_Sockets.h"
#include "Files/Networking/Socket/vxServer.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Lumbrix/FrameState.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/Console.h"
#include "host/net/Socket.h"

namespace {

constexpr int64_t kPingInterval = 500000;
constexpr char kPingText[] = "LXS:Ping";
// The closing zero is not sent: 8 bytes go out.
constexpr int32_t kPingTextLength = sizeof kPingText - 1;
constexpr char kPingAddress[] = "127.0.0.1";
constexpr uint8_t kLoopbackNet = 127;

struct PingState {
    // A slot of the socket table, -1 for none.
    int32_t socket = -1;
    int32_t port = 0;
    bool active = false;
    int64_t last = 0;
};

// The server is held by this record alone: no socket-table slot names it.
struct ServerHolder {
    vxServer* server = nullptr;
};

ServerHolder g_Holder;
PingState g_Ping;
bool g_QuitRequested = false;
DebugFrameTimes g_FrameTimes = {};
// Polls inside polls (a poll from code the server's answer ran) leave the server alone.
int32_t g_PollDepth = 0;

void Poll();
void DestroyIPSocket();

// Filled by position, so the order must match the fields of DebugServerEntries.
const DebugServerEntries kEntries = {
    Poll,
    DebugBacklog_Take,
    DestroyIPSocket,
    DebugPause_BringToFront,
    DebugPause_Wait,
    DebugThread_Start,
    DebugThread_Stop,
    Debug_EvaluateCodePacket,
};

bool BindsToLoopback(int32_t port)
{
    return host::SocketBindAddress(uint16_t(port)).address[0] == kLoopbackNet;
}

void OpenPingSocket(int32_t port)
{
    const int32_t slot = Socket_AllocSlot();
    // With no slot free there is no ping, and the server runs without it.
    if (slot < 0)
        return;
    auto* socket = new vxSocket(eSocketType_UDP);
    g_SocketSlots[slot].socket = socket;
    socket->id = slot;
    socket->Open();
    // Port 0 lets the system choose the port to send from; the IDE's port is given with each ping.
    socket->Bind(host::SocketBindAddress(0));
    g_Ping = PingState{slot, port, true, Debug_Clock()};
}

// May be called again: the slot is set to -1 once freed, so it is not freed twice.
void DestroyIPSocket()
{
    if (g_Ping.socket >= 0) {
        g_pDebugConsole->Output("DebuggerDestroyIPSocket %d\n", g_Ping.socket);
        FreeSocket(g_Ping.socket);
        g_Ping.socket = -1;
    }
    g_Ping.active = false;
}

void Ping()
{
    const int64_t now = Debug_Clock();
    if (!g_Ping.active || now - g_Ping.last <= kPingInterval)
        return;
    // Noted before the send, so a ping that fails also waits for the next interval. The first goes
    // out more than 500000 microseconds after the socket opened.
    g_Ping.last = now;
    SocketMutexGuard lock;
    g_pDebugConsole->Output("PingIP %s Port:%d\n", kPingAddress, g_Ping.port);
    // The slot is checked under the lock, right before its socket is used.
    if (g_Ping.socket < 0 || g_Ping.socket >= kSocketSlotCount || !g_SocketSlots[g_Ping.socket].inUse)
        return;
    const int32_t sent = g_SocketSlots[g_Ping.socket].socket->SendToPacket(
        kPingAddress, g_Ping.port, reinterpret_cast<const uint8_t*>(kPingText), kPingTextLength, true);
    g_pDebugConsole->Output("---sent= %d\n", sent);
}

void RecordFrameTime()
{
    const int64_t time = g_Frame.deltaTime;
    if (!Debug_InDebugMode()) {
        g_FrameTimes.sum += time;
        // In debug mode the times past the 128th are dropped until Debug_ClearFrameTimes empties
        // the array.
        ++g_FrameTimes.sumCount;
    } else if (g_FrameTimes.count < kDebugFrameTimeCount) {
        g_FrameTimes.times[g_FrameTimes.count++] = float(time);
    }
}

// The IDE's connection goes as a loss would; the server's own clients
// hold no socket-table slot, so they go with it here.
void DestroyServer()
{
    // With the IDE gone nobody could resume the game, so its breakpoints and the pause go with it.
    if (Debug_IsConnected()) {
        Debug_ClearBreakpoints();
        Debug_SetPaused(false);
        Debug_SetConnected(false);
    }
    DestroyIPSocket();
    DebugBacklog_Clear();
    {
        SocketMutexGuard lock;
        // Needs a server: the callers see to it that one exists, as its client list is read
        // unchecked.
        vxServer* server = g_Holder.server;
        for (vxSocket*& client : server->clients->sockets) {
            if (!client || client == server->listening)
                continue;
            // client refers to the list's own entry, which RemoveClient may change; the copy keeps
            // the pointer for closing and deleting.
            vxSocket* dropped = client;
            server->RemoveClient(dropped);
            dropped->Close();
            delete dropped;
        }
        delete server;
    }
    g_Holder.server = nullptr;
    g_QuitRequested = false;
    Debug_SetWaitForDebugger(false);
    Debug_SetServerEntries(nullptr);
}

void Poll()
{
    ++g_PollDepth;
    g_VMLastPollTime = Debug_Clock();
    DebugServer_PollServer();
    Ping();
    if (Debug_IsPaused())
        DebugPause_UpdateHover();
    else
        RecordFrameTime();
    --g_PollDepth;
    // A nested poll stops here, as destroying the server would take it from under the outer poll
    // still using it. The flag stays set, so the outer one sees to it.
    if (g_PollDepth > 0 || !g_QuitRequested || Debug_IsConnected())
        return;
    g_pDebugConsole->Output("Killing debug server\n");
    DestroyServer();
}

}  // namespace

// What waits is answered first; the server is read only once nothing does.
void DebugServer_PollServer()
{
    if (!g_Holder.server)
        return;
    // The state from before is kept and given back at the end, so that a poll inside another
    // leaves the outer one's state as it was.
    const DebugPollState outer = DebugBacklog_BeginPoll();
    if (DebugBacklog_Serve(g_Holder.server))
        g_Holder.server->Poll();
    DebugOutgoing_Flush(g_Holder.server);
    DebugBacklog_EndPoll(outer);
}

void DebugServer_RequestQuit()
{
    g_QuitRequested = true;
}

bool Debug_InstallServer(int32_t port, int32_t pingPort, bool wait)
{
    if (g_Holder.server) {
        g_pDebugConsole->Output("Debug server already running\n");
        return false;
    }
    if (!BindsToLoopback(port)) {
        g_pDebugConsole->Output("Debug server refused: sockets do not bind to a loopback address\n");
        return false;
    }
    auto* server = new vxServer(false);
    // Anything but 0 is a failure, and the server is deleted before the holder or the engine knows
    // of it.
    if (server->Init(eSocketType_TCP, port, 1, true) != 0) {
        g_pDebugConsole->Output("Debug server cannot listen on port %d\n", port);
        delete server;
        return false;
    }
    g_Holder.server = server;
    g_QuitRequested = false;
    g_FrameTimes = {};
    DebugPause_ResetHover();
    if (pingPort > 0)
        OpenPingSocket(pingPort);
    // The entries are set after the holder, the flags and the ping are ready, since the engine may
    // call them from then on.
    Debug_SetServerEntries(&kEntries);
    Debug_SetWaitForDebugger(wait);
    return true;
}

void Debug_RemoveServer()
{
    if (g_Holder.server)
        DestroyServer();
}

const DebugFrameTimes& Debug_FrameTimes()
{
    return g_FrameTimes;
}

void Debug_ClearFrameTimes()
{
    g_FrameTimes = {};
}

bool Debug_InDebugMode()
{
    // The bit is set when debug mode is off.
    return (g_GameHeader.debug & 1) == 0;
}
