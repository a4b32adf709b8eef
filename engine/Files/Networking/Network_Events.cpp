#include "Files/Networking/Network_Events.h"

#include "Files/IO/AsyncRequest.h"
#include "Files/Networking/Network_Sockets.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSMap.h"

namespace {

// The address and port of the slot's socket, as the data and connect-result events carry them.
void AddPeer(int32_t map, int32_t socketId)
{
    const vxSocket* socket = Socket_Get(socketId);
    DsMap_AddString(map, "ip", socket ? socket->ip : "");
    DsMap_AddDouble(map, "port", socket ? socket->port : 0);
}

}  // namespace

void Network_PostConnectEvent(int32_t serverId, int32_t clientId, int32_t port, int32_t otherPort, const char* ip,
                              int32_t type)
{
    int32_t map;
    {
        DsMutexGuard ds;
        map = DsMap_CreateFromPairs(0);
        DsMap_AddDouble(map, "type", type);
        DsMap_AddDouble(map, "id", serverId);
        DsMap_AddDouble(map, "socket", clientId);
        DsMap_AddDouble(map, "port", port);
        DsMap_AddDouble(map, "other_port", otherPort);
        DsMap_AddString(map, "ip", ip);
    }
    Async_PostMapEvent(map, kNetworkingEvent);
}

void Network_PostDataEvent(int32_t socketId, int32_t buffer, int32_t size, int32_t messageType)
{
    SocketMutexGuard sockets;
    int32_t map;
    {
        DsMutexGuard ds;
        map = DsMap_CreateFromPairs(0);
        DsMap_AddDouble(map, "type", kNetworkEventData);
        DsMap_AddDouble(map, "id", socketId);
        DsMap_AddDouble(map, "buffer", buffer);
        DsMap_AddDouble(map, "size", size);
        AddPeer(map, socketId);
        if (messageType != kMessageTypeNone)
            DsMap_AddDouble(map, "message_type", messageType);
    }
    Async_PostMapBufferEvent(map, buffer, kNetworkingEvent);
}

void Network_PostConnectResultEvent(int32_t socketId, bool succeeded)
{
    SocketMutexGuard sockets;
    int32_t map;
    {
        DsMutexGuard ds;
        map = DsMap_CreateFromPairs(0);
        DsMap_AddDouble(map, "type", kNetworkEventConnectResult);
        DsMap_AddDouble(map, "socket", socketId);
        DsMap_AddDouble(map, "id", socketId);
        DsMap_AddDouble(map, "succeeded", succeeded ? 1 : 0);
        AddPeer(map, socketId);
    }
    Async_PostMapEvent(map, kNetworkingEvent);
}
