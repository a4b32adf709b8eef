// The ds family of builtins: stacks, queues, lists, maps, priority queues
// and grids.
#pragma once

// Start-up: makes the DsMutex and registers the ds builtins.
void DS_Init();
// Strict: ds_grid_set and ds_grid_get with their messages; otherwise the quiet fast bodies.
void DS_SetGridAccess(bool strict);
