// Calls of the window procedure into subsystems that are still stand-ins.
#pragma once

// The window lost the activation to no other window of the game: the
// platform functions note a pause.
void Platform_RegisterPause();
