// The socket object's calls into the operating system's sockets.
#include <cstring>

#include "Files/Networking/Network_Config.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Files/Networking/Winsock/Winsock.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "Platform/Support_Various.h"

namespace {

// Sends wholly, partly or not at all: 0, -3 or -2.
int32_t SendResult(int32_t sent, int32_t length)
{
    if (sent < 0) {
        Winsock_LogLastError();
        return -2;
    }
    // A short send is its own result: 100 of 300 bytes gives -3, and the count itself is not
    // passed on.
    return sent < length ? -3 : 0;
}

// Stops at the first failure, so the send timeout stays unset when the receive timeout is refused.
int32_t ApplyTimeouts(host::SocketHandle handle, int32_t receiveMilliseconds, int32_t sendMilliseconds)
{
    const int32_t result = host::SocketSetReceiveTimeout(handle, receiveMilliseconds);
    if (result != 0)
        return result;
    return host::SocketSetSendTimeout(handle, sendMilliseconds);
}

}  // namespace

void vxSocket::Open()
{
    // The handle is replaced without a close, so no socket should be open here. Every kind but UDP
    // gets a stream.
    handle = kind == eSocketType_UDP ? host::SocketOpenDatagram() : host::SocketOpenStream();
}

// Prepares the socket that Bind and Listen then use, and keeps a handle that is already open. An
// error after the socket was opened leaves it open, so closing it is up to the caller.
int32_t vxSocket::OpenServerSocket()
{
    const bool stream = kind == eSocketType_TCP || Socket_IsWebSocketKind(kind);
    if (!stream && kind != eSocketType_UDP)
        return -1;
    if (handle == host::kInvalidSocket)
        handle = stream ? host::SocketOpenStream() : host::SocketOpenDatagram();
    if (handle == host::kInvalidSocket) {
        g_pDebugConsole->Output("Error: Can't create socket\n");
        return -1;
    }
    // NoDelay and linger concern TCP streams, so datagram sockets skip them. NoDelay sends small
    // writes at once instead of gathering them.
    if (stream) {
        int32_t result = host::SocketSetOption(handle, host::SocketOption::NoDelay, 1);
        if (result != 0) {
            g_pDebugConsole->Output("Error (0x%8x): Could not set socket option\n", host::SocketLastError());
            return result;
        }
        // Linger on with a time of 0 makes a close reset the connection; the debugger field
        // decides whether it is on.
        result = host::SocketSetLinger(handle, debugger, 0);
        if (result != 0) {
            g_pDebugConsole->Output("Error (0x%08x): Could not set socket option\n", host::SocketLastError());
            return result;
        }
    }
    if (host::SocketSetNonBlocking(handle, true) != 0)
        g_pDebugConsole->Output("Error: Can't put socket into ASYNC mode\n");
    // Applies the values SetTimeouts stored, perhaps before this socket existed.
    return ApplyTimeouts(handle, receiveTimeout, sendTimeout);
}

// The first try goes without SO_REUSEADDR, so a port still in use shows up in the log before the
// option is set. The result is that of the last bind tried.
int32_t vxSocket::Bind(const host::SocketAddressV4& address)
{
    int32_t result = host::SocketBind(handle, address);
    if (result == 0)
        return 0;
    g_pDebugConsole->Output("Error (0x%8x): Can't bind port\n", host::SocketLastError());
    g_pDebugConsole->Output("Setting SO_REUSEADDR and retrying...");
    host::SocketSetOption(handle, host::SocketOption::ReuseAddress, 1);
    result = host::SocketBind(handle, address);
    if (result != 0)
        g_pDebugConsole->Output("Error (0x%8x): Can't bind port even with SO_REUSEADDR\n", host::SocketLastError());
    return result;
}

int32_t vxSocket::Listen(int32_t backlog)
{
    const int32_t result = host::SocketListen(handle, backlog);
    if (result != 0)
        g_pDebugConsole->Output("Error: Can't listen to socket\n");
    return result;
}

