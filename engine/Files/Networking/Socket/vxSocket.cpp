/*
 * Sets up a socket object, sizes its heap buffers and tears it down. Both constructors go through
 * Reset, which overwrites pointers and handles without releasing them, so a socket in use needs
 * FreeBuffers and its handles closed first. FreeBuffers leaves null pointers and zero sizes, from
 * which buffers can be allocated again.
 */
#include "Files/Networking/Socket/vxSocket.h"

#include <cstring>

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Networking/WebSocket/WebSocketClient.h"
#include "Files/Networking/Winsock/Winsock.h"
#include "Platform/MemoryManager.h"

vxSocket::vxSocket(int32_t socketKind)
{
    Reset(socketKind);
}

vxSocket::vxSocket(host::SocketHandle accepted, int32_t socketKind, bool withReceiveBuffer)
{
    Reset(socketKind);
    // Has to follow Reset, which sets the handle to kInvalidSocket.
    handle = accepted;
    if (withReceiveBuffer)
        AllocReceiveBuffer(kClientReceiveBufferSize);
}

vxSocket::~vxSocket()
{
    FreeBuffers();
    Close();
    host::SocketClose(broadcastHandle);
    delete url;
    pendingPackets.Free();
    pendingFrames.Free();
    Outgoing_Clear(&outgoing);
}

void vxSocket::Reset(int32_t socketKind)
{
    handle = host::kInvalidSocket;
    broadcastHandle = host::kInvalidSocket;
    ioFlags = 0;
    state = kSocketStateNew;
    debugger = connecting = webSocketConnecting = framed = handshakeWanted = handshaking = reliable = letGo = false;
    handshakeStep = 0;
    stepStart = connectStart = 0;
    debuggerBuffer = nullptr;
    receiveBuffer = writeBuffer = messageBuffer = nullptr;
    receiveSize = writeSize = messageCapacity = messageUsed = 0;
    messageIsText = false;
    webSocket = nullptr;
    subProtocol = nullptr;
    server = nullptr;
    std::memset(ip, 0, sizeof ip);
    receiveTimeout = sendTimeout = 120;
    kind = socketKind;
    // The last error is a global, so resetting one socket clears it for all.
    g_WinsockLastError = 0;
}

void vxSocket::AllocReceiveBuffer(int32_t size)
{
    receiveBuffer = static_cast<uint8_t*>(LX_REALLOC(receiveBuffer, uint64_t(size)));
    receiveSize = size;
}

void vxSocket::DeleteWebSocketClient()
{
    delete webSocket;
    webSocket = nullptr;
}

void vxSocket::FreeBuffers()
{
    DeleteWebSocketClient();
    for (uint8_t** buffer : {&receiveBuffer, &writeBuffer, &messageBuffer}) {
        MemoryManager_Free(*buffer);
        *buffer = nullptr;
    }
    // GrowWriteBuffer trusts writeSize: with the old value left here it would return early while
    // writeBuffer is null.
    receiveSize = writeSize = messageCapacity = messageUsed = 0;
    MemoryManager_Free(subProtocol);
    subProtocol = nullptr;
    delete debuggerBuffer;
    debuggerBuffer = nullptr;
}

// Never shrinks: with writeSize at 4096, a request for 100 returns at once and one for 5000
// reallocates to exactly 5000.
void vxSocket::GrowWriteBuffer(int32_t size)
{
    if (writeSize >= size)
        return;
    writeBuffer = static_cast<uint8_t*>(LX_REALLOC(writeBuffer, uint64_t(size)));
    writeSize = size;
}
