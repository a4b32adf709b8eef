// The socket object of the network builtins: client sockets, the listening
// socket of a server and the clients it accepts, datagram sockets and
// WebSocket clients. Every member runs with SocketMutex held by the caller.
#pragma once

#include <cstdint>

#include "Files/Networking/Socket/ByteStore.h"
#include "Files/Networking/Socket/Outgoing.h"
#include "Files/Networking/WebSocket/WebSocket_Frame.h"
#include "host/net/Socket.h"

class IBuffer;
class vxServer;
class WebSocketClient;
struct WebSocketURL;

constexpr int32_t eSocketType_TCP = 0;
constexpr int32_t eSocketType_UDP = 1;
constexpr int32_t eSocketType_Bluetooth = 2;
constexpr int32_t eSocketType_ws = 6;
constexpr int32_t eSocketType_wss = 7;

inline bool Socket_IsStreamKind(int32_t kind)
{
    return kind >= 0 && kind < 8 && ((0xC9 >> kind) & 1) != 0;
}

inline bool Socket_IsDatagramKind(int32_t kind)
{
    return kind == 1 || kind == 4 || kind == 5;
}

inline bool Socket_IsWebSocketKind(int32_t kind)
{
    return kind == eSocketType_ws || kind == eSocketType_wss;
}

// States of a server's client.
constexpr int32_t kSocketStateNew = 0;
constexpr int32_t kSocketStateAwaitingAnswer = 1;
constexpr int32_t kSocketStateConnected = 2;
constexpr int32_t kSocketStateClosed = 3;
constexpr int32_t kSocketStateAwaitingUpgrade = 4;

// Message types of data that came over a WebSocket; none for other data.
constexpr int32_t kMessageTypeNone = 0;
constexpr int32_t kMessageTypeBinary = 1;
constexpr int32_t kMessageTypeText = 2;

// Results of vxSocket::ReadExact.
constexpr int32_t kReadExactMismatch = 0;
constexpr int32_t kReadExactWaiting = 1;
constexpr int32_t kReadExactDone = 2;

// Results of vxSocket::ProcessLXSHandshake.
constexpr int32_t kHandshakeFailed = 0;
constexpr int32_t kHandshakeWaiting = 1;
constexpr int32_t kHandshakeDone = 2;

constexpr int32_t kSocketReceiveBufferSize = 65536;
// The most packets (datagrams, framed packets, WebSocket messages) one poll
// hands over, the most WebSocket frames (pings and fragments too) it cuts,
// and the most bytes it reads from streams: a client socket has this share
// of its own, a server's clients share one between them. Peers that flood
// them cannot hold a frame, and what is left waits in the system or in the
// sockets' stores for the next poll.
constexpr int32_t kPacketsPerPoll = 1024;
constexpr int32_t kFramesPerPoll = 16384;
constexpr int32_t kStreamBytesPerPoll = 4 << 20;
constexpr int32_t kClientReceiveBufferSize = 4096;
// Microseconds a connection takes nothing before it gives back the buffers a
// burst grew: its receive buffer shrinks to its first size, and its stores
// to what they hold.
constexpr int64_t kIdleGiveBack = 1'000'000;
extern int64_t g_IdleGiveBack;

// What a poll may still take: packets handed over, frames cut, stream bytes read.
struct PollShare {
    int32_t packets = kPacketsPerPoll;
    int32_t frames = kFramesPerPoll;
    int32_t bytes = kStreamBytesPerPoll;

    bool Spent() const { return packets <= 0 || frames <= 0 || bytes <= 0; }
};

// Takes one from what is left of a poll's share: false once it is spent. A
// share of -1 has no end: the splitters called outside a poll take all.
inline bool Socket_TakeShare(int32_t* share)
{
    if (*share == 0)
        return false;
    if (*share > 0)
        --*share;
    return true;
}

class vxSocket {
public:
    explicit vxSocket(int32_t kind);
    // A client a server accepted, around its handle.
    vxSocket(host::SocketHandle handle, int32_t kind, bool withReceiveBuffer);
    ~vxSocket();
    vxSocket(const vxSocket&) = delete;
    vxSocket& operator=(const vxSocket&) = delete;

    void Reset(int32_t kind);
    void AllocReceiveBuffer(int32_t size);
    void FreeBuffers();
    void DeleteWebSocketClient();

