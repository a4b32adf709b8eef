// IPv4 sockets for the engine's network code. Failures give -1 (or an
// invalid handle) and leave their cause for SocketLastError, as the codes the
// engine's error texts are keyed by. Sends never raise SIGPIPE, and calls
// interrupted by a signal are made again.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

using SocketHandle = int;
constexpr SocketHandle kInvalidSocket = -1;

// The codes of SocketLastError.
constexpr int kSocketErrorInterrupted = 10004;
constexpr int kSocketErrorBadHandle = 10009;
constexpr int kSocketErrorAccess = 10013;
constexpr int kSocketErrorFault = 10014;
constexpr int kSocketErrorInvalid = 10022;
constexpr int kSocketErrorTooManyFiles = 10024;
constexpr int kSocketErrorWouldBlock = 10035;
constexpr int kSocketErrorInProgress = 10036;
constexpr int kSocketErrorAlready = 10037;
constexpr int kSocketErrorNotSocket = 10038;
constexpr int kSocketErrorNoDestination = 10039;
constexpr int kSocketErrorWrongProtocol = 10041;
constexpr int kSocketErrorNoProtocol = 10043;
constexpr int kSocketErrorNotSupported = 10045;
constexpr int kSocketErrorIsConnected = 10056;
constexpr int kSocketErrorTimedOut = 10060;
constexpr int kSocketErrorRefused = 10061;
constexpr int kSocketErrorNoService = 10108;
// A cause outside the table above.
constexpr int kSocketErrorOther = 10000;

constexpr uint16_t kAddressFamilyIPv4 = 2;

// A 16-byte IPv4 address: family, port in network order, the four address
// bytes, eight zero bytes.
struct SocketAddressV4 {
    uint16_t family = kAddressFamilyIPv4;
    uint16_t port = 0;
    uint8_t address[4] = {};
    uint8_t zero[8] = {};
};
static_assert(sizeof(SocketAddressV4) == 16);

uint16_t PortToNetwork(uint16_t port);
uint16_t PortFromNetwork(uint16_t port);

// The code of the last failed call on this thread (0 when it was none).
int SocketLastError();

SocketHandle SocketOpenStream();
SocketHandle SocketOpenDatagram();
// Nothing for an invalid handle.
void SocketClose(SocketHandle socket);

enum class SocketOption { NoDelay, ReuseAddress, Broadcast };
int SocketSetOption(SocketHandle socket, SocketOption option, int value);
int SocketSetLinger(SocketHandle socket, bool on, int seconds);
int SocketSetNonBlocking(SocketHandle socket, bool on);
int SocketSetReceiveTimeout(SocketHandle socket, int milliseconds);
int SocketSetSendTimeout(SocketHandle socket, int milliseconds);

int SocketBind(SocketHandle socket, const SocketAddressV4& address);
// The longest queue of connections waiting to be accepted: a listen that
// asks for it gets the system's own limit.
constexpr int kSocketBacklogLongest = 0x7fffffff;
int SocketListen(SocketHandle socket, int backlog);
// As Winsock's accept, the new socket takes the listening socket's non-blocking mode.
SocketHandle SocketAccept(SocketHandle socket, SocketAddressV4* peer);
// 0 connected; -1 with kSocketErrorWouldBlock when a non-blocking connect is
// under way, with kSocketErrorIsConnected when the socket is connected already.
int SocketConnect(SocketHandle socket, const SocketAddressV4& address);
// Waits until the socket can be read or written, at most the milliseconds
// given (0 does not wait): 1 ready, 0 not yet, -1 the wait failed.
int SocketWaitReady(SocketHandle socket, int milliseconds);
// As SocketWaitReady, for writing only or reading only, without waiting.
int SocketPollWritable(SocketHandle socket);
int SocketPollReadable(SocketHandle socket);
// The pending error of the socket (SO_ERROR) as a code; -1 when it cannot be read.
int SocketPendingError(SocketHandle socket);
// Bytes waiting to be read; -1 when that cannot be told.
int SocketBytesAvailable(SocketHandle socket);
// True once the peer ended its stream or the connection failed: nothing
// more will arrive than what waits to be read.
bool SocketPeerEnded(SocketHandle socket);
int SocketPeerName(SocketHandle socket, SocketAddressV4* peer);
// The address the socket is bound to, its port chosen by the system when 0 was asked.
int SocketLocalName(SocketHandle socket, SocketAddressV4* local);

