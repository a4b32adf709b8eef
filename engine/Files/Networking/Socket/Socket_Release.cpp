#include "Files/Networking/Socket/Socket_Release.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "Files/Networking/Socket/vxSocket.h"
#include "Files/Networking/WebSocket/WebSocketClient.h"
#include "Platform/Console.h"
#include "Platform/Support_Various.h"
#include "Platform/Thread.h"
#include "host/net/ClientStream.h"

namespace {

// The most bytes one poll reads and drops of a peer that keeps sending.
constexpr int kDroppedPerPoll = 1 << 20;
// The fewest connections that may linger, whatever the descriptor limit.
constexpr int64_t kLingeringFloor = 16;

struct Released {
    vxSocket* socket;
    // The sending half has been shut down: the peer reads the end after the last byte.
    bool shut;
    // Bytes the system still held at the last look.
    int64_t unsent;
    int64_t lastProgress;
};

std::vector<Released> g_released;
bool g_gameEnding = false;

// The connection a socket let go of closes: its own handle, or its
// WebSocket client's stream (none once that was lost).
struct Link {
    host::SocketHandle handle;
    host::ClientStream* stream;
};

Link LinkOf(const vxSocket* socket)
{
    if (socket->webSocket)
        return {host::kInvalidSocket, socket->webSocket->OpenStream()};
    return {socket->handle, nullptr};
}

bool IsOpen(const Link& link)
{
    return link.stream || link.handle != host::kInvalidSocket;
}

bool ShutdownSend(const Link& link)
{
    if (link.stream)
        return link.stream->ShutdownSend();
    host::SocketShutdownSend(link.handle);
    return true;
}

int64_t Unsent(const Link& link)
{
    return link.stream ? link.stream->Unsent() : host::SocketUnsentBytes(link.handle);
}

// What is left of the peer's stream once what it sent was read and dropped.
enum class PeerInput {
    // Nothing waits to be read now.
    Quiet,
    // More waits than one poll drops.
    Talking,
    // The peer ended its stream, or the connection failed.
    Ended,
};

// Reads and drops what the peer sent: a close with bytes unread would
// reset the connection, and the peer could lose what it had not read yet.
PeerInput DropPeerInput(const Link& link)
{
    char sink[16384];
    for (int dropped = 0; dropped < kDroppedPerPoll;) {
        int got;
        if (link.stream) {
            got = link.stream->Read(sink, sizeof sink);
            if (got < 0)
                return PeerInput::Ended;
        } else {
            got = host::SocketReceiveWaiting(link.handle, sink, int(sizeof sink));
            if (got == 0 || (got < 0 && host::SocketLastError() != host::kSocketErrorWouldBlock))
                return PeerInput::Ended;
        }
        if (got <= 0)
            return PeerInput::Quiet;
        dropped += got;
    }
    return PeerInput::Talking;
}

// Bytes the sends reported may not have reached the peer yet.
bool Owed(const Released& released)
{
    return !released.shut || released.unsent > 0;
}

// Where the socket's bytes go: a WebSocket client's host, else the peer's address.
const char* PeerOf(const vxSocket* socket)
{
    return socket->url ? socket->url->host.c_str() : socket->ip;
}

// Closes the connection, with a reset when the peer is still owed bytes:
// it reads an error where a plain close would show it a clean end.
void Finish(vxSocket* socket, bool owed)
{
    if (owed) {
        const Link link = LinkOf(socket);
        if (link.stream)
            link.stream->Abort();
        else
            socket->Abort();
    }
    socket->Close();
    delete socket;
}

// A raw WebSocket client let go of while it opens goes on opening, and
// the messages it holds for its upgrade go once it is open. A framed one's
// handshake is not carried on: what it holds goes with it.
bool OpensOn(const vxSocket* socket)
{
    return socket->webSocket && socket->webSocketConnecting && !socket->framed;
}

// True once the connection made no progress for the time-out: it is closed
// then, with a line when the peer was still owed bytes.
bool GivenUp(const Released& released, int64_t now)
{
    if (now - released.lastProgress <= g_OutgoingTimeOut)
        return false;
    if (Owed(released))
        g_pDebugConsole->Output("Socket(%d): closed with bytes for %s unsent, none taken within the time-out\n",
                                released.socket->id, PeerOf(released.socket));
    return true;
}

// True once the connection is done: the peer has what the sends reported
// and nothing it sent waits unread (at the game's end, has what they
// reported), the connection broke, or it made no progress for the time-out.
bool Tend(Released* released, int64_t now, bool gameEnd)
{
    vxSocket* socket = released->socket;
    if (socket->webSocket) {
        // The client writes its queue, and loses a stream stalled for the time-out.
        const int32_t opening = socket->webSocket->PollConnectState();
        if (opening == 0)
            return GivenUp(*released, now);
        if (opening == 1 && OpensOn(socket))
            socket->webSocket->ReleaseHeld();
        if (socket->webSocket->Unsent() > 0) {
            released->lastProgress = now;
            return false;
        }
    } else if (socket->OutgoingWaiting() > 0) {
        const int64_t taken = socket->FlushOutgoing();
        if (taken < 0)
            return true;
        if (taken > 0)
            released->lastProgress = now;
    }
    const Link link = LinkOf(socket);
    if (!IsOpen(link))
        return true;
    if (!released->shut && socket->OutgoingWaiting() == 0)
        released->shut = ShutdownSend(link);
    const PeerInput input = DropPeerInput(link);
    if (released->shut) {
        const int64_t unsent = Unsent(link);
        if (unsent < released->unsent)
            released->lastProgress = now;
        released->unsent = unsent;
        if (unsent < 0 || (unsent == 0 && (input != PeerInput::Talking || gameEnd)))
            return true;
    }
    return GivenUp(*released, now);
}

// At most a quarter of the descriptors the process may hold.
size_t LingeringCap()
{
    return size_t(std::max(kLingeringFloor, host::SocketDescriptorLimit() / 4));
}

// Makes room for one more lingering connection: the oldest go first.
void CloseOldest()
{
    const size_t cap = LingeringCap();
    if (g_gameEnding || g_released.size() < cap)
        return;
    const size_t count = g_released.size() - cap + 1;
    for (size_t i = 0; i < count; ++i) {
        const Released& oldest = g_released[i];
        if (Owed(oldest))
            g_pDebugConsole->Output(
                "Socket(%d): closed with bytes for %s unsent, the oldest of %d connections still closing\n",
                oldest.socket->id, PeerOf(oldest.socket), int(g_released.size()));
        Finish(oldest.socket, Owed(oldest));
    }
    g_released.erase(g_released.begin(), g_released.begin() + long(count));
}

void TendAll(bool gameEnd)
{
    if (g_released.empty())
        return;
    const int64_t now = Timing_Microseconds();
    std::erase_if(g_released, [now, gameEnd](Released& released) {
        if (!Tend(&released, now, gameEnd))
            return false;
        Finish(released.socket, Owed(released));
        return true;
    });
}

}  // namespace

