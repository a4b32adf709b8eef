/*
 * Finds the slot's socket and sends one datagram from it, holding the socket mutex throughout so
 * that FreeSocket cannot release the socket in the middle.
 */
#include "Files/Networking/Network_Send.h"

#include "Files/Networking/Network_Sockets.h"
#include "Files/Networking/Reliable/Reliable.h"
#include "Files/Networking/Reliable/Reliable_Datagram.h"
#include "Files/Networking/Socket/vxSocket.h"

int32_t Network_SendUDP(int32_t socketId, const char* host, int32_t port, const uint8_t* bytes, int32_t size,
                        bool framed)
{
    SocketMutexGuard lock;
    vxSocket* socket = Socket_Get(socketId);
    if (!socket)
        return -1;
    // Socket_Get also returns a server's listening socket. Testing the slot's own socket keeps
    // servers on the plain path below.
    if (framed && g_SocketSlots[socketId].socket && socket->reliable) {
        const int32_t sent = Reliable_Send(socketId, host, port, bytes, size);
        // Error codes leave before the header size is subtracted, which would change them.
        if (sent < 0)
            return sent;
        return sent <= RELIABLE_HEADER_SIZE ? -4 : sent - RELIABLE_HEADER_SIZE;
    }
    return socket->SendToPacket(host, port, bytes, size, framed);
}

int32_t Network_SendRawTo(int32_t socketId, const host::SocketAddressV4& to, const uint8_t* bytes, int32_t size)
{
    SocketMutexGuard lock;
    vxSocket* socket = Socket_Get(socketId);
    if (!socket)
        return -1;
    const int32_t result = socket->SendToAddress(to, bytes, size);
    return result < 0 ? result : size;
}
