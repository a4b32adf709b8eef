/*
 * Defines the connect settings with their starting values; asynchronous connecting begins switched
 * off.
 */
#include "Files/Networking/Network_Config.h"

int32_t g_network_connect_timeout = kDefaultConnectTimeout;
bool g_network_async_connect = false;