    // The operating system's side (Winsock layer).
    void Open();
    int32_t OpenServerSocket();
    int32_t Bind(const host::SocketAddressV4& address);
    int32_t Listen(int32_t backlog);
    // The new connection's handle; invalid when none waited or the accept
    // failed (the caller logs the failure).
    host::SocketHandle Accept();
    int32_t ConnectWrap(const char* hostName, int32_t toPort);
    int32_t PollConnect();
    int32_t BytesAvailable();
    int32_t Read(void* buffer, int32_t size, int32_t flags);
    // What is waiting, without waiting for more (see host::SocketReceiveWaiting).
    int32_t ReadWaiting(void* buffer, int32_t size);
    int32_t Write(const void* bytes, int32_t length);
    // The sender's dotted address goes into addressText (16 bytes), its port in host order.
    int32_t ReadFrom(void* buffer, int32_t size, int32_t flags, char* addressText, int32_t* port);
    int32_t SendTo(const char* hostName, int32_t toPort, const void* bytes, int32_t length);
    // As SendTo, to an address already resolved: 0, -2 or -3.
    int32_t SendToAddress(const host::SocketAddressV4& to, const void* bytes, int32_t length);
    int32_t SendBroadcast(int32_t port, const void* bytes, int32_t length);
    int32_t SetTimeouts(int32_t receiveMilliseconds, int32_t sendMilliseconds);
    int32_t SetLinger();
    // Closes the connection; what waits for it goes with it (a reset tells
    // its peer).
    void Close();
    // Closes with a reset: a peer still owed bytes reads an error where a
    // plain close would show it a clean end of a cut stream.
    void Abort();

    // Connecting and the handshake.
    int32_t Connect(const char* address, int32_t toPort, bool wantFramed);
    // A TCP connect without the handshake (ConnectWrap): the connection is raw.
    int32_t ConnectRaw(const char* hostName, int32_t toPort);
    void UpdateConnection();
    int32_t ProcessLXSHandshake();
    int32_t ReadExact(uint8_t* destination, int32_t n);
    void StartWebSocket();

    // Reading.
    // What the last poll left first, then what waits now, within the share
    // (a whole share of its own when none is given), which is left with what
    // was not taken; it reads no more than the share's packets take. False
    // when nothing was taken, or when the peer broke or closed the WebSocket protocol.
    bool ReadStream(vxServer* owner, PollShare* share = nullptr);
    // The peer ended the stream, the connection failed, or the peer broke or
    // closed the WebSocket protocol: nothing more will be read.
    bool Ended() const { return streamEnded || frameError || closeReceived; }
    // The WebSocket protocol ended it: the peer sent its Close, or broke the protocol.
    bool EndedByProtocol() const { return frameError || closeReceived; }
    // Cuts a run of received bytes into packets for the owner (none: the
    // game), while the poll's share lasts; the rest is kept for the next poll.
    void SplitPackets(vxServer* owner, uint8_t* run, int32_t length, int32_t messageType);
    // Whole packets or frames that the last poll's share left for the next.
    bool HasBacklog() const { return packetBacklog || frameBacklog; }
    // Once the connection has taken nothing for g_IdleGiveBack, the buffers a
    // burst grew are given back.
    void GiveBackIdle(int64_t now);
    // What the last connection left unread goes with it, as what its system
    // socket held does: a packet cut short, and the packets past a poll's share.
    void ForgetReceived();
    // Reads the datagrams waiting, kPacketsPerPoll at most; empty ones are dropped.
    void ReadDatagrams();
    // Takes the datagram at the head of the queue into *buffer (grown, with
    // *size, when it is longer) and its sender into ip and port: its
    // length, 0 for an empty one, or -1 when none waits or the read failed.
    int32_t TakeDatagram(uint8_t** buffer, int32_t* size);
    int32_t GetPeerName();
    void Deliver(int32_t length, const uint8_t* block, int32_t messageType);
    bool UnpackWebSocket(uint8_t** cursor, uint8_t** end, uint8_t** message, int32_t* length, bool* isText);

