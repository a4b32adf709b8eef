// Sequences by index and name, as the asset lookup asks for them. No
// sequence table is kept: nothing exists and no name is known.
#pragma once

#include <cstdint>

bool Sequence_Exists(int32_t index);
// Null for no sequence.
const char* Sequence_GetName(int32_t index);
// -1 for no sequence of that name.
int32_t Sequence_FindByName(const char* name);
