// Reading stream and datagram sockets and cutting what arrived into packets.
#include <algorithm>

#include "Files/Networking/Network_Framing.h"
#include "Files/Networking/Network_Protocol.h"
#include "Files/Networking/Network_ServerHooks.h"
#include "Files/Networking/Reliable/Reliable_Unpack.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Files/Networking/WebSocket/WebSocketClient.h"
#include "Files/Networking/Winsock/Winsock.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kStreamGrowth = 16384;
constexpr int32_t kDatagramGrowth = 32768;

}  // namespace

void vxSocket::HandOver(vxServer* owner, const uint8_t* packet, int32_t length, int32_t messageType)
{
    if (owner)
        Server_Receive(owner, this, const_cast<uint8_t*>(packet), length, messageType);
    else
        Deliver(length, packet, messageType);
}

int32_t vxSocket::NextPacket(const uint8_t* run, int32_t length) const
{
    // The handshake's answer is a record of its own: what follows it is the
    // connection's first data.
    if (state == kSocketStateAwaitingAnswer)
        return Network_StartsLikeAnswer(run, length) ? 0 : std::min(length, kHandshakeAnswerSize);
    // A header cut short by the stream waits for its rest like a packet does.
    if (Network_StartsLikeHeader(run, length))
        return 0;
    if (length < int32_t(kFramedHeaderSize))
        return length;
    const int32_t announced = Network_AnnouncedLength(run);
    if (announced > length)
        return 0;
    return announced > 0 ? announced : length;
}

void vxSocket::SplitPackets(vxServer* owner, uint8_t* run, int32_t length, int32_t messageType)
{
    // A client its server dropped while its bytes were read takes no more of them.
    while (length > 0 && state != kSocketStateClosed) {
        if (pendingPackets.used > 0) {
            if (pendingPackets.Append(run, length)) {
                run = pendingPackets.data;
                length = pendingPackets.used;
            }
            pendingPackets.Clear();
        }
        const int32_t packet = NextPacket(run, length);
        if (packet == 0 || !Socket_TakeShare(&pollBudget)) {
            // A packet that has not fully arrived waits for its rest; whole
            // ones past the poll's share, for the next poll.
            pendingPackets.Assign(run, length);
            packetBacklog = packet != 0;
            backlogType = messageType;
            return;
        }
        HandOver(owner, run, packet, messageType);
        run += packet;
        length -= packet;
    }
}

bool vxSocket::ReadWebSocketMessages(vxServer* owner)
{
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    bool isText = false;
    if (!webSocket || !webSocket->Update(&bytes, &length, &isText))
        return false;
    do {
        // The rest waits in the client's reader, or in the system, for the next poll.
        Socket_TakeShare(&pollBudget);
        const uint8_t* message = bytes;
        if (pendingPackets.used > 0) {
            if (pendingPackets.Append(bytes, length)) {
                message = pendingPackets.data;
                length = pendingPackets.used;
            }
            pendingPackets.Clear();
        }
        int32_t packet = length;
        if (length >= int32_t(kFramedHeaderSize)) {
            const int32_t announced = Network_AnnouncedLength(message);
            packet = announced > 0 ? announced : length;
        }
        if (length == 0 || packet > length) {
            if (length > 0)
                pendingPackets.Assign(message, length);
            g_pDebugConsole->Output("Got a WebSocket message, but UnpackLXS() didn't like it, dropping!\n");
            continue;
        }
        // Bytes after the message's first packet are not taken.
        HandOver(owner, message, packet, isText ? kMessageTypeText : kMessageTypeBinary);
    } while (pollBudget != 0 && webSocket->Update(&bytes, &length, &isText));
    return true;
}

// Takes what is waiting in as few reads as it needs, up to the poll's
// share: a read that fills the buffer grows it by half and reads on, so the
// buffer settles at a size that takes the peer's usual burst at once.
bool vxSocket::ReadStreamBytes(int32_t* length)
{
    receivedLength = 0;
    if (!receiveBuffer)
        return false;
    int32_t got = 0;
    for (;;) {
        const int32_t read = ReadWaiting(receiveBuffer + got, receiveSize - got);
        if (read < 1)
            break;
        got += read;
        if (got < receiveSize || got >= kStreamBytesPerPoll)
            break;
        AllocReceiveBuffer(std::min(receiveSize + std::max(kStreamGrowth, receiveSize / 2), kStreamBytesPerPoll));
    }
    receivedLength = got;
    *length = got;
    return got > 0;
}

