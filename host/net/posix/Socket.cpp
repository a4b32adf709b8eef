// IPv4 sockets on POSIX.
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sock_diag.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "host/net/Socket.h"
#include "host/net/posix/SocketErrors.h"

namespace host {

namespace {

// Both addresses are kept in host order and turned to network order by AddressAt. They are atomic,
// so one thread can set them while another builds an address.
std::atomic<uint32_t> g_bindAddress{INADDR_ANY};
std::atomic<uint32_t> g_broadcastAddress{INADDR_BROADCAST};

// The port and the address bytes are in network order on both sides, so they are copied as they
// are; converting here would swap them twice.
sockaddr_in ToSystem(const SocketAddressV4& address)
{
    sockaddr_in system{};
    system.sin_family = AF_INET;
    system.sin_port = address.port;
    std::memcpy(&system.sin_addr, address.address, 4);
    return system;
}

void FromSystem(const sockaddr_in& system, SocketAddressV4* address)
{
    *address = SocketAddressV4{};
    address->port = system.sin_port;
    std::memcpy(address->address, &system.sin_addr, 4);
}

// Takes both values in host order: 0x7F000001 with port 80 gives the bytes 127, 0, 0, 1 and the
// port in network order.
SocketAddressV4 AddressAt(uint32_t hostOrder, uint16_t port)
{
    SocketAddressV4 address;
    address.port = PortToNetwork(port);
    const uint32_t network = htonl(hostOrder);
    std::memcpy(address.address, &network, 4);
    return address;
}

// The inverse for the address: the bytes 192, 168, 0, 1 give 0xC0A80001. The copy avoids reading a
// byte array through a pointer that may not be aligned.
uint32_t HostOrder(const uint8_t address[4])
{
    uint32_t network;
    std::memcpy(&network, address, 4);
    return ntohl(network);
}

int SetInt(SocketHandle socket, int level, int name, int value)
{
    return setsockopt(socket, level, name, &value, sizeof value);
}

int SetTimeout(SocketHandle socket, int name, int milliseconds)
{
    timeval time{};
    // Split into seconds and microseconds: 1500 becomes 1 and 500000. Zero in both means no
    // timeout to the system.
    time.tv_sec = milliseconds / 1000;
    time.tv_usec = (milliseconds % 1000) * 1000;
    return setsockopt(socket, SOL_SOCKET, name, &time, sizeof time);
}

// Runs a call again while a signal interrupts it.
template <typename Call>
auto Retried(Call call)
{
    for (;;) {
        const auto result = call();
        // errno has a meaning only after a negative result, so the result is tested first. Other
        // failures go back to the caller with errno untouched.
        if (result >= 0 || errno != EINTR)
            return result;
    }
}

// One end's address through getpeername or getsockname.
int NameOf(int (*get)(int, sockaddr*, socklen_t*), SocketHandle socket, SocketAddressV4* address)
{
    sockaddr_in system{};
    // The system reads the length as the room it has and writes back what it used, so it must be
    // set before the call.
    socklen_t length = sizeof system;
    if (get(socket, reinterpret_cast<sockaddr*>(&system), &length) != 0)
        return -1;
    FromSystem(system, address);
    return 0;
}

// Asks without waiting: 1 when ready, 0 when not, -1 on failure. poll also reports errors and
// hang-ups that were not asked for, so 1 can mean that the next call will fail at once.
int PollNow(SocketHandle socket, short events)
{
    pollfd entry{socket, events, 0};
    const int result = Retried([&] { return poll(&entry, 1, 0); });
    return result < 0 ? -1 : result;
}

// The most datagrams one batch call hands the system.
constexpr int kBatchLimit = 64;

// The system's records for datagrams [0, count) of the batch.
struct BatchRecords {
    // These records point into the two arrays below, within the same object. A copy would still
    // point at the original's arrays, so the object has to stay in place until the system call is
    // done.
    mmsghdr messages[kBatchLimit];
    iovec parts[kBatchLimit];
    sockaddr_in addresses[kBatchLimit];

