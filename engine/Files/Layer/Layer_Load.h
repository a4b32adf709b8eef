// The layer manager's part in loading the game data: its reset between
// games, and FEDS's reader, which reads nothing until layer effects are built.
#pragma once

#include <cstdint>

// Empties the layer manager and restores the default layer settings.
void LayerManager_Reset();
bool EffectsManager_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data);
