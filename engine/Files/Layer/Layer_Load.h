// The layer manager's part in loading the game data; filled by the layers issue.
#pragma once

#include <cstdint>

// Empties the layer manager and restores the default layer settings.
void LayerManager_Reset();
bool EffectsManager_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data);