    BatchRecords(SocketDatagram* datagrams, int count, bool withAddresses)
    {
        for (int i = 0; i < count; ++i) {
            // For receiving, the addresses stay unset, as the system writes each sender there.
            if (withAddresses)
                addresses[i] = ToSystem(datagrams[i].address);
            parts[i] = {datagrams[i].bytes, size_t(datagrams[i].length)};
            messages[i] = mmsghdr{};
            messages[i].msg_hdr.msg_name = &addresses[i];
            // The system reads this as the room for an address when receiving and as the address's
            // size when sending.
            messages[i].msg_hdr.msg_namelen = sizeof addresses[i];
            messages[i].msg_hdr.msg_iov = &parts[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
    }
};

}  // namespace

uint16_t PortToNetwork(uint16_t port)
{
    return htons(port);
}

uint16_t PortFromNetwork(uint16_t port)
{
    return ntohs(port);
}

// The socket blocks until SocketSetNonBlocking says otherwise, and is closed in a program started
// with exec.
SocketHandle SocketOpenStream()
{
    return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
}

SocketHandle SocketOpenDatagram()
{
    return socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
}

void SocketClose(SocketHandle socket)
{
    if (socket != kInvalidSocket)
        close(socket);
}

int SocketSetOption(SocketHandle socket, SocketOption option, int value)
{
    switch (option) {
    case SocketOption::NoDelay:
        return SetInt(socket, IPPROTO_TCP, TCP_NODELAY, value);
    case SocketOption::ReuseAddress:
        return SetInt(socket, SOL_SOCKET, SO_REUSEADDR, value);
    case SocketOption::Broadcast:
        return SetInt(socket, SOL_SOCKET, SO_BROADCAST, value);
    }
    // A value outside the enumeration fails in the same way as a system call, with -1 and errno
    // set.
    errno = EINVAL;
    return -1;
}

// With linger on and zero seconds, a close resets the connection and drops what is unsent; with
// more seconds, the close may wait that long for the data to go.
int SocketSetLinger(SocketHandle socket, bool on, int seconds)
{
    linger value{};
    value.l_onoff = on ? 1 : 0;
    value.l_linger = seconds;
    return setsockopt(socket, SOL_SOCKET, SO_LINGER, &value, sizeof value);
}

int SocketSetNonBlocking(SocketHandle socket, bool on)
{
    // The flags are read first so that only the non-blocking bit changes and the others are kept.
    const int flags = fcntl(socket, F_GETFL);
    if (flags < 0)
        return -1;
    return fcntl(socket, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) < 0 ? -1 : 0;
}

int SocketSetReceiveTimeout(SocketHandle socket, int milliseconds)
{
    return SetTimeout(socket, SO_RCVTIMEO, milliseconds);
}

int SocketSetSendTimeout(SocketHandle socket, int milliseconds)
{
    return SetTimeout(socket, SO_SNDTIMEO, milliseconds);
}

int SocketBind(SocketHandle socket, const SocketAddressV4& address)
{
    const sockaddr_in system = ToSystem(address);
    return bind(socket, reinterpret_cast<const sockaddr*>(&system), sizeof system);
}

int SocketListen(SocketHandle socket, int backlog)
{
    return listen(socket, backlog);
}

// Gives the new connection, or -1 with errno set. The peer's address is optional and is written
// only on success.
SocketHandle SocketAccept(SocketHandle socket, SocketAddressV4* peer)
{
    sockaddr_in system{};
    socklen_t length = sizeof system;
    const int listening = fcntl(socket, F_GETFL);
    // Linux does not hand the non-blocking mode of a listening socket on to the accepted one, so
    // it is read and passed along here.
    const int flags = SOCK_CLOEXEC | (listening >= 0 && (listening & O_NONBLOCK) ? SOCK_NONBLOCK : 0);
    const SocketHandle accepted = Retried(
        [&] { return accept4(socket, reinterpret_cast<sockaddr*>(&system), &length, flags); });
    if (accepted >= 0 && peer)
        FromSystem(system, peer);
    return accepted;
}

int SocketConnect(SocketHandle socket, const SocketAddressV4& address)
{
    // The system takes a second connect after a non-blocking one finished
    // for that one's success, whatever the address: a connected socket fails.
    sockaddr_in peer{};
    socklen_t peerLength = sizeof peer;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0) {
        errno = EISCONN;
        return -1;
    }
    const sockaddr_in system = ToSystem(address);
    // An interrupted connect goes on in the background, as a non-blocking one does.
    if (connect(socket, reinterpret_cast<const sockaddr*>(&system), sizeof system) == 0)
        return 0;
    // Reported as a connect under way, so the caller has one case to handle: wait until the socket
    // is ready, then ask for its pending error.
    if (errno == EINTR)
        errno = EINPROGRESS;
    return -1;
}

// Waits until the socket can be read or written, or has an error: 1 when ready, 0 when the time
// ran out, -1 on failure. A negative time waits without limit.
int SocketWaitReady(SocketHandle socket, int milliseconds)
{
    pollfd entry{socket, POLLIN | POLLOUT, 0};
    const int result = Retried([&] { return poll(&entry, 1, milliseconds); });
    return result < 0 ? -1 : result;
}

int SocketPollWritable(SocketHandle socket)
{
    return PollNow(socket, POLLOUT);
}

int SocketPollReadable(SocketHandle socket)
{
    return PollNow(socket, POLLIN);
}

// Reading SO_ERROR also clears it, so an error is seen by one call only. The system's number goes
// through SocketErrorCode; -1 means that the question itself failed.
int SocketPendingError(SocketHandle socket)
{
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return -1;
    return SocketErrorCode(error);
}

int SocketBytesAvailable(SocketHandle socket)
{
    int count = 0;
    if (ioctl(socket, FIONREAD, &count) != 0)
        return -1;
    return count;
}

// True as soon as the peer has ended its side, even while bytes it sent earlier are still unread,
// so it does not mean that there is nothing left to receive.
bool SocketPeerEnded(SocketHandle socket)
{
    pollfd entry{socket, POLLRDHUP, 0};
    const int result = Retried([&] { return poll(&entry, 1, 0); });
    // The events are checked as well as the count, because poll also gives 1 for a descriptor that
    // is not open.
    return result == 1 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

int SocketPeerName(SocketHandle socket, SocketAddressV4* peer)
{
    return NameOf(getpeername, socket, peer);
}

int SocketLocalName(SocketHandle socket, SocketAddressV4* local)
{
    return NameOf(getsockname, socket, local);
}

int SocketReceive(SocketHandle socket, void* buffer, int size, int flags)
{
    return static_cast<int>(Retried([&] { return recv(socket, buffer, size_t(size), flags); }));
}

// The flag makes this one call non-blocking and leaves the socket's own mode alone. With nothing
// there it gives -1 and EAGAIN.
int SocketReceiveWaiting(SocketHandle socket, void* buffer, int size)
{
    return SocketReceive(socket, buffer, size, MSG_DONTWAIT);
}

int SocketSend(SocketHandle socket, const void* bytes, int length, int flags)
{
    // Without MSG_NOSIGNAL, sending to a peer that has gone would raise SIGPIPE, which ends the
    // process by default; with it the call fails with EPIPE.
    return static_cast<int>(Retried([&] { return send(socket, bytes, size_t(length), flags | MSG_NOSIGNAL); }));
}

// Sends several pieces in one call without joining them in a buffer first. The result counts bytes
// over all pieces and may stop in the middle of one. A full socket gives 0, other failures -1.
int64_t SocketSendNow(SocketHandle socket, const SocketPiece* pieces, int count)
{
    iovec parts[kSocketPieceLimit];
    // Pieces past the limit are left out and not counted, so the caller sees from the result that
    // they remain.
    const int used = std::min(count, kSocketPieceLimit);
    for (int i = 0; i < used; ++i)
        parts[i] = {const_cast<void*>(pieces[i].bytes), pieces[i].length};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = size_t(used);
    const ssize_t sent = Retried([&] { return sendmsg(socket, &message, MSG_DONTWAIT | MSG_NOSIGNAL); });
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return 0;
    return sent;
}

int64_t SocketSendRoom(SocketHandle socket)
{
    // The system takes bytes while what it holds, counted with its own
    // overhead, is below the send buffer; an eighth is left for that overhead.
    uint32_t memory[SK_MEMINFO_VARS] = {};
    socklen_t length = sizeof memory;
    // The system may fill in fewer entries than asked for. The answer is used only if it reaches
    // the queued-bytes entry; otherwise the room is given as 0.
    if (getsockopt(socket, SOL_SOCKET, SO_MEMINFO, memory, &length) != 0 ||
        length < sizeof(uint32_t) * (SK_MEMINFO_WMEM_QUEUED + 1))
        return 0;
    // Signed 64-bit values let the difference go below zero when more is held than the buffer
    // allows. With a buffer of 80000 and 16000 held, the room is 64000, less an eighth, so 56000.
    const int64_t room = int64_t(memory[SK_MEMINFO_SNDBUF]) - int64_t(memory[SK_MEMINFO_WMEM_QUEUED]);
    return room > 0 ? room - room / 8 : 0;
}

int SocketShutdownSend(SocketHandle socket)
{
    return shutdown(socket, SHUT_WR);
}

// Counts the bytes that the peer has not acknowledged, so data already on its way is included.
// Gives -1 when the system cannot tell.
int64_t SocketUnsentBytes(SocketHandle socket)
{
    // A connection that is gone sends nothing more, whatever it still counts.
    tcp_info info{};
    socklen_t length = sizeof info;
    if (getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 && info.tcpi_state == TCP_CLOSE)
        return 0;
    int count = 0;
    if (ioctl(socket, SIOCOUTQ, &count) != 0)
        return -1;
    return count;
}

int SocketReceiveFrom(SocketHandle socket, void* buffer, int size, int flags, SocketAddressV4* sender)
{
    sockaddr_in system{};
    socklen_t length = sizeof system;
    const int result = static_cast<int>(Retried(
        [&] { return recvfrom(socket, buffer, size_t(size), flags, reinterpret_cast<sockaddr*>(&system), &length); }));
    // The sender's address is optional and is left alone when the call failed.
    if (result >= 0 && sender)
        FromSystem(system, sender);
    return result;
}

int SocketSendTo(SocketHandle socket, const void* bytes, int length, int flags, const SocketAddressV4& to)
{
    const sockaddr_in system = ToSystem(to);
    return static_cast<int>(Retried([&] {
        return sendto(socket, bytes, size_t(length), flags | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&system),
                      sizeof system);
    }));
}

// Sends every datagram it can and gives how many went out; each one carries its own result and
// error. The system stops at the first failure and reports only the count before it, so the failed
// one leads the next round and is marked there. If number 10 of 0 to 99 fails, the rounds give 10,
// a failure, 64 and 25, and the result is 99.
int SocketSendBatch(SocketHandle socket, SocketDatagram* datagrams, int count, int flags)
{
    int sent = 0;
    for (int first = 0; first < count;) {
        SocketDatagram* batch = datagrams + first;
        const int size = std::min(count - first, kBatchLimit);
        // Built anew each round, since the start of the batch moves by however many were taken.
        BatchRecords records(batch, size, true);
        const int done = Retried(
            [&] { return sendmmsg(socket, records.messages, unsigned(size), flags | MSG_NOSIGNAL); });
        // The first datagram failed: note why and go on with the next.
        if (done <= 0) {
            batch->result = -1;
            batch->error = SocketErrorCode(errno);
            ++first;
            continue;
        }
        for (int i = 0; i < done; ++i) {
            batch[i].result = int(records.messages[i].msg_len);
            batch[i].error = 0;
        }
        // Only datagrams that went out count here, while the position also moves past failed ones.
        sent += done;
        first += done;
    }
    return sent;
}

// Takes what has already arrived, without waiting, and at most kBatchLimit datagrams a call; a
// larger count needs further calls. Entries past the returned count are not touched.
int SocketReceiveBatch(SocketHandle socket, SocketDatagram* datagrams, int count, int flags)
{
    const int size = std::min(count, kBatchLimit);
    BatchRecords records(datagrams, size, false);
    const int done = Retried(
        [&] { return recvmmsg(socket, records.messages, unsigned(size), flags | MSG_DONTWAIT, nullptr); });
    // Nothing waiting is an ordinary outcome and gives 0, so -1 is left for real failures.
    if (done < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    for (int i = 0; i < done; ++i) {
        datagrams[i].result = int(records.messages[i].msg_len);
        datagrams[i].error = 0;
        FromSystem(records.addresses[i], &datagrams[i].address);
    }
    return done;
}

bool SocketParseDotted(const char* text, uint8_t address[4])
{
    const in_addr_t parsed = inet_addr(text);
    if (parsed == INADDR_NONE)
        return false;
    // inet_addr gives network order, so the bytes land in the order in which they are written in
    // the text.
    std::memcpy(address, &parsed, 4);
    return true;
}

// Blocks while the name is resolved. Success is 0; a failure gives getaddrinfo's own code, not
// errno, and leaves the address unchanged.
int SocketLookUp(const char* host, uint8_t address[4])
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    const int result = getaddrinfo(host, nullptr, &hints, &found);
    if (result != 0)
        return result;
    // The hints ask for IPv4 only, which makes this cast valid. The first result is taken and
    // copied out before the list is freed.
    const auto* first = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    std::memcpy(address, &first->sin_addr, 4);
    freeaddrinfo(found);
    return 0;
}

int64_t SocketAcceptQueue(SocketHandle listening)
{
    // A listening socket's information counts its queue in place of unacknowledged segments.
    tcp_info info{};
    socklen_t length = sizeof info;
    // The state is checked because on a connected socket the same field holds unacknowledged
    // segments, which would pass for a queue length.
    if (getsockopt(listening, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 || info.tcpi_state != TCP_LISTEN)
        return -1;
    return int64_t(info.tcpi_unacked);
}

// The soft limit, the one in force for this process. No limit gives INT64_MAX and a failed query
// gives 0.
int64_t SocketDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    return limit.rlim_cur == RLIM_INFINITY ? INT64_MAX : int64_t(limit.rlim_cur);
}

// Takes the address as network-order bytes. It affects addresses built by later calls of
// SocketBindAddress; sockets already bound stay as they are.
void SocketSetBindAddress(const uint8_t address[4])
{
    g_bindAddress = HostOrder(address);
}

// The port is in host order. Until an address has been set this stands for every local interface.
SocketAddressV4 SocketBindAddress(uint16_t port)
{
    return AddressAt(g_bindAddress, port);
}

void SocketSetBroadcastAddress(const uint8_t address[4])
{
    g_broadcastAddress = HostOrder(address);
}

SocketAddressV4 SocketBroadcastAddress(uint16_t port)
{
    return AddressAt(g_broadcastAddress, port);
}

}  // namespace host
