// The start of the audio back end: the output device and the one context,
// made current and kept for the run.
#pragma once

class ALCdevice_struct;
struct VXALContext;

// False when the back end is already up or cannot be made.
bool AL_Startup();

// What AL_Startup made; null before it and after they are closed.
ALCdevice_struct* AL_GetDevice();
VXALContext* AL_GetContext();
// A device or context is going: AL_Startup's record of it goes with it.
void AL_StartupForget(const void* record);