void Socket_Release(vxSocket* socket)
{
    socket->server = nullptr;
    // Bytes held for a handshake that nothing carries on any more never go.
    if (socket->framed && !socket->ReadyForScript())
        socket->DropOutgoing();
    const Link link = LinkOf(socket);
    if (!OpensOn(socket) && (!IsOpen(link) || (!link.stream && !Socket_IsStreamKind(socket->kind)))) {
        Finish(socket, false);
        return;
    }
    Released released{socket, false, INT64_MAX, Timing_Microseconds()};
    if (Tend(&released, released.lastProgress, false)) {
        Finish(socket, Owed(released));
        return;
    }
    CloseOldest();
    g_released.push_back(released);
}

void Socket_TendReleased()
{
    TendAll(false);
}

void Socket_BeginGameEnd()
{
    g_gameEnding = true;
}

void Socket_DrainReleased()
{
    const int64_t until = Timing_Microseconds() + g_OutgoingGrace;
    while (!g_released.empty() && Timing_Microseconds() < until) {
        TendAll(true);
        if (!g_released.empty())
            Thread_Sleep(1);
    }
    for (const Released& released : g_released) {
        if (Owed(released))
            g_pDebugConsole->Output("Socket(%d): closed at the game's end with bytes for %s unsent\n",
                                    released.socket->id, PeerOf(released.socket));
        Finish(released.socket, Owed(released));
    }
    g_released.clear();
    g_gameEnding = false;
}
