// Sequences of the sequence table by slot and by name, as the asset lookup
// asks for them.
#pragma once

#include <cstdint>

bool Sequence_Exists(int32_t index);
// Null for no sequence or a sequence without a name.
const char* Sequence_GetName(int32_t index);
// The slot of the first sequence with exactly that name (case-sensitive); -1 for none.
int32_t Sequence_FindByName(const char* name);
