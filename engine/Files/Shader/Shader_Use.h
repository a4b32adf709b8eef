// Making a game shader the one drawing uses.
#pragma once

#include <cstdint>

// Nothing until game shaders can be set.
void Shader_Set(int32_t shader);
void Shader_Reset();
