// Connecting a client socket, at once or over the frames that follow.
#include "Files/Networking/Network_Config.h"
#include "Files/Networking/Network_Events.h"
#include "Files/Networking/Network_Update.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Files/Networking/WebSocket/WebSocketClient.h"
#include "Platform/Console.h"
#include "Platform/Support_Various.h"

namespace {

// Both stamps are in microseconds and the limit is in milliseconds, hence the factor of 1000,
// widened to 64 bits before the multiplication so that a long limit cannot overflow. With a limit
// of 5000, an age of 5,000,000 has not timed out and 5,000,001 has.
bool TimedOut(int64_t start, int64_t now)
{
    return now - start > int64_t(g_network_connect_timeout) * 1000;
}

}  // namespace

// Reads the address from url, so Connect must have parsed one before this runs.
void vxSocket::StartWebSocket()
{
    // The last connection goes, as a TCP socket's does when it connects again.
    if (webSocket) {
        // Asked before the client is deleted below, since the count comes from the client itself.
        const int64_t dropped = webSocket->Abandon();
        if (dropped > 0)
            g_pDebugConsole->Output("Socket(%d): %lld bytes unsent dropped with the last connection, for a new one\n",
                                    id, static_cast<long long>(dropped));
    }
    DeleteWebSocketClient();
    // A packet cut short by the last connection's end never completes with the new one's messages.
    ForgetReceived();
    webSocket = WebSocketClient_Create(id, *url, subProtocol);
    // Stays false when no client could be made, which keeps UpdateConnection from polling a null
    // webSocket.
    webSocketConnecting = webSocket != nullptr;
}

// Runs once the connection is fully up, after the handshake where there is one. A plain TCP socket
// needs nothing here: its early sends wait in the outgoing queue until ReadyForScript holds.
void vxSocket::OpenToScript()
{
    if (webSocket)
        webSocket->ReleaseHeld();
}

// Clearing all three stage flags stops UpdateConnection from going on with a dead connection.
// Telling the script is left to the caller: Connect returns an error, UpdateConnection posts the
// event.
void vxSocket::FailConnect()
{
    DeleteWebSocketClient();
    connecting = webSocketConnecting = handshaking = false;
    Close();
}

// Returns 0 on success and a negative value on failure. With g_network_async_connect set, 0 means
// only that the attempt has begun; UpdateConnection carries it on and posts the outcome.
int32_t vxSocket::Connect(const char* address, int32_t toPort, bool wantFramed)
{
    const char* hostName = address;
    if (Socket_IsWebSocketKind(kind)) {
        // Parsed into an object of its own, so that a bad address leaves the previous url as it
        // was.
        auto* parsed = new WebSocketURL;
        if (!WebSocketURL::Parse(address, kind == eSocketType_wss, parsed)) {
            delete parsed;
            g_pDebugConsole->Output("Unable to parse WebSocket URL '%s'\n", address);
            return -1;
        }
        delete url;
        url = parsed;
        if (kind == eSocketType_wss && url->scheme == 0) {
            g_pDebugConsole->Output("Socket type is eSocketType_wss, but URL (%s) is insecure - upgrading to wss://\n",
                                    address);
            url->scheme = 1;
            if (url->port == 80)
                url->port = 443;
        }
        // Applied after the upgrade, so a port the caller gives always wins: port 80 in the
        // address becomes 443, but a toPort of 80 stays 80.
        if (toPort != 0)
            url->port = uint16_t(toPort);
        hostName = url->host.c_str();
    }
    framed = handshakeWanted = wantFramed;
    // UpdateConnection measures both the TCP connect and the WebSocket opening from this one
    // stamp, so the two share a single time-out.
    connectStart = Timing_Microseconds();
    if (Socket_IsWebSocketKind(kind)) {
        StartWebSocket();
        if (!webSocket)
            return -1;
    } else {
        const int32_t result = ConnectWrap(hostName, toPort);
        if (result != 0) {
            g_pDebugConsole->Output("Socket ConnectWrap failed error:%d\n", result);
            // Positive error codes become -1 and negative ones pass unchanged, so a caller can
            // test for a value below zero.
            return result > 0 ? -1 : result;
        }
    }
    if (g_network_async_connect) {
        g_pDebugConsole->Output("ConnectWrap with g_network_async_connect setting handshake state to %d %d\n",
                                framed ? 1 : 0, id);
        return 0;
    }
    if (Socket_IsWebSocketKind(kind)) {
        g_pDebugConsole->Output("Socket(%d): Waiting for synchronous connection to %s to complete...\n", id, hostName);
        int32_t opened = 0;
        // The result is tested before the clock, so a connection that opens in the last wait still
        // counts. Leaving with 0 means the time ran out, which the test for 1 below treats like a
        // refusal.
        while ((opened = webSocket->Wait(50)) == 0 && !TimedOut(connectStart, Timing_Microseconds()))
            Network_PollServers();
        // This call reports the outcome itself; left set, the flag would make UpdateConnection
        // poll the opening again and post an event for it.
        webSocketConnecting = false;
        if (opened != 1) {
            FailConnect();
            return -1;
        }
    }
    if (framed) {
        handshakeStep = 0;
        int32_t result;
        // The loop has no clock of its own; it ends because HandshakeWaiting fails a step that
        // takes too long.
        while ((result = ProcessLXSHandshake()) == kHandshakeWaiting)
            Network_PollServers();
        if (result == kHandshakeFailed) {
            FailConnect();
            return -1;
        }
    }
    OpenToScript();
    g_pDebugConsole->Output("Socket(%d): Synchronous connection completed\n", id);
    return 0;
}

