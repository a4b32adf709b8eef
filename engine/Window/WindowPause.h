// Pause detection: a deactivation of the game window shows as one paused frame.
#pragma once

// The window lost the activation to no other window of the game.
void VexaFunctions_RegisterPause();
// The platform step of every frame, after the input update: a registered
// pause becomes this frame's, the frame after clears it.
void VexaFunctions_Tick();
// Set during the frame in which a pause was registered.
bool VexaFunctions_IsPaused();
