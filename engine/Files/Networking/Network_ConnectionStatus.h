// The networking status os_is_network_connected reads, one entry for each
// way it is asked: 2 when the machine is on a network, else 0.
#pragma once

#include <cstdint>

int32_t Net_Status();
int32_t Net_StatusQuiet();
int32_t Net_StatusTryConnect();
