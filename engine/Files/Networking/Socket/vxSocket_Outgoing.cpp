// What a stream socket sends: a send never waits on a slow peer and never
// leaves part of a packet behind; what the connection cannot take now waits
// in the socket's outgoing queue and goes out, in order, at later sends and
// network polls.
#include <algorithm>
#include <climits>

#include "Files/Networking/Socket/vxSocket.h"
#include "Files/Networking/WebSocket/WebSocket_Frame.h"
#include "Platform/Console.h"

namespace {

int64_t LengthOf(const host::SocketPiece* pieces, int count)
{
    int64_t length = 0;
    for (int i = 0; i < count; ++i)
        length += int64_t(pieces[i].length);
    return length;
}

}  // namespace

int64_t vxSocket::FlushOutgoing()
{
    if (outgoing.waiting == 0)
        return 0;
    return Outgoing_Flush(&outgoing, Outgoing_WriteSocket, &handle);
}

void vxSocket::DropOutgoing()
{
    Outgoing_Clear(&outgoing);
}

bool vxSocket::ReadyForScript() const
{
    return !connecting && !webSocketConnecting && !handshaking;
}

int32_t vxSocket::QueueSend(const host::SocketPiece* pieces, int count)
{
    // A connect under way takes nothing yet, and a send would take its failure from it.
    return Enqueue(pieces, count, !connecting);
}

int32_t vxSocket::Enqueue(const host::SocketPiece* pieces, int count, bool sendNow)
{
    const int64_t length = LengthOf(pieces, count);
    int64_t skip = 0;
    if (outgoing.waiting == 0 && length > 0 && sendNow) {
        skip = host::SocketSendNow(handle, pieces, count);
        if (skip < 0)
            return -1;
    }
    for (int i = 0; i < count; ++i) {
        const int64_t pieceLength = int64_t(pieces[i].length);
        if (skip >= pieceLength) {
            skip -= pieceLength;
            continue;
        }
        Outgoing_Append(&outgoing, static_cast<const uint8_t*>(pieces[i].bytes) + skip, pieceLength - skip);
        skip = 0;
    }
    return int32_t(length);
}

bool vxSocket::Admits(int64_t length, bool ready) const
{
    // What would wait is all of it while bytes wait or the connection is not
    // ready; the system is asked for its room only when all would not fit.
    const bool takesNow = ready && outgoing.waiting == 0 && Outgoing_Total() + length > g_OutgoingBound;
    return Outgoing_Admits(id, length, takesNow ? host::SocketSendRoom(handle) : 0);
}

void vxSocket::TendOutgoing(int64_t now)
{
    if (!ReadyForScript())
        return;
    if (FlushOutgoing() < 0) {
        LetGo("send failed, error", host::SocketLastError());
        return;
    }
    SendWaitingPong();
    if (Outgoing_Stalled(outgoing, now, g_OutgoingTimeOut))
        LetGo("nothing taken within the time-out, bytes waiting", outgoing.waiting);
}

int32_t vxSocket::SendOwn(const uint8_t* bytes, int32_t length)
{
    const host::SocketPiece piece{bytes, size_t(length)};
    return QueueSend(&piece, 1);
}

int32_t vxSocket::SendOwnFrame(uint8_t opcode, const uint8_t* payload, int32_t n)
{
    uint8_t header[kWebSocketHeaderCap];
    const uint32_t headerLength = WebSocket_PutHeader(header, opcode, uint64_t(n), nullptr);
    const host::SocketPiece pieces[] = {{header, headerLength}, {payload, size_t(n)}};
    return QueueSend(pieces, 2) < 0 ? -1 : n;
}

void vxSocket::AnswerPing(const uint8_t* payload, int32_t length)
{
    std::copy(payload, payload + length, pingPayload);
    pingLength = length;
    pingWaiting = true;
    SendWaitingPong(false);
}

void vxSocket::SendWaitingPong(bool now)
{
    if (!pingWaiting || outgoing.committed - outgoing.waiting < pongEnd)
        return;
    pingWaiting = false;
    uint8_t header[kWebSocketHeaderCap];
    const uint32_t headerLength = WebSocket_PutHeader(header, kWebSocketOpPong, uint64_t(pingLength), nullptr);
    const host::SocketPiece pieces[] = {{header, headerLength}, {pingPayload, size_t(pingLength)}};
    Enqueue(pieces, 2, now && !connecting);
    pongEnd = outgoing.committed;
}

void vxSocket::LetGo(const char* why, int64_t value)
{
    DropOutgoing();
    if (!server) {
        g_pDebugConsole->Output("Socket(%d) - Lost connection to %s\n", id, ip);
        Abort();
        return;
    }
    if (letGo)
        return;
    g_pDebugConsole->Output("Client(%d) let go: %s %lld\n", id, why, static_cast<long long>(value));
    letGo = true;
}

int32_t vxSocket::WriteStream(const host::SocketPiece* pieces, int count)
{
    if (!Socket_IsStreamKind(kind))
        return int32_t(host::SocketSendNow(handle, pieces, count));
    const int64_t length = LengthOf(pieces, count);
    if (letGo || handle == host::kInvalidSocket || length > INT32_MAX)
        return -1;
    // A server's client is the game's once its connect event was posted:
    // before that its id can only be one kept from a client gone in the same
    // poll, and bytes sent to it would break the newcomer's handshake.
    if (server && state != kSocketStateConnected)
        return -1;
    const bool ready = ReadyForScript();
    if (ready && FlushOutgoing() < 0) {
        LetGo("send failed, error", host::SocketLastError());
        return -1;
    }
    if (!Admits(length, ready))
        return -1;
    const int32_t taken = Enqueue(pieces, count, ready);
    // A client socket's failed send is the script's to see; a server's client goes.
    if (taken < 0 && server)
        LetGo("send failed, error", host::SocketLastError());
    return taken;
}

int32_t vxSocket::WriteStream(const uint8_t* bytes, int32_t length)
{
    const host::SocketPiece piece{bytes, size_t(length > 0 ? length : 0)};
    return WriteStream(&piece, 1);
}
