// The extensions' part in loading and preparing the game: EXTN's reader and
// the packages' preparation. Nothing is read until extensions are built.
#pragma once

#include <cstdint>

bool Extension_Load(uint8_t* chunk, uint32_t size, uint8_t* data);
bool Extension_Prepare();
