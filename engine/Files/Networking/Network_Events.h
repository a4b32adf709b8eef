// The asynchronous "Networking" event (68) and its ds_maps.
#pragma once

#include <cstdint>

constexpr int32_t kNetworkingEvent = 68;
constexpr int32_t kNetworkEventConnect = 1;
constexpr int32_t kNetworkEventDisconnect = 2;
constexpr int32_t kNetworkEventData = 3;
constexpr int32_t kNetworkEventConnectResult = 4;

// A server's client connected (type 1) or went (type 2).
void Network_PostConnectEvent(int32_t serverId, int32_t clientId, int32_t port, int32_t otherPort, const char* ip,
                              int32_t type);
// Data arrived on the socket of the slot; the event owns the buffer.
void Network_PostDataEvent(int32_t socketId, int32_t buffer, int32_t size, int32_t messageType);
// A non-blocking connect of the slot's socket finished.
void Network_PostConnectResultEvent(int32_t socketId, bool succeeded);
