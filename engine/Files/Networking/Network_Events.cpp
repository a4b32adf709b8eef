#include "Files/Networking/Network_Events.h"

#include "Files/IO/AsyncRequest.h"
#include "Files/Networking/Network_Sockets.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Files/Support/DS/Support_DSMap.h"

namespace {

// The keys of the event maps, made once: a flood of packets posts thousands of maps a frame.
struct EventKeys {
    DsMapKey type{"type"};
    DsMapKey id{"id"};
    DsMapKey socket{"socket"};
    DsMapKey ip{"ip"};
    DsMapKey port{"port"};
    DsMapKey otherPort{"other_port"};
    DsMapKey buffer{"buffer"};
    DsMapKey size{"size"};
    DsMapKey messageType{"message_type"};
    DsMapKey succeeded{"succeeded"};
};

const EventKeys& Keys()
{
    static const EventKeys keys;
    return keys;
}

// The address and port of the slot's socket, as the data and connect-result events carry them.
void AddPeer(CDS_Map* map, int32_t socketId)
{
    const vxSocket* socket = Socket_Get(socketId);
    map->AddPair(Keys().ip, 0.0, socket ? socket->ip : "");
    map->AddPair(Keys().port, socket ? socket->port : 0, nullptr);
}

// Posts the event with the slots it names noted, so that none is taken
// again before the game has seen it.
void Post(int32_t map, int32_t buffer, int32_t id, int32_t otherId = -1)
{
    Async_PostMapEventEnding(map, buffer, kNetworkingEvent, Socket_NoteEvent(id, otherId));
}

}  // namespace

void Network_PostConnectEvent(int32_t serverId, int32_t clientId, int32_t port, int32_t otherPort, const char* ip,
                              int32_t type)
{
    SocketMutexGuard sockets;
    const EventKeys& keys = Keys();
    auto* map = new CDS_Map();
    map->AddPair(keys.type, type, nullptr);
    map->AddPair(keys.id, serverId, nullptr);
    map->AddPair(keys.socket, clientId, nullptr);
    map->AddPair(keys.port, port, nullptr);
    map->AddPair(keys.otherPort, otherPort, nullptr);
    if (ip)
        map->AddPair(keys.ip, 0.0, ip);
    Post(DsMap_Register(map), -1, serverId, clientId);
}

void Network_PostDataEvent(int32_t socketId, int32_t buffer, int32_t size, int32_t messageType)
{
    SocketMutexGuard sockets;
    const EventKeys& keys = Keys();
    auto* map = new CDS_Map();
    map->AddPair(keys.type, kNetworkEventData, nullptr);
    map->AddPair(keys.id, socketId, nullptr);
    map->AddPair(keys.buffer, buffer, nullptr);
    map->AddPair(keys.size, size, nullptr);
    AddPeer(map, socketId);
    if (messageType != kMessageTypeNone)
        map->AddPair(keys.messageType, messageType, nullptr);
    Post(DsMap_Register(map), buffer, socketId);
}

void Network_PostConnectResultEvent(int32_t socketId, bool succeeded)
{
    SocketMutexGuard sockets;
    const EventKeys& keys = Keys();
    auto* map = new CDS_Map();
    map->AddPair(keys.type, kNetworkEventConnectResult, nullptr);
    map->AddPair(keys.socket, socketId, nullptr);
    map->AddPair(keys.id, socketId, nullptr);
    map->AddPair(keys.succeeded, succeeded ? 1 : 0, nullptr);
    AddPeer(map, socketId);
    Post(DsMap_Register(map), -1, socketId);
}
