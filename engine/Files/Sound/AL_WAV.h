// The WAV reader: a RIFF/WAVE image in memory into an AL buffer that points
// at the image's samples (the image must outlive the buffer).
#pragma once

#include <cstdint>

// The AL buffer's name, or 0.
uint32_t AL_LoadWAV(const uint8_t* data, uint32_t length);
uint32_t AL_ParseWAV(const uint8_t* data, uint32_t length);
// 8- or 16-bit mono or stereo PCM; 0 for anything else or an AL error.
uint32_t AL_CreateBufferFromPCM(const uint8_t* data, uint32_t size, int32_t channels, int32_t bits, int32_t rate);
