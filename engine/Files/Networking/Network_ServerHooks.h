// What the socket table and the sockets ask of servers.
#pragma once

#include <cstdint>

class vxServer;
class vxSocket;
struct SocketSlot;

// The listening socket of a server.
vxSocket* Server_ListeningSocket(vxServer* server);
// One frame's accepting and reading of a server.
void Server_Poll(vxServer* server);
// One packet of a server's client.
void Server_Receive(vxServer* server, vxSocket* client, uint8_t* block, int32_t length, int32_t messageType);
// The server branch of FreeSocket: the server's client slots, then the server.
void Socket_FreeServer(SocketSlot* slot);
// Takes a socket out of every server's clients.
void Socket_LeaveServers(vxSocket* socket);
