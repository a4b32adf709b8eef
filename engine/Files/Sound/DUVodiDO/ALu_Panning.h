// Spatialisation: how loud a source is on each output channel and how fast
// it plays (distance, cone, gain limits, doppler and panning), and the
// device's panning table behind it.
#pragma once

#include <cstdint>

#include "Files/Sound/DUVodiDO/AL_Records.h"

class ALCdevice_struct;

// Fills the 9 output gains and the pitch factor of one period for a source
// played at gain G. Without panning every output channel gets the full gain.
void ALu_CalcSourceGains(const VXALSource* source, const VXALContext* context, const ALCdevice_struct* device,
                         float gain, ALuGains* out, bool panning);

// The panning table's row (0 to 511) for a direction: (1, 0) straight ahead,
// (0, 1) right, (-1, 0) behind, (0, -1) left.
int32_t ALu_PanningIndex(float re, float im);

// Sets the device's output channels, channel ids and panning table from its
// format; a format without a speaker set leaves them as they are.
void ALu_BuildPanningTable(ALCdevice_struct* device);

// Replaces speaker angles (radians) from the configuration string under key,
// entries such as "fl=-30,fr=30", and sorts the speakers by angle.
void ALu_ParseSpeakerLayout(const char* key, float* angles, int32_t* channelIds, int32_t count);
// The same for a layout text already read.
void ALu_ApplySpeakerLayout(const char* key, const char* layout, float* angles, int32_t* channelIds, int32_t count);
// The configuration of the layer: every key answers its default.
const char* AL_ConfigGetString(const char* key, const char* defaultValue);
