// The game shaders' part in loading the game data: the SHDR chunk's reader.
#pragma once

#include <cstdint>

// Replaces the shader table with the chunk's shaders, each with its Direct3D
// side made when it can be. A shader that cannot be made keeps an error text
// for when it is applied; the load goes on. True.
bool Shader_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data);
