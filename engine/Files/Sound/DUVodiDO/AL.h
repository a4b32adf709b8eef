// The engine's own audio layer in the shape of OpenAL 1.1: named sources and
// buffers, one listener, one context, on the engine's mixer and devices.
// Enumerant values and error codes are OpenAL's; keys 0xC000, 0xD000 and
// 0xE000, models 0xD007 and 0xD008 and the last four calls of the source and
// buffer lists are the engine's own. Every entry point works on the current
// context and does nothing without one.
#pragma once

#include <atomic>
#include <cstdint>

// Errors.
inline constexpr uint32_t AL_NO_ERROR = 0;
inline constexpr uint32_t AL_INVALID_NAME = 0xA001;
inline constexpr uint32_t AL_INVALID_ENUM = 0xA002;
inline constexpr uint32_t AL_INVALID_VALUE = 0xA003;
inline constexpr uint32_t AL_INVALID_OPERATION = 0xA004;
inline constexpr uint32_t AL_OUT_OF_MEMORY = 0xA005;

// Source states.
inline constexpr uint32_t AL_INITIAL = 0x1011;
inline constexpr uint32_t AL_PLAYING = 0x1012;
inline constexpr uint32_t AL_PAUSED = 0x1013;
inline constexpr uint32_t AL_STOPPED = 0x1014;

// Source float keys.
inline constexpr uint32_t AL_CONE_INNER_ANGLE = 0x1001;
inline constexpr uint32_t AL_CONE_OUTER_ANGLE = 0x1002;
inline constexpr uint32_t AL_PITCH = 0x1003;
inline constexpr uint32_t AL_GAIN = 0x100A;
inline constexpr uint32_t AL_MIN_GAIN = 0x100D;
inline constexpr uint32_t AL_MAX_GAIN = 0x100E;
inline constexpr uint32_t AL_REFERENCE_DISTANCE = 0x1020;
inline constexpr uint32_t AL_ROLLOFF_FACTOR = 0x1021;
inline constexpr uint32_t AL_CONE_OUTER_GAIN = 0x1022;
inline constexpr uint32_t AL_MAX_DISTANCE = 0x1023;
inline constexpr uint32_t AL_SEC_OFFSET = 0x1024;
inline constexpr uint32_t AL_SAMPLE_OFFSET = 0x1025;
inline constexpr uint32_t AL_BYTE_OFFSET = 0x1026;
// The source's own doppler factor.
inline constexpr uint32_t AL_SOURCE_DOPPLER_FACTOR = 0xC000;

// Source and listener vector keys.
inline constexpr uint32_t AL_POSITION = 0x1004;
inline constexpr uint32_t AL_DIRECTION = 0x1005;
inline constexpr uint32_t AL_VELOCITY = 0x1006;

// Source integer keys.
inline constexpr uint32_t AL_SOURCE_RELATIVE = 0x202;
inline constexpr uint32_t AL_LOOPING = 0x1007;
inline constexpr uint32_t AL_BUFFER = 0x1009;
inline constexpr uint32_t AL_SOURCE_STATE = 0x1010;
inline constexpr uint32_t AL_BUFFERS_QUEUED = 0x1015;
inline constexpr uint32_t AL_BUFFERS_PROCESSED = 0x1016;
inline constexpr uint32_t AL_SOURCE_TYPE = 0x1027;
inline constexpr uint32_t AL_UNDETERMINED = 0x1030;
// The source's own distance model, and the flat switch (no panning, no doppler).
inline constexpr uint32_t AL_SOURCE_DISTANCE_MODEL = 0xD000;
inline constexpr uint32_t AL_SOURCE_FLAT = 0xE000;

// Listener keys besides the vectors.
inline constexpr uint32_t AL_ORIENTATION = 0x100F;

// Buffer keys.
inline constexpr uint32_t AL_FREQUENCY = 0x2001;
inline constexpr uint32_t AL_BITS = 0x2002;
inline constexpr uint32_t AL_CHANNELS = 0x2003;
inline constexpr uint32_t AL_SIZE = 0x2004;

// Distance models; the last two fade out to 0 at the max distance.
inline constexpr uint32_t AL_NONE = 0;
inline constexpr uint32_t AL_INVERSE_DISTANCE = 0xD001;
inline constexpr uint32_t AL_INVERSE_DISTANCE_CLAMPED = 0xD002;
inline constexpr uint32_t AL_LINEAR_DISTANCE = 0xD003;
inline constexpr uint32_t AL_LINEAR_DISTANCE_CLAMPED = 0xD004;
inline constexpr uint32_t AL_EXPONENT_DISTANCE = 0xD005;
inline constexpr uint32_t AL_EXPONENT_DISTANCE_CLAMPED = 0xD006;
inline constexpr uint32_t AL_INVERSE_DISTANCE_CLAMPED_FADE = 0xD007;
inline constexpr uint32_t AL_EXPONENT_DISTANCE_CLAMPED_FADE = 0xD008;

// The sound manager's tick time in microseconds, which alSourcePlay stamps on
// a source; 0 until the first tick.
extern std::atomic<int64_t> g_AudioTickTime;

uint32_t alGetError();

// The most sources a context holds: every live source is walked by the calls
// that name one and by the mixer.
inline constexpr int32_t AL_MAX_SOURCES = 1024;
// Makes none (AL_INVALID_VALUE for a negative count, AL_OUT_OF_MEMORY past
// AL_MAX_SOURCES live sources) or all of them.
void alGenSources(int32_t count, uint32_t* names);
void alDeleteSources(int32_t count, const uint32_t* names);
void alSourcef(uint32_t name, uint32_t key, float value);
void alSource3f(uint32_t name, uint32_t key, float x, float y, float z);
void alSourcei(uint32_t name, uint32_t key, uint32_t value);
void alGetSourcef(uint32_t name, uint32_t key, float* value);
void alGetSourcei(uint32_t name, uint32_t key, int32_t* value);
void alSourcePlay(uint32_t name);
void alSourcePause(uint32_t name);
void alSourceStop(uint32_t name);
void alSourceQueueBuffers(uint32_t name, int32_t count, const uint32_t* buffers);
void alSourceUnqueueBuffers(uint32_t name, int32_t count, uint32_t* buffers);
// The mask a source takes when it is played; a source is mixed only while
// its mask and the device's share a bit.
void alPlayMask(uint32_t mask);
void alSourceMask(uint32_t name, uint32_t mask);
void alDistanceModel(uint32_t model);

void alGenBuffers(int32_t count, uint32_t* names);
void alDeleteBuffers(int32_t count, const uint32_t* names);
// The buffer keeps the pointer and copies nothing.
void alBufferData(uint32_t name, uint32_t format, const void* data, int32_t size, int32_t frequency);
void alGetBufferi(uint32_t name, uint32_t key, int32_t* value);
bool alIsBuffer(uint32_t name);
// The name the audio debug overlay shows for the buffer.
void alBufferName(uint32_t name, const char* text);
// The buffer frees its data (memory-manager memory) when it is deleted.
void alBufferOwnData(uint32_t name);

void alListener3f(uint32_t key, float x, float y, float z);
void alListenerf(uint32_t key, float value);
void alListenerfv(uint32_t key, const float* values);
