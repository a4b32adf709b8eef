// Devices and contexts of the layer: one output device and one context in a
// run, made current once by AL_Startup; capture devices besides.
#pragma once

#include <cstdint>

class ALCdevice_struct;
struct VXALContext;

inline constexpr uint32_t ALC_DEVICE_SPECIFIER = 0x1005;
inline constexpr uint32_t ALC_CAPTURE_DEVICE_SPECIFIER = 0x310;
inline constexpr uint32_t ALC_CAPTURE_SAMPLES = 0x312;

// The output device, falling back to the silent device; the name is not used.
ALCdevice_struct* alcOpenDevice(const char* name);
// Stops the device's mixing and output, joins its threads and deletes it.
bool alcCloseDevice(ALCdevice_struct* device);

// Null when memory runs out.
VXALContext* alcCreateContext(ALCdevice_struct* device);
void alcDestroyContext(VXALContext* context);
bool alcMakeContextCurrent(VXALContext* context);
VXALContext* alcGetCurrentContext();

// ALC_DEVICE_SPECIFIER of a device: "DUVodiDO Device"; ALC_CAPTURE_DEVICE_SPECIFIER
// without a device: the capture device names, each ended by a NUL, then an
// empty name.
const char* alcGetString(ALCdevice_struct* device, uint32_t query);
void alcGetIntegerv(ALCdevice_struct* device, uint32_t query, int32_t count, int32_t* values);

// A capture device by its name in the last capture device list; recording
// 16-bit mono samples at 16000 Hz. The rate, format and size are not used.
ALCdevice_struct* alcCaptureOpenDevice(const char* name, uint32_t rate, uint32_t format, int32_t size);
// Stops and closes the capture and deletes the device.
bool alcCaptureCloseDevice(ALCdevice_struct* device);
void alcCaptureStart(ALCdevice_struct* device);
void alcCaptureStop(ALCdevice_struct* device);
void alcCaptureSamples(ALCdevice_struct* device, void* samples, int32_t count);
