// What a stream socket sends: a send never waits on a slow peer and never
// leaves part of a packet behind; what the connection cannot take now waits
// in the socket's outgoing queue and goes out, in order, at later sends and
// network polls.
#include <climits>

#include "Files/Networking/Socket/vxSocket.h"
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

void vxSocket::TendOutgoing(int64_t now)
{
    if (outgoing.waiting == 0 || !ReadyForScript())
        return;
    if (FlushOutgoing() < 0)
        LetGo("send failed, error", host::SocketLastError());
    else if (Outgoing_Stalled(outgoing, now))
        LetGo("nothing taken within the time-out, bytes waiting", outgoing.waiting);
}

void vxSocket::LetGo(const char* why, int64_t value)
{
    DropOutgoing();
    if (!server) {
        g_pDebugConsole->Output("Socket(%d) - Lost connection to %s\n", id, ip);
        Close();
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
    const bool ready = ReadyForScript();
    if (ready && FlushOutgoing() < 0) {
        LetGo("send failed, error", host::SocketLastError());
        return -1;
    }
    if (!Outgoing_Admits(id, length))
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
