/*
 * Passes the question to the host layer and keeps no state.
 */
#include "Files/Platform/Net_Connected.h"

#include "host/system/SystemInfo.h"

bool Net_IsConnected()
{
    return host::NetworkConnected();
}
