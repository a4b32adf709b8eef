// The system and graphics facts os_get_info hands to script code.
#pragma once

#include <cstdint>

// A new ds_map with the graphics adapter's description and numbers and the
// rendering back end's device, context and swap chain; its index.
int32_t OS_GetInfoMap();
