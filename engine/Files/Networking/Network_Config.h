// Settings of the network code that network_set_config changes.
#pragma once

#include <cstdint>

constexpr int32_t kDefaultConnectTimeout = 50000;

// Milliseconds a connect, a WebSocket opening or a handshake step may take.
extern int32_t g_network_connect_timeout;
// Connects return at once and finish in the per-frame update.
extern bool g_network_async_connect;
