// Values a stranger on the path must not guess (an endpoint's magic number,
// its sync values, the relay pings), from the system's cryptographic source.
#pragma once

#include <cstdint>

uint32_t Rollback_Random32();