host::SocketHandle vxSocket::Accept()
{
    // The new connection is returned and handle stays the listening socket. acceptAddress holds
    // the latest peer, so copy it before the next call.
    return host::SocketAccept(handle, &acceptAddress);
}

// Returns 0 when connected, or, with g_network_async_connect set, when the attempt is merely under
// way; PollConnect then tells how it ends. When the name does not resolve, the socket and its ip
// and port stay as they were.
int32_t vxSocket::ConnectWrap(const char* hostName, int32_t toPort)
{
    host::SocketAddressV4* address = Winsock_Resolve(hostName);
    if (!address)
        return -1;
    address->port = host::PortToNetwork(uint16_t(toPort));
    Winsock_FormatAddress(address->address, ip);
    port = toPort;
    // A packet cut short by the last connection's end never completes with the new one's bytes.
    ForgetReceived();
    if (handle == host::kInvalidSocket)
        handle = host::SocketOpenStream();
    if (handle == host::kInvalidSocket) {
        g_pDebugConsole->Output("Error: Can't create socket\n");
        Winsock_LogLastError();
        MemoryManager_Free(address);
        g_WinsockLastError = -1;
        return -1;
    }
    // Linger stays off, so that the close of a socket whose peer has all it
    // was sent ends the stream rather than resetting it.
    host::SocketSetOption(handle, host::SocketOption::NoDelay, 1);
    // Non-blocking mode lets the connect call return at once, so that the wait below can be
    // limited by g_network_connect_timeout.
    if (host::SocketSetNonBlocking(handle, true) != 0)
        g_pDebugConsole->Output("ioctlsocket failed with error: %ld\n", long(host::SocketLastError()));
    g_WinsockLastError = host::SocketConnect(handle, *address);
    if (g_WinsockLastError != 0) {
        // Read before the log calls, which might change the system's last error. WouldBlock means
        // the connect has begun, so it is not a failure and the stored result is set back to 0.
        const int32_t error = host::SocketLastError();
        if (error != host::kSocketErrorWouldBlock) {
            g_pDebugConsole->Output("Error (0x%8x): Could not set socket option\n", error);
            // Has to come before Close, which drops the waiting bytes.
            if (outgoing.waiting > 0)
                g_pDebugConsole->Output(
                    "Socket(%d): %lld bytes unsent dropped with the last connection, for a new one\n", id,
                    static_cast<long long>(outgoing.waiting));
            Close();
            MemoryManager_Free(address);
            return g_WinsockLastError;
        }
        g_WinsockLastError = 0;
    }
    MemoryManager_Free(address);
    if (g_network_async_connect) {
        // The socket stays non-blocking on this path; the waiting path below turns blocking back
        // on once it is connected.
        connecting = true;
        connectStart = Timing_Microseconds();
        return 0;
    }
    if (host::SocketWaitReady(handle, g_network_connect_timeout) == 1) {
        // A refused connection makes the socket ready too, so readiness alone doesn't prove
        // success; the pending error decides.
        if (host::SocketPendingError(handle) == 0) {
            host::SocketSetNonBlocking(handle, false);
            return 0;
        }
        g_pDebugConsole->Output("Socket error connecting\n");
    } else {
        g_pDebugConsole->Output("Socket timeout connecting\n");
    }
    Close();
    g_WinsockLastError = -1;
    return -1;
}

// Gives 0 while undecided, 1 when connected and -1 when the connect failed. It leaves connecting
// as it is and sets no time limit, so both are the caller's part.
int32_t vxSocket::PollConnect()
{
    if (host::SocketPollWritable(handle) != 1)
        return 0;
    return host::SocketPendingError(handle) != 0 ? -1 : 1;
}

int32_t vxSocket::BytesAvailable()
{
    const int32_t count = host::SocketBytesAvailable(handle);
    // A failed query reads as nothing available, so an error on the connection does not show here.
    return count < 0 ? 0 : count;
}

int32_t vxSocket::Read(void* buffer, int32_t size, int32_t flags)
{
    return host::SocketReceive(handle, buffer, size, flags | ioFlags);
}

