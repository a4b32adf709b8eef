// The shaders' part in loading the game data; filled by the shaders issue.
#pragma once

#include <cstdint>

bool Shader_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data);
