// The game shaders' part in loading the game data: SHDR's reader. Nothing is
// read until game shaders are built: the chunk is read past.
#pragma once

#include <cstdint>

bool Shader_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data);