// Unlike Read, passes no flags on, so ioFlags has no effect here.
int32_t vxSocket::ReadWaiting(void* buffer, int32_t size)
{
    return host::SocketReceiveWaiting(handle, buffer, size);
}

// Returns the host layer's count unchanged, without the -2 and -3 of the datagram sends; it can be
// less than length, and the caller then has to send the rest.
int32_t vxSocket::Write(const void* bytes, int32_t length)
{
    return host::SocketSend(handle, bytes, length, ioFlags);
}

int32_t vxSocket::ReadFrom(void* buffer, int32_t size, int32_t flags, char* addressText, int32_t* fromPort)
{
    host::SocketAddressV4 sender;
    const int32_t length = host::SocketReceiveFrom(handle, buffer, size, flags | ioFlags, &sender);
    // Address and port are written even when the receive failed, so look at the length first.
    // addressText needs 16 bytes.
    Winsock_FormatAddress(sender.address, addressText);
    *fromPort = host::PortFromNetwork(sender.port);
    return length;
}

// Resolves the name on every call and reports an unknown one as -2, the same as a failed send.
// SendToAddress avoids the lookup for a known address.
int32_t vxSocket::SendTo(const char* hostName, int32_t toPort, const void* bytes, int32_t length)
{
    host::SocketAddressV4* address = Winsock_Resolve(hostName);
    if (!address)
        return -2;
    address->port = host::PortToNetwork(uint16_t(toPort));
    const int32_t result = SendToAddress(*address, bytes, length);
    MemoryManager_Free(address);
    return result;
}

int32_t vxSocket::SendToAddress(const host::SocketAddressV4& to, const void* bytes, int32_t length)
{
    // The port in the address must already be in network order, as SendTo leaves it.
    return SendResult(host::SocketSendTo(handle, bytes, length, 0, to), length);
}

int32_t vxSocket::SendBroadcast(int32_t toPort, const void* bytes, int32_t length)
{
    // Broadcasts use a datagram socket of their own, opened at the first one and kept for the
    // next, so they work whatever kind handle is. A result of -1 means it could not be opened.
    if (broadcastHandle == host::kInvalidSocket) {
        broadcastHandle = host::SocketOpenDatagram();
        if (broadcastHandle == host::kInvalidSocket)
            return -1;
        // The system refuses to send to a broadcast address without this option.
        host::SocketSetOption(broadcastHandle, host::SocketOption::Broadcast, 1);
    }
    const int32_t sent = host::SocketSendTo(broadcastHandle, bytes, length, 0,
                                            host::SocketBroadcastAddress(uint16_t(toPort)));
    return SendResult(sent, length);
}

int32_t vxSocket::SetTimeouts(int32_t receiveMilliseconds, int32_t sendMilliseconds)
{
    // Stored before they are applied, so OpenServerSocket uses them later even if the current
    // handle refuses them.
    receiveTimeout = receiveMilliseconds;
    sendTimeout = sendMilliseconds;
    return ApplyTimeouts(handle, receiveMilliseconds, sendMilliseconds);
}

int32_t vxSocket::SetLinger()
{
    // From here on, closing the socket discards unsent bytes and resets the connection.
    const int32_t result = host::SocketSetLinger(handle, true, 0);
    if (result != 0)
        g_pDebugConsole->Output("Error (0x%08x): Could not set socket option\n", host::SocketLastError());
    return result;
}

void vxSocket::Abort()
{
    // Linger must be set while the handle is open, so it comes before Close. Close alone forces a
    // reset only when bytes still wait.
    if (handle != host::kInvalidSocket)
        host::SocketSetLinger(handle, true, 0);
    Close();
}

void vxSocket::Close()
{
    // What waited goes with the connection, never to a later one; a peer
    // still owed it reads a reset.
    if (handle != host::kInvalidSocket && outgoing.waiting > 0)
        host::SocketSetLinger(handle, true, 0);
    host::SocketClose(handle);
    // OpenServerSocket and ConnectWrap open a new socket only when they find this value; a stale
    // handle would be used again.
    handle = host::kInvalidSocket;
    // Comes last because the choice of a reset above reads outgoing.waiting.
    DropOutgoing();
}
