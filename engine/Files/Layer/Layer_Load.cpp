#include "Files/Layer/Layer_Load.h"

void LayerManager_Reset() {}

bool EffectsManager_LoadChunk(uint8_t*, uint32_t, uint8_t*)
{
    return true;
}
