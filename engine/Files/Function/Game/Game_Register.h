// The game-control family: movement, planning, collision queries,
// instances, activation, room and game control, geometry tests.
#pragma once

void InitGameFunctions();