    // Sending.
    // True once the connection is ready for the script's bytes: connected
    // and, when framed, past its handshake; a WebSocket client, past its upgrade.
    bool ReadyForScript() const;
    // A script's bytes on a stream socket, the pieces one after the other:
    // the connection takes what it can now and the rest waits in the
    // outgoing queue, behind what already waits, for later sends and network
    // polls; all of them wait while the connection is not ready for them.
    // Their length; -1, with nothing taken, when they would take the bytes
    // waiting in all queues past the bound, when the socket was let go or
    // closed, when it is a server's client not yet connected, or when the
    // send failed. A datagram socket sends them at once (the send's result).
    int32_t WriteStream(const host::SocketPiece* pieces, int count);
    int32_t WriteStream(const uint8_t* bytes, int32_t length);
    // As WriteStream without the bound and the let-go test (the debugger's
    // replies): their length, or -1 when the send failed.
    int32_t QueueSend(const host::SocketPiece* pieces, int count);
    // Writes what waits until the connection takes no more: the bytes taken,
    // or -1 when the write failed.
    int64_t FlushOutgoing();
    int64_t OutgoingWaiting() const { return outgoing.waiting; }
    void DropOutgoing();
    // Writes what waits, and lets the socket go when the write fails or when
    // bytes waited and the connection took none for the time-out; nothing
    // while the connection is not ready for the script's bytes (what waits
    // goes once it is, and is dropped when its connect or handshake fails).
    void TendOutgoing(int64_t now);
    // A server's client is marked for its server to disconnect at its next
    // poll, with a reset; a client socket's connection is reset as lost.
    // What waits is dropped.
    void LetGo(const char* why, int64_t value);
    // The engine's own protocol bytes (greetings, confirmations, upgrade
    // answers, pongs, close frames): never refused by the bound, nor held for
    // a handshake. Their length, or -1 when the send failed.
    int32_t SendOwn(const uint8_t* bytes, int32_t length);
    // One unfragmented, unmasked WebSocket frame of such bytes (a server's client).
    int32_t SendOwnFrame(uint8_t opcode, const uint8_t* payload, int32_t n);
    int32_t WritePacket(const uint8_t* payload, int32_t n);
    int32_t SendToPacket(const char* hostName, int32_t toPort, const uint8_t* payload, int32_t n, bool withHeader);
    int32_t SendWebSocket(const uint8_t* payload, int32_t n, bool withHeader, bool text);

    host::SocketHandle handle = host::kInvalidSocket;
    host::SocketHandle broadcastHandle = host::kInvalidSocket;
    int32_t kind = 0;
    int32_t ioFlags = 0;
    host::SocketAddressV4 acceptAddress;
    int32_t state = kSocketStateNew;
    bool debugger = false;
    bool connecting = false;
    bool webSocketConnecting = false;
    // A client socket: the connect asked for the framed handshake. A server's
    // client: the server has it. A raw connection takes bytes as they come.
    bool framed = false;
    bool handshakeWanted = false;
    bool handshaking = false;
    bool reliable = false;
    int32_t handshakeStep = 0;
    int64_t stepStart = 0;
    int64_t connectStart = 0;
    IBuffer* debuggerBuffer = nullptr;
    uint8_t* receiveBuffer = nullptr;
    int32_t receiveSize = 0;
    // Bytes the last stream read put at the start of receiveBuffer.
    int32_t receivedLength = 0;
    uint8_t* writeBuffer = nullptr;
    int32_t writeSize = 0;
    ByteStore pendingPackets;
    ByteStore pendingFrames;
    // Bytes the connection has not taken yet.
    Outgoing outgoing;
    // A server's client whose connection took nothing for the time-out, or
    // whose send failed: its sends fail until the server disconnects it.
    bool letGo = false;
    int32_t id = -1;
    char ip[64] = {};
    int32_t port = 0;
    int32_t otherPort = 0;
    int32_t receiveTimeout = 120;
    int32_t sendTimeout = 120;
    char* subProtocol = nullptr;
    WebSocketURL* url = nullptr;
    WebSocketClient* webSocket = nullptr;
    vxServer* server = nullptr;
    uint8_t* messageBuffer = nullptr;
    int32_t messageCapacity = 0;
    int32_t messageUsed = 0;
    bool messageIsText = false;

private:
    // What the current poll may still take: packets handed over, frames
    // cut, stream bytes read; -1 outside a poll.
    int32_t pollBudget = -1;
    int32_t frameBudget = -1;
    int32_t byteBudget = -1;
    // A read found the end of the stream, or failed.
    bool streamEnded = false;
    // The last stream read stopped at the poll's share or at the buffer's
    // end, not at the end of what waited: more may wait in the system.
    bool readCut = false;
    // When the connection last brought bytes (microsecond clock).
    int64_t lastReceived = 0;
    // Bytes of a packet (on a WebSocket server's client, of a message; of a
    // frame when no message ended) in the last read that counted one; 0 before.
    int32_t unitBytes = 0;
    bool unitIsFrame = false;
    // pendingPackets holds whole packets the last poll had no share left
    // for, of the message type given; pendingFrames, whole frames.
    bool packetBacklog = false;
    int32_t backlogType = kMessageTypeNone;
    bool frameBacklog = false;
    // A frame that can never be taken (too long, a control frame over 125
    // bytes, an unknown opcode) ends the connection.
    bool frameError = false;
    // The peer of a server's WebSocket client sent its Close.
    bool closeReceived = false;
    // The latest ping not answered yet: its pong waits until the one before it
    // was taken, so that a peer that pings and never reads holds one at most.
    bool pingWaiting = false;
    int32_t pingLength = 0;
    uint8_t pingPayload[kWebSocketControlCap] = {};
    // Where the last pong queued ends in the outgoing queue's bytes.
    int64_t pongEnd = 0;