void vxSocket::SplitFrames(vxServer* owner, uint8_t* cursor, uint8_t* end)
{
    uint8_t* message = nullptr;
    int32_t messageLength = 0;
    bool isText = false;
    // A client its server dropped (a refused upgrade or answer) reads no further.
    while (state != kSocketStateClosed && UnpackWebSocket(&cursor, &end, &message, &messageLength, &isText)) {
        SplitPackets(owner, message, messageLength, isText ? kMessageTypeText : kMessageTypeBinary);
        if (pollBudget != 0 && !packetBacklog)
            continue;
        if (cursor < end && state != kSocketStateClosed) {
            pendingFrames.Assign(cursor, int32_t(end - cursor));
            frameBacklog = true;
        }
        return;
    }
}

void vxSocket::ForgetReceived()
{
    pendingPackets.Clear();
    packetBacklog = false;
}

bool vxSocket::TakeBacklog(vxServer* owner)
{
    const bool left = HasBacklog();
    if (packetBacklog) {
        // The kept bytes are split where they lie; what is left of them stays.
        packetBacklog = false;
        const int32_t length = pendingPackets.used;
        pendingPackets.Clear();
        SplitPackets(owner, pendingPackets.data, length, backlogType);
    }
    if (frameBacklog && !packetBacklog && pollBudget != 0) {
        frameBacklog = false;
        SplitFrames(owner, receiveBuffer, receiveBuffer);
    }
    return left;
}

bool vxSocket::ReadStream(vxServer* owner)
{
    pollBudget = kPacketsPerPoll;
    frameBudget = kFramesPerPoll;
    const bool took = ReadShare(owner);
    pollBudget = frameBudget = -1;
    return took;
}

bool vxSocket::ReadShare(vxServer* owner)
{
    if (Socket_IsWebSocketKind(kind) && !server)
        return ReadWebSocketMessages(owner);
    bool took = TakeBacklog(owner);
    int32_t length = 0;
    if (!HasBacklog() && pollBudget != 0 && !frameError && !closeReceived && ReadStreamBytes(&length)) {
        took = true;
        if (kind == eSocketType_ws && server)
            SplitFrames(owner, receiveBuffer, receiveBuffer + length);
        else
            SplitPackets(owner, receiveBuffer, length, kMessageTypeNone);
    }
    // The pongs the read's pings asked for.
    if (outgoing.waiting > 0 && kind == eSocketType_ws && server && FlushOutgoing() >= 0)
        SendWaitingPong();
    // A frame that breaks the protocol ends the connection at once, a Close once what waits has gone.
    if (frameError)
        Close();
    return took && !frameError && !closeReceived;
}

int32_t vxSocket::TakeDatagram(uint8_t** buffer, int32_t* size)
{
    const int32_t count = BytesAvailable();
    // An empty datagram at the head shows no bytes but must still be taken,
    // or it would hold back every one behind it.
    if (count <= 0 && host::SocketPollReadable(handle) != 1)
        return -1;
    if (count > *size) {
        *size += kDatagramGrowth;
        *buffer = static_cast<uint8_t*>(LX_REALLOC(*buffer, uint64_t(*size)));
    }
    char sender[16];
    int32_t senderPort = 0;
    const int32_t length = ReadFrom(*buffer, *size, 0, sender, &senderPort);
    // A stream read as datagrams (kinds 4 and 5) is at its end.
    if (length < 0 || (length == 0 && kind != eSocketType_UDP))
        return -1;
    std::copy(sender, sender + sizeof sender, ip);
    port = senderPort;
    return length;
}

void vxSocket::ReadDatagrams()
{
    for (int32_t taken = 0; taken < kPacketsPerPoll; ++taken) {
        const int32_t length = TakeDatagram(&receiveBuffer, &receiveSize);
        if (length < 0)
            return;
        uint8_t* payload = receiveBuffer;
        int32_t payloadLength = length;
        if (length == 0 ||
            (reliable && !Reliable_Unpack(id, receiveBuffer, length, ip, port, &payload, &payloadLength)))
            continue;
        Deliver(payloadLength, payload, kMessageTypeNone);
    }
}

int32_t vxSocket::GetPeerName()
{
    host::SocketAddressV4 peer;
    if (host::SocketPeerName(handle, &peer) != 0)
        return 0;
    Winsock_FormatAddress(peer.address, ip);
    otherPort = host::PortFromNetwork(peer.port);
    return otherPort;
}
