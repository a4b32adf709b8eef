#include "Files/Networking/Socket/Socket_Release.h"

#include <climits>
#include <vector>

#include "Files/Networking/Socket/vxSocket.h"
#include "Files/Networking/WebSocket/WebSocketClient.h"
#include "Platform/Console.h"
#include "Platform/Support_Various.h"
#include "Platform/Thread.h"

namespace {

struct Released {
    vxSocket* socket;
    // The sending half has been shut down: the peer reads the end after the last byte.
    bool shut;
    // Bytes the system still held at the last look.
    int64_t unsent;
    int64_t lastProgress;
};

std::vector<Released> g_released;

// Where the socket's bytes go: a WebSocket client's host, else the peer's address.
const char* PeerOf(const vxSocket* socket)
{
    return socket->url ? socket->url->host.c_str() : socket->ip;
}

void Finish(vxSocket* socket)
{
    socket->Close();
    delete socket;
}

// What a WebSocket client still has to write; it lets itself go after the time-out.
bool TendWebSocket(vxSocket* socket)
{
    socket->webSocket->PollConnectState();
    return socket->webSocket->Unsent() == 0;
}

// True once the connection is done: all of it read by the peer, broken, or
// without progress for the time-out.
bool Tend(Released* released, int64_t now)
{
    vxSocket* socket = released->socket;
    if (socket->webSocket)
        return TendWebSocket(socket);
    if (socket->OutgoingWaiting() > 0) {
        const int64_t taken = socket->FlushOutgoing();
        if (taken < 0)
            return true;
        if (taken > 0)
            released->lastProgress = now;
    }
    if (socket->OutgoingWaiting() == 0) {
        if (!released->shut)
            host::SocketShutdownSend(socket->handle);
        released->shut = true;
        const int64_t unsent = host::SocketUnsentBytes(socket->handle);
        if (unsent <= 0)
            return true;
        if (unsent < released->unsent)
            released->lastProgress = now;
        released->unsent = unsent;
    }
    if (now - released->lastProgress <= g_OutgoingTimeOut)
        return false;
    g_pDebugConsole->Output("Socket(%d): closed with bytes for %s unsent, none taken within the time-out\n", socket->id,
                            PeerOf(socket));
    return true;
}

}  // namespace

void Socket_Release(vxSocket* socket)
{
    socket->server = nullptr;
    const bool stream = Socket_IsStreamKind(socket->kind) && socket->handle != host::kInvalidSocket;
    const bool owing = socket->webSocket ? socket->webSocket->Unsent() > 0 : stream;
    if (!owing) {
        Finish(socket);
        return;
    }
    Released released{socket, false, INT64_MAX, Timing_Microseconds()};
    if (Tend(&released, released.lastProgress)) {
        Finish(socket);
        return;
    }
    g_released.push_back(released);
}

void Socket_TendReleased()
{
    if (g_released.empty())
        return;
    const int64_t now = Timing_Microseconds();
    std::erase_if(g_released, [now](Released& released) {
        if (!Tend(&released, now))
            return false;
        Finish(released.socket);
        return true;
    });
}

void Socket_DrainReleased()
{
    const int64_t until = Timing_Microseconds() + kOutgoingGrace;
    while (!g_released.empty() && Timing_Microseconds() < until) {
        Socket_TendReleased();
        if (!g_released.empty())
            Thread_Sleep(1);
    }
    for (const Released& released : g_released) {
        g_pDebugConsole->Output("Socket(%d): closed at the game's end with bytes for %s unsent\n", released.socket->id,
                                PeerOf(released.socket));
        Finish(released.socket);
    }
    g_released.clear();
}
