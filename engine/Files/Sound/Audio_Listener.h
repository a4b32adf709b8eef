// The one listener ("default", number 0, mask 1): position, velocity,
// orientation and the master gain.
#pragma once

#include <cstdint>

struct AudioListener {
    float position[3] = {0.0f, 0.0f, 0.0f};
    float velocity[3] = {0.0f, 0.0f, 0.0f};
    // "at" x, y, z then "up" x, y, z.
    float orientation[6] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f};
    float gain = 1.0f;
    bool dirty = false;
};

// Null before start-up.
AudioListener* Audio_GetListener();
void Audio_ListenerSetPosition(float x, float y, float z);
void Audio_ListenerSetVelocity(float vx, float vy, float vz);
void Audio_ListenerSetOrientation(const float orientation[6]);
// Clamped below at 0 and handed to the AL listener at once.
void Audio_SetMasterGain(float gain);
float Audio_GetMasterGain();
// New ds_maps of the listener's data and of its name, mask and index; -1 without a listener.
int32_t Audio_ListenerGetData();
int32_t Audio_ListenerGetInfo();
void Audio_FreeListener();
