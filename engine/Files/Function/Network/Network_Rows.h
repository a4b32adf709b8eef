// The row tables of the network family's binding files, each one run of the
// family's registration order, in that order.
#pragma once

#include <span>

#include "Files/Code/Builtin.h"

// Making sockets and servers.
extern const std::span<const BuiltinRow> g_NetworkSocketRows;
extern const std::span<const BuiltinRow> g_NetworkConnectRows;
extern const std::span<const BuiltinRow> g_NetworkSendRows;
extern const std::span<const BuiltinRow> g_NetworkResolveRows;
extern const std::span<const BuiltinRow> g_NetworkDestroyRows;
// A socket's timeouts and network_set_config.
extern const std::span<const BuiltinRow> g_NetworkSettingsRows;
