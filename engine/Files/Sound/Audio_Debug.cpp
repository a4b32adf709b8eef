/*
 * Draws the audio overlay: a line of numbers for each source that is playing, paused or stopped,
 * followed by a box for each buffer in its queue. AudioDebug_Draw holds the context lock for the
 * whole walk, because the helpers read source and queue links without taking a lock themselves.
 * Columns are measured once per draw and shared by all lines, so that the numbers stay aligned.
 */
#include "Files/Sound/Audio_Debug.h"

#include <algorithm>

#include "Files/DebugOverlay/DebugOverlay.h"
#include "Files/Graphics/Font_BuiltinData.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/DUVodiDO/AL_Context.h"

namespace {

constexpr uint32_t kDebugPlayingColour = 0xFFFFFFFF;
constexpr uint32_t kDebugPausedColour = 0xFF00FFFF;
constexpr uint32_t kDebugStoppedColour = 0xFF0000FF;
constexpr uint32_t kDebugHeadingColour = 0xFFFFFFFF;

uint32_t Debug_StateColour(uint32_t state)
{
    switch (state) {
    case AL_PLAYING:
        return kDebugPlayingColour;
    case AL_PAUSED:
        return kDebugPausedColour;
    case AL_STOPPED:
        return kDebugStoppedColour;
    default:
        // None of the colours above is 0, so AudioDebug_Draw can take it as a sign to leave the
        // source out, as with one still in its initial state.
        return 0;
    }
}

// The voice whose slot the source serves (sources are named from 1 in slot order), when it plays.
const CNoise* Debug_ActiveVoice(const VXALSource* source)
{
    // Source 1 serves slot 0. The subtraction is signed and 64-bit, so a name of 0 gives -1 and is
    // turned away below instead of wrapping to a huge slot.
    const int64_t slot = int64_t(source->name) - 1;
    if (slot < 0 || uint64_t(slot) >= g_AudioVoices.length)
        return nullptr;
    const CNoise* voice = g_AudioVoices.data[slot];
    return voice && voice->active ? voice : nullptr;
}

// The x position where each column starts. The source's own name has no field, as it is drawn at
// AUDIO_DEBUG_LEFT.
struct DebugColumns {
    float buffer, processed, queued, gain, debugName, position, boxes;
};

DebugColumns Debug_Columns()
{
    // M is a wide letter, so a column measured in Ms has room for as many digits. If three take 24
    // units, the columns from buffer to gain start 24, 48, 72 and 96 to the right of the left
    // edge.
    const auto w3 = float(DebugOverlay_TextWidth("MMM", 3));
    const auto w5 = float(DebugOverlay_TextWidth("MMMMM", 5));
    const auto w8 = float(DebugOverlay_TextWidth("MMMMMMMM", 8));
    DebugColumns c{};
    c.buffer = AUDIO_DEBUG_LEFT + w3;
    c.processed = c.buffer + w3;
    c.queued = c.processed + w3;
    c.gain = c.queued + w3;
    c.debugName = c.gain + w5;
    c.position = c.debugName + 2.0f * w8;
    c.boxes = c.position + w8;
    return c;
}

void Debug_DrawSourceLine(const DebugColumns& at, float y, uint32_t colour, const VXALSource* source)
{
    const CNoise* voice = Debug_ActiveVoice(source);
    const VXALBuffer* current = source->currentBuffer;
    // Without an active voice or a current buffer, the line shows -1 and "none"; its other numbers
    // still come from the source.
    const int32_t bufferName = voice && current ? int32_t(current->name) : -1;
    const char* debugName = voice && current && current->debugName ? current->debugName : "none";
    DebugOverlay_DrawTextOutlined(AUDIO_DEBUG_LEFT, y, AUDIO_DEBUG_OUTLINE, colour, "%d", int32_t(source->name));
    DebugOverlay_DrawTextOutlined(at.buffer, y, AUDIO_DEBUG_OUTLINE, colour, "%d", bufferName);
    DebugOverlay_DrawTextOutlined(at.processed, y, AUDIO_DEBUG_OUTLINE, colour, "%d", source->buffersProcessed);
    DebugOverlay_DrawTextOutlined(at.queued, y, AUDIO_DEBUG_OUTLINE, colour, "%d", source->buffersQueued);
    // The gain is shown as a whole number in 65536ths, so 0.5 reads 32768.
    DebugOverlay_DrawTextOutlined(at.gain, y, AUDIO_DEBUG_OUTLINE, colour, "%d",
                                  int32_t(source->appliedGain * 65536.0f));
    DebugOverlay_DrawTextOutlined(at.debugName, y, AUDIO_DEBUG_OUTLINE, colour, "%-10s", debugName);
    // The position is in hexadecimal: frame 44100 reads 0000ac44.
    DebugOverlay_DrawTextOutlined(at.position, y, AUDIO_DEBUG_OUTLINE, colour, "%08x", source->positionInBuffer);
    float x = at.boxes;
    // Following the links from the head puts the boxes in queue order from left to right.
    for (const VXALBuffer* buffer = source->queueHead; buffer; buffer = buffer->queueNext) {
        AudioDebug_DrawQueueBox(x, y, colour, source, buffer);
        DebugOverlay_DrawTextOutlined(x + 40.0f, y, 0, AUDIO_DEBUG_MARKER, "%d", int32_t(buffer->name));
        x += AUDIO_DEBUG_BOX_STEP;
    }
}

}  // namespace

int32_t AudioDebug_LineHeight()
{
    int32_t height = 0;
    // The fourth number of a glyph is taken as its height, and the tallest glyph sets the height
    // of every line and box.
    for (const auto& glyph : g_DebugFontTable)
        height = std::max<int32_t>(height, glyph[3]);
    return height;
}

void AudioDebug_DrawQueueBox(float x, float y, uint32_t colour, const VXALSource* source, const VXALBuffer* buffer)
{
    const auto line = float(AudioDebug_LineHeight());
    DebugOverlay_DrawRect(x, y, AUDIO_DEBUG_BOX_WIDTH, line, colour);
    // Queued buffers other than the current one get a plain box. A current buffer without frames
    // stops here too, as the division below would have a zero divisor.
    if (buffer != source->currentBuffer || buffer->frameCount == 0)
        return;
    // Scales the position to the box: frame 250 of 1000 puts the marker a quarter of the way
    // across.
    const float at = float(source->positionInBuffer) * AUDIO_DEBUG_BOX_WIDTH / float(buffer->frameCount);
    DebugOverlay_DrawRect(x + at, y, 1.0f, line, AUDIO_DEBUG_MARKER);
}

void AudioDebug_Draw()
{
    ALContextLock locked;
    // The context is used below, so the lock must have succeeded first; otherwise nothing is
    // drawn.
    if (!locked)
        return;
    const auto line = float(AudioDebug_LineHeight());
    float y = AUDIO_DEBUG_TOP;
    DebugOverlay_DrawTextOutlined(AUDIO_DEBUG_LEFT, y, AUDIO_DEBUG_OUTLINE, kDebugHeadingColour, "Audio Debug!");
    y += line;
    DebugOverlay_DrawTextOutlined(AUDIO_DEBUG_LEFT, y, AUDIO_DEBUG_OUTLINE, kDebugHeadingColour, "Active Sources");
    const DebugColumns at = Debug_Columns();
    for (const VXALSource* source = locked.Context()->sourcesHead; source; source = source->next) {
        const uint32_t colour = Debug_StateColour(source->state);
        if (colour == 0)
            continue;
        // The line advances after the colour test, so sources left out make no gap.
        y += line;
        Debug_DrawSourceLine(at, y, colour, source);
    }
}
