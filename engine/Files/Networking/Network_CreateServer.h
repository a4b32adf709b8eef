// The servers of network_create_server and network_create_server_raw.
#pragma once

#include <cstdint>

// The new server's slot, or -1 after the message of what was wrong.
int32_t Network_CreateServer(int32_t kind, int32_t port, int32_t maxClients, bool raw);
