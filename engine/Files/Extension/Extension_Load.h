// The extensions' part in loading and preparing the game; filled by the extensions issue.
#pragma once

#include <cstdint>

bool Extension_Load(uint8_t* chunk, uint32_t size, uint8_t* data);
bool Extension_Prepare();