int SocketReceive(SocketHandle socket, void* buffer, int size, int flags);
// What is waiting, without waiting for more: 0 at the end of the stream, -1
// with kSocketErrorWouldBlock when nothing is waiting.
int SocketReceiveWaiting(SocketHandle socket, void* buffer, int size);
int SocketSend(SocketHandle socket, const void* bytes, int length, int flags);

// One run of bytes of a gathered send.
struct SocketPiece {
    const void* bytes = nullptr;
    size_t length = 0;
};
// The most pieces one SocketSendNow hands the system.
constexpr int kSocketPieceLimit = 64;

// What the connection takes now of the pieces, one after the other, without
// waiting, whatever the socket's blocking mode: the bytes taken, 0 when it
// takes none now, or -1 when the send failed (SocketLastError). Pieces past
// kSocketPieceLimit are not offered.
int64_t SocketSendNow(SocketHandle socket, const SocketPiece* pieces, int count);
// Bytes the connection would take now without waiting, a lower estimate
// of what SocketSendNow would take: 0 when it takes none or that cannot be told.
int64_t SocketSendRoom(SocketHandle socket);
// Ends the sending half: the peer reads the end of the stream once it has
// read what was sent before.
int SocketShutdownSend(SocketHandle socket);
// Bytes the system still holds to send, or sent and not yet acknowledged by
// the peer; 0 once the connection broke, -1 when that cannot be told.
int64_t SocketUnsentBytes(SocketHandle socket);
// What the peer of a connection takes, as the system sees it: the bytes it
// has acknowledged from the start (-1 when that cannot be told), which its
// reading makes room for, and the room its receive window offers now (0 when
// that cannot be told).
struct SocketPeerTaking {
    int64_t acknowledged = -1;
    int64_t window = 0;
};
SocketPeerTaking SocketTakingOf(SocketHandle socket);
int SocketReceiveFrom(SocketHandle socket, void* buffer, int size, int flags, SocketAddressV4* sender);
int SocketSendTo(SocketHandle socket, const void* bytes, int length, int flags, const SocketAddressV4& to);

// One datagram of a batch: for a send, its bytes and destination; for a
// receive, the buffer and its capacity, then the length received and the
// sender. result is the length sent or received, or -1 with the cause in
// error (a SocketLastError code).
struct SocketDatagram {
    void* bytes = nullptr;
    int length = 0;
    SocketAddressV4 address;
    int result = -1;
    int error = 0;
};

// Sends every datagram of the batch, in order, with as few system calls as
// the system allows. Each datagram gets its own result: one that fails does
// not keep the ones after it from leaving. Returns how many were sent.
int SocketSendBatch(SocketHandle socket, SocketDatagram* datagrams, int count, int flags);
// Receives up to count waiting datagrams in one call, oldest first; returns
// how many (0 when none was waiting on a non-blocking socket), or -1 on
// another failure (SocketLastError).
int SocketReceiveBatch(SocketHandle socket, SocketDatagram* datagrams, int count, int flags);

// Dotted text, the only form taken without a name lookup (as inet_addr).
bool SocketParseDotted(const char* text, uint8_t address[4]);
// The first IPv4 address of a host name: 0, or the lookup's failure code.
int SocketLookUp(const char* host, uint8_t address[4]);

// Connections a listening socket holds ready to be accepted; -1 when that cannot be told.
int64_t SocketAcceptQueue(SocketHandle listening);

// The most descriptors the process may hold open, sockets and files
// together (its soft limit); INT64_MAX without a limit, 0 when that cannot be told.
int64_t SocketDescriptorLimit();

// Where the engine binds its sockets (every local address at first) and
// where broadcasts go (255.255.255.255 at first); tests keep both on loopback.
void SocketSetBindAddress(const uint8_t address[4]);
SocketAddressV4 SocketBindAddress(uint16_t port);
void SocketSetBroadcastAddress(const uint8_t address[4]);
SocketAddressV4 SocketBroadcastAddress(uint16_t port);

}  // namespace host
