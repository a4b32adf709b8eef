// Extension functions from the game data and from shared objects.
#pragma once

#include <cstdint>

// The index of an extension function of that name, or -1.
int32_t Extension_FindFunction(const char* name);
