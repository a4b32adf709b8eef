// The layer manager's part in loading the game data: its reset between games.
#pragma once

#include <cstdint>

// Empties the layer manager and restores the default layer settings.
void LayerManager_Reset();
