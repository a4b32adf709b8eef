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
#include "Platform/Support_Various.h"

int64_t g_IdleGiveBack = kIdleGiveBack;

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
    // On a framed connection a header cut short by the stream waits for its
    // rest like a packet does. A raw one takes what came as it is, unless the
    // cut is the read's own and the rest may wait in the system.
    if ((framed || readCut) && Network_StartsLikeHeader(run, length))
        return 0;
    if (length < int32_t(kFramedHeaderSize))
        return length;
    const int32_t announced = Network_AnnouncedLength(run);
    if (announced > length)
        return 0;
    return announced > 0 ? announced : length;
}

bool vxSocket::ReadsFrames() const
{
    return kind == eSocketType_ws && server && state != kSocketStateAwaitingUpgrade;
}

int32_t vxSocket::Tally(const uint8_t* run, int32_t length, PollShare* tally) const
{
    const bool frames = ReadsFrames();
    int32_t at = 0;
    while (tally->packets < pollBudget && (!frames || tally->frames < frameBudget) && at < length) {
        if (!frames) {
            const int32_t packet = NextPacket(run + at, length - at);
            if (packet == 0)
                break;
            at += packet;
            ++tally->packets;
            continue;
        }
        WebSocketFrameHeader header;
        const uint64_t available = uint64_t(length - at);
        if (WebSocket_ReadFrameHeader(run + at, available, &header) == WebSocketHeaderRead::Incomplete ||
            header.payloadLength > available - header.headerLength)
            break;
        at += int32_t(header.headerLength + header.payloadLength);
        ++tally->frames;
        if (header.fin && header.opcode <= kWebSocketOpBinary)
            ++tally->packets;
    }
    return at;
}

int32_t vxSocket::KeptRest() const
{
    if (ReadsFrames()) {
        WebSocketFrameHeader header;
        const uint64_t kept = uint64_t(pendingFrames.used);
        if (kept == 0 ||
            WebSocket_ReadFrameHeader(pendingFrames.data, kept, &header) == WebSocketHeaderRead::Incomplete)
            return 0;
        const uint64_t whole = header.headerLength + header.payloadLength;
        return whole > kept && whole - kept <= uint64_t(INT32_MAX) ? int32_t(whole - kept) : 0;
    }
    if (pendingPackets.used < int32_t(kFramedHeaderSize))
        return 0;
    const int32_t announced = Network_AnnouncedLength(pendingPackets.data);
    return announced > pendingPackets.used ? announced - pendingPackets.used : 0;
}

