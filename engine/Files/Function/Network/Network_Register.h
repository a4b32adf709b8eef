// The network family of builtins: sockets, servers, connects, sends, name
// resolution and the network settings.
#pragma once

// Empties the socket table and registers the family.
void Network_Init();
// Whether WebSocket sockets can be made here; they always can.
bool Network_IsWindows8OrNewer();