// With both flags off, UpdateConnection reports a TCP connection as soon as it is made, with no
// handshake.
int32_t vxSocket::ConnectRaw(const char* hostName, int32_t toPort)
{
    framed = handshakeWanted = false;
    return ConnectWrap(hostName, toPort);
}

// The stages stand in the order they happen, so one that finishes can start the next within the
// same call.
void vxSocket::UpdateConnection()
{
    if (connecting) {
        const int32_t polled = PollConnect();
        const int64_t now = Timing_Microseconds();
        if (polled == 0 && TimedOut(connectStart, now)) {
            g_pDebugConsole->Output("Socket(%d): Socket connection timed out (start=%lld, now=%lld)\n", id,
                                    static_cast<long long>(connectStart), static_cast<long long>(now));
        } else if (polled == 0) {
            return;
        }
        connecting = false;
        // A time-out arrives here with polled still 0 and fails like an error does.
        if (polled != 1) {
            FailConnect();
            Network_PostConnectResultEvent(id, false);
            return;
        }
        if (Socket_IsWebSocketKind(kind)) {
            StartWebSocket();
        } else if (framed) {
            handshakeStep = 0;
            handshaking = true;
        } else {
            Network_PostConnectResultEvent(id, true);
        }
    }
    if (webSocketConnecting) {
        const int32_t opening = webSocket->PollConnectState();
        const int64_t now = Timing_Microseconds();
        if (opening == 0 && TimedOut(connectStart, now)) {
            g_pDebugConsole->Output("Socket(%d): WebSocket connection timed out (start=%lld, now=%lld)\n", id,
                                    static_cast<long long>(connectStart), static_cast<long long>(now));
        } else if (opening == 0) {
            return;
        }
        webSocketConnecting = false;
        if (opening != 1) {
            FailConnect();
            Network_PostConnectResultEvent(id, false);
            return;
        }
        if (framed) {
            handshakeStep = 0;
            handshaking = true;
        } else {
            OpenToScript();
            Network_PostConnectResultEvent(id, true);
        }
    }
    if (handshaking) {
        const int32_t result = ProcessLXSHandshake();
        if (result == kHandshakeFailed) {
            FailConnect();
            Network_PostConnectResultEvent(id, false);
        } else if (result == kHandshakeDone) {
            // Cleared before the success event goes out, because ReadyForScript refuses to flush
            // the script's queued bytes while it is set.
            handshaking = false;
            OpenToScript();
            Network_PostConnectResultEvent(id, true);
        }
    }
}
