// The audio panels of the debug overlay (flags 0x10 and 0x20), drawn with the
// overlay's helpers.
#pragma once

#include <cstdint>

struct VXALBuffer;
struct VXALSource;

inline constexpr float AUDIO_DEBUG_LEFT = 10.0f;
inline constexpr float AUDIO_DEBUG_TOP = 100.0f;
inline constexpr float AUDIO_DEBUG_BOX_WIDTH = 100.0f;
inline constexpr float AUDIO_DEBUG_BOX_STEP = 105.0f;
inline constexpr uint32_t AUDIO_DEBUG_OUTLINE = 0x0FF00000;
inline constexpr uint32_t AUDIO_DEBUG_MARKER = 0xFFFF0000;

// The mixer's sources with their voices, counters and queued buffers.
void AudioDebug_Draw();

// The debug font's line height in pixels: its tallest glyph.
int32_t AudioDebug_LineHeight();

// One box of a source's queue at x: the box, and on the buffer the source
// plays a 1-wide marker at its play position. Under the context's lock.
void AudioDebug_DrawQueueBox(float x, float y, uint32_t colour, const VXALSource* source, const VXALBuffer* buffer);
