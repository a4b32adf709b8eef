// One stream channel: its two AL buffers refilled half by half from the
// decoder.
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/Ogg_Layout.h"
#include "Platform/MemoryManager.h"

namespace {

// The channels of the stream's first link, which its buffers play in.
int32_t Channel_FileChannels(SOggChannel* channel)
{
    // OggChannel_Start stores info and OggChannel_CloseDecoder clears it; in between the stored
    // pointer keeps the answer fixed, and otherwise the decoder is asked.
    const vorbis_info* info = channel->info ? channel->info : ov_info(&channel->decoder, -1);
    return info ? info->channels : 1;
}

// OpenAL gives back only buffers the source has finished with, so the source has to be stopped
// first, as OggChannel_Close does.
void Channel_UnqueueAll(uint32_t source)
{
    int32_t queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    for (int32_t i = 0; i < queued; ++i) {
        uint32_t buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
    }
}

// Returns 0 on success, as both seeks do. A PCM loop keeps its offset within the loop: with
// loopLength 1000 and the decoder at 2500 it seeks to 500.
int Channel_Rewind(SOggChannel* channel, bool pcmLoop)
{
    if (!pcmLoop)
        return ov_raw_seek(&channel->decoder, 0);
    // With no loop length the remainder by 1 is 0, which seeks to the start and avoids a division
    // by zero.
    const int64_t length = channel->loopLength > 0 ? channel->loopLength : 1;
    return ov_pcm_seek(&channel->decoder, ov_pcm_tell(&channel->decoder) % length);
}

}  // namespace

void SOggChannel::Init(int32_t sourceName, OggErrorText* errorSink)
{
    source = sourceName;
    errors = errorSink;
    // Reads out any error left from earlier calls, so that the next check reports only
    // alGenBuffers.
    Audio_CheckALError("SOggChannel before alGenBuffers");
    alGenBuffers(2, buffers);
    Audio_CheckALError("SOggChannel alGenBuffers");
    // Tells the destructor that there are buffer names to delete; a channel used only to read a
    // sound's information never gets here.
    buffersMade = true;
    block = static_cast<uint8_t*>(LX_ALLOC(2 * OGG_HALF_BYTES, true));
}

SOggChannel::~SOggChannel()
{
    OggChannel_CloseDecoder(this);
    if (buffersMade) {
        alDeleteBuffers(2, buffers);
        // Refused while a source holds them: the mixer may still read the
        // block, which is then left to it rather than freed under it.
        if (alIsBuffer(buffers[0]) || alIsBuffer(buffers[1]))
            return;
    }
    MemoryManager_Free(block);
}

// Decodes into the current half of block and uploads it to buffer, or only decodes when buffer is
// 0. Returns the bytes decoded, 0 when there is nothing to play. Every way out flips half, so the
// next call writes to the other one.
int32_t OggChannel_Decode(SOggChannel* channel, bool loop, uint32_t buffer, bool pcmLoop)
{
    uint8_t* half = channel->block + channel->half * OGG_HALF_BYTES;
    const int32_t fileChannels = Channel_FileChannels(channel);
    const int32_t played = Ogg_PlayedChannels(fileChannels);
    int32_t filled = 0;
    // Set by a successful rewind and cleared by the next data, so two ends in a row with nothing
    // between them stop the loop instead of spinning.
    bool rewound = false;
    int bitstream = 0;
    while (filled < OGG_HALF_BYTES) {
        const long got = Ogg_ReadPlayed(&channel->decoder, played, half + filled, OGG_HALF_BYTES - filled, &bitstream);
        // An error drops the whole half, including what earlier reads put there.
        if (got < 0) {
            OggError_Append(channel->errors, "ov_read error: %d\n", int(got));
            channel->half ^= 1;
            return 0;
        }
        if (got > 0) {
            filled += int32_t(got);
            rewound = false;
            continue;
        }
        // The end of the stream: a looping one starts again unless it has
        // nothing to give even from the start.
        if (loop && !rewound) {
            const int result = Channel_Rewind(channel, pcmLoop);
            if (result == 0) {
                rewound = true;
                continue;
            }
            // After a failed rewind the bytes already decoded are still uploaded below.
            OggError_Append(channel->errors, pcmLoop ? "ov_pcm_seek error %d\n" : "ov_raw_seek error %d\n", result);
        }
        break;
    }
    if (filled == 0) {
        channel->half ^= 1;
        return 0;
    }
    // The size is filled, not the full half, so a short tail ends without old bytes from an
    // earlier decode.
    if (buffer != 0)
        alBufferData(buffer, Ogg_PlayedFormat(fileChannels), half, filled,
                     channel->info ? int32_t(channel->info->rate) : 0);
    channel->half ^= 1;
    return filled;
}

int32_t OggChannel_Fill(SOggChannel* channel, uint32_t buffer, bool loop)
{
    return OggChannel_Decode(channel, loop, buffer, false);
}

// Expects an open decoder. info is set before the first fill because the buffer's format and rate
// come from it.
void OggChannel_Start(SOggChannel* channel)
{
    const auto source = uint32_t(channel->source);
    channel->state = channel->loop ? OGG_STATE_LOOPING : OGG_STATE_PLAYING;
    channel->info = ov_info(&channel->decoder, -1);
    channel->buffersPlayed = 0;
    alSourcei(source, AL_BUFFER, 0);
    if (const uint32_t code = alGetError())
        OggError_Append(channel->errors, "AL Error %x detaching buffer", code);
    // Looping is done by the decoder's rewind; a looping source would repeat its queued buffers
    // and never release them for refilling.
    alSourcei(source, AL_LOOPING, 0);
    if (const uint32_t code = alGetError())
        OggError_Append(channel->errors, "AL Error %x set looping to false", code);
    // A start the decoder refuses plays from the top, and the position says so.
    if (channel->startTime > 0 && ov_time_seek(&channel->decoder, channel->startTime) != 0)
        channel->seekMilliseconds = 0;
    // Pairs buffers[0] with the first half, and the flip after that fill pairs buffers[1] with the
    // second.
    channel->half = 0;
    if (OggChannel_Fill(channel, channel->buffers[0], channel->loop) == 0) {
        OggChannel_Close(channel);
        channel->active = false;
        return;
    }
    // A sound that ends within the first half queues one buffer, as the second received no data.
    const int32_t count = OggChannel_Fill(channel, channel->buffers[1], channel->loop) > 0 ? 2 : 1;
    alSourceQueueBuffers(source, count, channel->buffers);
    alPlayMask(channel->mask);
    alSourcePlay(source);
}

// Stops, then unqueues, then closes the decoder. A negative source means none is assigned, and
// only the decoder and the state are reset.
void OggChannel_Close(SOggChannel* channel)
{
    if (channel->source >= 0) {
        alSourceStop(uint32_t(channel->source));
        Channel_UnqueueAll(uint32_t(channel->source));
    }
    OggChannel_CloseDecoder(channel);
    channel->state = OGG_STATE_IDLE;
    channel->buffersPlayed = 0;
}
