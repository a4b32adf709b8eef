/*
 * All three entry points share one helper, which asks Net_IsConnected anew on each call and keeps
 * no state.
 */
#include "Files/Networking/Network_ConnectionStatus.h"

#include "Files/Platform/Net_Connected.h"

namespace {

int32_t ConnectionStatus()
{
    return Net_IsConnected() ? 2 : 0;
}

}  // namespace

int32_t Net_Status()
{
    return ConnectionStatus();
}

int32_t Net_StatusQuiet()
{
    return ConnectionStatus();
}

int32_t Net_StatusTryConnect()
{
    return ConnectionStatus();
}