    void HandOver(vxServer* owner, const uint8_t* packet, int32_t length, int32_t messageType);
    // The length of the packet at the start of the run; 0 while it has not fully arrived.
    int32_t NextPacket(const uint8_t* run, int32_t length) const;
    // Counts what a run holds for the poll's share: whole packets, or on a
    // WebSocket server's client whole frames and the messages they end, from
    // the start of the run until the tally reaches the share. The bytes counted.
    int32_t Tally(const uint8_t* run, int32_t length, PollShare* tally) const;
    // Where the packet or frame kept from an earlier read ends in the run
    // that follows it; 0 when that cannot be told yet.
    int32_t KeptRest() const;
    bool ReadsFrames() const;
    bool ReadWebSocketMessages(vxServer* owner);
    // ReadStream within the poll's shares.
    bool ReadShare(vxServer* owner);
    // Reads what waits into the receive buffer, growing it, until the bytes
    // hold what the packet share takes or the byte share is spent; false
    // when nothing was read.
    bool ReadStreamBytes(int32_t* length);
    // Cuts a WebSocket server's client's frames into messages and their
    // packets while the poll's share lasts; the frames left wait in pendingFrames.
    void SplitFrames(vxServer* owner, uint8_t* cursor, uint8_t* end);
    // Hands over what the last poll left; true when it left anything.
    bool TakeBacklog(vxServer* owner);
    bool MayLendReceiveBuffer(const uint8_t* packet, int32_t length, int32_t payloadLength) const;
    int32_t LendReceiveBuffer(int32_t offset, int32_t payloadLength);
    int32_t HandshakeWaiting();
    // The bound admits a script's send of length bytes: tested against what
    // would still wait after the bytes the connection takes at once.
    bool Admits(int64_t length, bool ready) const;
    // Queues the pieces, the connection taking what it can of them first when sendNow.
    int32_t Enqueue(const host::SocketPiece* pieces, int count, bool sendNow);
    // A connect and its handshake are done: the script's bytes may go.
    void OpenToScript();
    // A connect or its handshake failed: the connection and what waits for it go.
    void FailConnect();
    void KeepPendingFrame(const uint8_t* frame, int32_t length);
    // The bytes kept from earlier reads become the start of the new ones.
    void TakePendingFrames(uint8_t** cursor, uint8_t** end);
    // The head of a WebSocket client's upgrade request, up to its empty
    // line; false while more of it must arrive.
    bool TakeUpgradeRequest(uint8_t** cursor, uint8_t** end, uint8_t** message, int32_t* length);
    // Queues the ping's pong, or keeps the ping for the pong after the one
    // queued; what a read's pings ask goes out once the read is cut, so that
    // a flood of pings costs a write or two, not one each.
    void AnswerPing(const uint8_t* payload, int32_t length);
    // The latest ping's pong once the one before it was taken; written now,
    // when asked, if nothing waits before it.
    void SendWaitingPong(bool now = true);
    void GrowWriteBuffer(int32_t size);
};
