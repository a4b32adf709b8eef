// Sample formats: channels and bytes per sample of each, and which ones a
// buffer accepts. The multichannel formats serve as device output formats.
#pragma once

#include <cstdint>

inline constexpr uint32_t AL_FORMAT_MONO8 = 0x1100;
inline constexpr uint32_t AL_FORMAT_MONO16 = 0x1101;
inline constexpr uint32_t AL_FORMAT_STEREO8 = 0x1102;
inline constexpr uint32_t AL_FORMAT_STEREO16 = 0x1103;
inline constexpr uint32_t AL_FORMAT_QUAD8 = 0x1204;
inline constexpr uint32_t AL_FORMAT_QUAD16 = 0x1205;
inline constexpr uint32_t AL_FORMAT_QUAD32 = 0x1206;
inline constexpr uint32_t AL_FORMAT_51CHN8 = 0x120A;
inline constexpr uint32_t AL_FORMAT_51CHN16 = 0x120B;
inline constexpr uint32_t AL_FORMAT_51CHN32 = 0x120C;
inline constexpr uint32_t AL_FORMAT_61CHN8 = 0x120D;
inline constexpr uint32_t AL_FORMAT_61CHN16 = 0x120E;
inline constexpr uint32_t AL_FORMAT_61CHN32 = 0x120F;
inline constexpr uint32_t AL_FORMAT_71CHN8 = 0x1210;
inline constexpr uint32_t AL_FORMAT_71CHN16 = 0x1211;
inline constexpr uint32_t AL_FORMAT_71CHN32 = 0x1212;
inline constexpr uint32_t AL_FORMAT_QUAD8_LOKI = 0x10004;
inline constexpr uint32_t AL_FORMAT_QUAD16_LOKI = 0x10005;
inline constexpr uint32_t AL_FORMAT_MONO_FLOAT32 = 0x10010;
inline constexpr uint32_t AL_FORMAT_STEREO_FLOAT32 = 0x10011;
inline constexpr uint32_t AL_FORMAT_MONO_DOUBLE_EXT = 0x10012;
inline constexpr uint32_t AL_FORMAT_STEREO_DOUBLE_EXT = 0x10013;

// 0 for a value that is no format.
uint32_t AL_FormatChannels(uint32_t format);
uint32_t AL_FormatBytes(uint32_t format);
// Mono and stereo formats of 8, 16, 32-bit float and 64-bit float samples.
bool AL_FormatBufferAccepts(uint32_t format);
