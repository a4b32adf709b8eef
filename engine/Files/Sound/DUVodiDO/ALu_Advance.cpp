// Moving the playing sources by the frames just mixed: on through loops and
// queues, to the stop at the end of their data.
#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/DUVodiDO/ALCdevice.h"
#include "Files/Sound/DUVodiDO/AL_Context.h"
#include "Files/Sound/DUVodiDO/ALu.h"

namespace {

// Moves playing sources forward by the period that was mixed, working under the mixer lock. The
// distance is counted in buffer frames at the step the readers use, and its fractional part is
// carried over to the next period. Run it after ALu_MixData for the same period, since framesToMix
// and pitchFactor are set there.
void Advance_Stop(VXALSource* source)
{
    source->state = AL_STOPPED;
    source->positionInBuffer = 0;
}

void Advance_Source(VXALSource* source, const ALCdevice_struct* device, uint32_t frames)
{
    // A source that started partway into the period is moved by its shorter run alone.
    const uint32_t mixed = source->framesToMix >= 1 ? uint32_t(source->framesToMix) : frames;
    const uint64_t total = uint64_t(source->fraction) +
        uint64_t(mixed) * ALu_SourceStep(source, source->currentBuffer, device);
    uint64_t position = uint64_t(source->positionInBuffer) + (total >> kALuFractionBits);
    source->fraction = uint32_t(total & kALuFractionMask);
    while (position >= source->currentBuffer->frameCount) {
        VXALBuffer* buffer = source->currentBuffer;
        // An empty loop, or one that starts past its end, never ends.
        if (source->looping && buffer->startOffset >= buffer->frameCount) {
            Advance_Stop(source);
            return;
        }
        position -= buffer->frameCount;
        if (source->looping) {
            // With 100 frames and a loop start of 20, position 270 leaves 170 past the end, 170 %
            // 80 is 10, and playback goes on at 30.
            position = buffer->startOffset + position % (buffer->frameCount - buffer->startOffset);
            break;
        }
        VXALBuffer* next = ALu_QueueSuccessor(source, buffer);
        if (!next) {
            Advance_Stop(source);
            return;
        }
        source->currentBuffer = next;
        ++source->buffersProcessed;
    }
    source->positionInBuffer = uint32_t(position);
}

}  // namespace

void ALu_AdvanceSources(ALCdevice_struct* device, uint32_t frames)
{
    ALMixerLock locked;
    if (!locked)
        return;
    for (VXALSource* source = locked.Context()->sourcesHead; source; source = source->next) {
        if (source->state == AL_PLAYING && source->currentBuffer)
            Advance_Source(source, device, frames);
    }
}
