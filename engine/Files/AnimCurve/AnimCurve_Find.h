// Animation curves by index and name, as the asset lookup asks for them. No
// curve table is kept: nothing exists and no name is known.
#pragma once

#include <cstdint>

bool AnimCurve_Exists(int32_t index);
// Null for no curve.
const char* AnimCurve_GetName(int32_t index);
// -1 for no curve of that name.
int32_t AnimCurve_FindByName(const char* name);
