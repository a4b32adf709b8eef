/*
 * Wraps a non-blocking IPv4 datagram socket that sends and receives packets singly or in batches
 * and logs each result. The constructor opens, configures and binds the socket, and hands it to
 * the object only once all of that has succeeded. The receive calls check for a valid socket first
 * and report an empty socket and a failure alike, as -1 or as a count of 0.
 */
#include "multiplayer/lib/network/UdpBackend.h"

#include "Files/Networking/Winsock/Winsock.h"
#include "multiplayer/lib/Rollback_Log.h"

UdpSocket::UdpSocket(uint16_t port)
{
    const host::SocketHandle socket = host::SocketOpenDatagram();
    if (socket == host::kInvalidSocket)
        return;
    // A port the system picks is not shared: with reuse-address on, the pick
    // may be a port another such socket holds, which then takes its datagrams.
    if (port != 0)
        host::SocketSetOption(socket, host::SocketOption::ReuseAddress, 1);
    // The options are set before the bind because reuse-address has an effect only on a later
    // bind.
    host::SocketSetLinger(socket, false, 0);
    host::SocketSetNonBlocking(socket, true);
    if (host::SocketBind(socket, host::SocketBindAddress(port)) != 0) {
        host::SocketClose(socket);
        Rollback_Log("UDP could not bind to port %d.\n", port);
        return;
    }
    // Asks the system for the bound port, since for port 0 the number is known only after the
    // bind.
    host::SocketAddressV4 bound;
    if (host::SocketLocalName(socket, &bound) != 0) {
        host::SocketClose(socket);
        Rollback_Log("UDP failed to get sockname\n");
        return;
    }
    // Set last: the earlier returns close the local handle and leave the members as they were.
    _socket = socket;
    _port = host::PortFromNetwork(bound.port);
    Rollback_Log("UDP bound to port %d.\n", _port);
}

UdpSocket::~UdpSocket()
{
    host::SocketClose(_socket);
}

namespace {

void LogSent(int32_t length, const host::SocketAddressV4& to, int32_t sent, int error)
{
    if (sent < 0)
        Rollback_Log("unknown error in sendto (erro: %d  wsaerr: %d).\n", sent, error);
    // Failures are logged above in any case; this check skips formatting the address when logging
    // is off.
    if (!Rollback_LogEnabled())
        return;
    // Room for the longest dotted address, 15 characters, and its terminator.
    char dotted[16];
    Winsock_FormatAddress(to.address, dotted);
    Rollback_Log("sent packet length %d to %s:%d (ret:%d).\n", length, dotted, host::PortFromNetwork(to.port), sent);
}

void LogReceived(int32_t length, const host::SocketAddressV4& from)
{
    if (!Rollback_LogEnabled())
        return;
    char dotted[16];
    Winsock_FormatAddress(from.address, dotted);
    Rollback_Log("recvfrom returned (len:%d  from:%s:%d).\n", length, dotted, host::PortFromNetwork(from.port));
}

// An empty non-blocking socket reports would-block on ordinary polls, so that code is not logged.
void LogReceiveFailure()
{
    const int error = host::SocketLastError();
    if (error != host::kSocketErrorWouldBlock)
        Rollback_Log("recvfrom WSAGetLastError returned %d (%x).\n", error, error);
}

}  // namespace

void UdpSocket::Send(const uint8_t* data, int32_t length, int32_t flags, const host::SocketAddressV4& to)
{
    const int32_t sent = host::SocketSendTo(_socket, data, length, flags, to);
    // The error code is fetched before LogSent runs, as later calls could overwrite it.
    LogSent(length, to, sent, sent < 0 ? host::SocketLastError() : 0);
}

// Returns the datagram's length, where 0 is a valid empty datagram, so callers must test for a
// negative value to detect that nothing came.
int32_t UdpSocket::Receive(uint8_t* buffer, host::SocketAddressV4* from, int32_t capacity)
{
    if (!IsValid())
        return -1;
    const int32_t length = host::SocketReceiveFrom(_socket, buffer, capacity, 0, from);
    if (length < 0) {
        LogReceiveFailure();
        return -1;
    }
    LogReceived(length, *from);
    return length;
}

void UdpSocket::SendBatch(host::SocketDatagram* datagrams, int32_t count)
{
    host::SocketSendBatch(_socket, datagrams, count, 0);
    // Each datagram carries its own result and error, so one failed send is logged without hiding
    // the others.
    for (int32_t i = 0; i < count; ++i)
        LogSent(datagrams[i].length, datagrams[i].address, datagrams[i].result, datagrams[i].error);
}

int32_t UdpSocket::ReceiveBatch(host::SocketDatagram* datagrams, int32_t count)
{
    if (!IsValid())
        return 0;
    const int32_t received = host::SocketReceiveBatch(_socket, datagrams, count, 0);
    if (received < 0) {
        LogReceiveFailure();
        return 0;
    }
    // Only the first entries, as many as were received, are filled; there, result holds the
    // datagram's length.
    for (int32_t i = 0; i < received; ++i)
        LogReceived(datagrams[i].result, datagrams[i].address);
    return received;
}
