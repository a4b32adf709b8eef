#include "Files/Networking/Network_Send.h"

#include <algorithm>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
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
    if (framed && g_SocketSlots[socketId].socket && socket->reliable) {
        const int32_t sent = Reliable_Send(socketId, host, port, bytes, size);
        if (sent < 0)
            return sent;
        return sent <= RELIABLE_HEADER_SIZE ? -4 : sent - RELIABLE_HEADER_SIZE;
    }
    return socket->SendToPacket(host, port, bytes, size, framed);
}

int32_t Network_SendBufferRaw(int32_t socketId, const char* host, int32_t port, int32_t buffer, int32_t size)
{
    const IBuffer* source = Buffer_Get(buffer);
    if (!source || size < -1)
        return -1;
    if (size == -1)
        size = source->usedSize;
    return Network_SendUDP(socketId, host, port, source->data, std::min(size, source->size), false);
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
