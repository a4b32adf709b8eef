// Animation curves by index and name, as the asset lookup asks for them.
#pragma once

#include <cstdint>

bool AnimCurve_Exists(int32_t index);
// Null for no curve or a curve without a name.
const char* AnimCurve_GetName(int32_t index);
// The index of the first curve in slot order with exactly that name
// (case-sensitive), or -1.
int32_t AnimCurve_FindByName(const char* name);