void vxSocket::SplitPackets(vxServer* owner, uint8_t* run, int32_t length, int32_t messageType)
{
    // A raw connection's WebSocket message is never joined to the next: what
    // is left of it when a header announces more than it holds goes as it is.
    const bool wholeMessage = !framed && messageType != kMessageTypeNone;
    // A client its server dropped while its bytes were read takes no more of them.
    while (length > 0 && state != kSocketStateClosed) {
        if (pendingPackets.used > 0) {
            if (pendingPackets.Append(run, length)) {
                run = pendingPackets.data;
                length = pendingPackets.used;
            }
            pendingPackets.Clear();
        }
        int32_t packet = NextPacket(run, length);
        if (packet == 0 && wholeMessage)
            packet = length;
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
    lastReceived = Timing_Microseconds();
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
        // A raw connection never joins a message to the next: one that holds
        // less than its header announces goes as it is.
        if (!framed)
            packet = std::min(packet, length);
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

// Reads what is waiting into one buffer, so that a packet that arrives whole
// in the reads is one run: a read that fills the buffer grows it by half and
// reads on, so the buffer settles at a size that takes the peer's usual
// burst at once. The reads stop once the bytes hold the whole packets (or
// frames) the poll's share takes, so a burst of tiny packets is read a share
// at a time, not the byte share at once.
bool vxSocket::ReadStreamBytes(int32_t* length)
{
    receivedLength = 0;
    *length = 0;
    if (!receiveBuffer)
        return false;
    const int32_t limit = byteBudget < 0 ? kStreamBytesPerPoll : byteBudget;
    // The first read asks what the share would take at the size of the
    // units the last read counted (16 KiB at least, 16 KiB while that is not
    // known); each read after it asks as much as was read before it.
    int64_t first = kStreamGrowth;
    if (unitBytes > 0)
        first = std::max<int64_t>(kStreamGrowth, int64_t(unitBytes) * (unitIsFrame ? frameBudget : pollBudget));
    // Where the next packet or frame to count starts, past the rest of one cut short by an earlier read.
    PollShare tally{0, 0, 0};
    int32_t scan = KeptRest();
    bool restCounted = scan == 0;
    int32_t got = 0;
    readCut = true;
    while (got < limit) {
        if (got == receiveSize)
            AllocReceiveBuffer(std::min(receiveSize + std::max(kStreamGrowth, receiveSize / 2), limit));
        const int32_t ask = int32_t(
            std::min<int64_t>(std::min(receiveSize, limit) - got, std::max<int64_t>(first, got)));
        const int32_t read = ReadWaiting(receiveBuffer + got, ask);
        if (read == 0 || (read < 0 && host::SocketLastError() != host::kSocketErrorWouldBlock))
            streamEnded = true;
        if (read < ask)
            readCut = false;
        if (read < 1)
            break;
        got += read;
        if (!restCounted && got >= scan) {
            restCounted = true;
            ++tally.frames;
            ++tally.packets;
        }
        if (restCounted && scan < got)
            scan += Tally(receiveBuffer + scan, got - scan, &tally);
        if (read < ask || tally.packets >= pollBudget || (ReadsFrames() && tally.frames >= frameBudget))
            break;
    }
    if (tally.packets > 0 || tally.frames > 0) {
        unitIsFrame = tally.packets == 0;
        unitBytes = std::max(scan / (unitIsFrame ? tally.frames : tally.packets), 1);
    }
    // A cut at the share's end that left nothing in the system is the end of what came.
    if (readCut)
        readCut = BytesAvailable() > 0;
    receivedLength = got;
    *length = got;
    if (got == 0)
        return false;
    if (byteBudget > 0)
        byteBudget -= got;
    lastReceived = Timing_Microseconds();
    return true;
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
    streamEnded = readCut = false;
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

bool vxSocket::ReadStream(vxServer* owner, PollShare* share)
{
    PollShare own;
    PollShare* taken = share ? share : &own;
    pollBudget = std::max(taken->packets, 0);
    frameBudget = std::max(taken->frames, 0);
    byteBudget = std::max(taken->bytes, 0);
    const bool took = ReadShare(owner);
    taken->packets = pollBudget;
    taken->frames = frameBudget;
    taken->bytes = byteBudget;
    pollBudget = frameBudget = byteBudget = -1;
    return took;
}

bool vxSocket::ReadShare(vxServer* owner)
{
    if (Socket_IsWebSocketKind(kind) && !server)
        return ReadWebSocketMessages(owner);
    bool took = TakeBacklog(owner);
    int32_t length = 0;
    if (!HasBacklog() && pollBudget != 0 && frameBudget != 0 && byteBudget != 0 && !frameError && !closeReceived &&
        ReadStreamBytes(&length)) {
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
    lastReceived = Timing_Microseconds();
    return length;
}

void vxSocket::GiveBackIdle(int64_t now)
{
    if (now - lastReceived <= g_IdleGiveBack || HasBacklog())
        return;
    const int32_t first = server ? kClientReceiveBufferSize : kSocketReceiveBufferSize;
    if (receiveBuffer && receiveSize > first) {
        AllocReceiveBuffer(first);
        receivedLength = 0;
    }
    pendingPackets.Fit();
    pendingFrames.Fit();
    if (messageUsed == 0 && messageBuffer) {
        MemoryManager_Free(messageBuffer);
        messageBuffer = nullptr;
        messageCapacity = 0;
    }
    MemoryManager_Free(writeBuffer);
    writeBuffer = nullptr;
    writeSize = 0;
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
