/*
 * Turns a WAV image in memory into an AL buffer. AL_ParseWAV walks the chunks up to the first data
 * chunk, which must come after a PCM format chunk, and hands its samples to
 * AL_CreateBufferFromPCM. When a step fails after the buffer is made, the buffer is deleted again
 * before 0 is returned.
 */
#include "Files/Sound/AL_WAV.h"

#include <cstring>

#include "Files/Code/Value/RValueConvert.h"
#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/DUVodiDO/AL_Format.h"

namespace {

struct WavFormat {
    bool known = false;
    int32_t channels = 0;
    int32_t rate = 0;
    int32_t bits = 0;
};

uint16_t Wav_U16(const uint8_t* p)
{
    // Copied rather than read through a cast pointer, because the field may lie at an unaligned
    // address.
    uint16_t value;
    memcpy(&value, p, 2);
    return value;
}

uint32_t Wav_U32(const uint8_t* p)
{
    uint32_t value;
    memcpy(&value, p, 4);
    return value;
}

// False when the chunk is no PCM format chunk.
bool Wav_ReadFormat(const uint8_t* body, uint32_t size, WavFormat* format)
{
    // The last field read is the 2 bytes at offset 14, hence the 16. Format tag 1 is plain PCM.
    if (size < 16 || Wav_U16(body) != 1)
        return false;
    format->channels = Wav_U16(body + 2);
    format->rate = int32_t(Wav_U32(body + 4));
    format->bits = Wav_U16(body + 14);
    format->known = true;
    return true;
}

uint32_t Wav_Format(int32_t channels, int32_t bits)
{
    if (channels == 1 && bits == 8)
        return AL_FORMAT_MONO8;
    if (channels == 1 && bits == 16)
        return AL_FORMAT_MONO16;
    if (channels == 2 && bits == 8)
        return AL_FORMAT_STEREO8;
    if (channels == 2 && bits == 16)
        return AL_FORMAT_STEREO16;
    return 0;
}

}  // namespace

uint32_t AL_LoadWAV(const uint8_t* data, uint32_t length)
{
    return AL_ParseWAV(data, length);
}

uint32_t AL_ParseWAV(const uint8_t* data, uint32_t length)
{
    if (!data || length < 12 || memcmp(data, "RIFF", 4) != 0 || memcmp(data + 8, "WAVE", 4) != 0)
        return 0;
    WavFormat format;
    // Chunks start after the 12-byte RIFF header. Its own size field is not used; length bounds
    // the walk.
    uint64_t at = 12;
    while (at + 8 <= length) {
        const uint8_t* header = data + at;
        const uint32_t size = Wav_U32(header + 4);
        at += 8;
        // The loop condition keeps the new position within length, so the subtraction cannot wrap.
        if (size > length - at)
            return 0;
        const uint8_t* body = data + at;
        if (memcmp(header, "fmt ", 4) == 0 && !Wav_ReadFormat(body, size, &format))
            return 0;
        if (memcmp(header, "data", 4) == 0) {
            if (!format.known)
                return 0;
            return AL_CreateBufferFromPCM(body, size, format.channels, format.bits, format.rate);
        }
        // Chunks are padded to an even length: one of 5 bytes moves on by 6.
        at += size + (size & 1);
    }
    return 0;
}

uint32_t AL_CreateBufferFromPCM(const uint8_t* data, uint32_t size, int32_t channels, int32_t bits, int32_t rate)
{
    uint32_t buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR)
        return 0;
    const uint32_t format = Wav_Format(channels, bits);
    // Other layouts, such as 24-bit samples or six channels, end here.
    if (format == 0) {
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    // The rate passes through a float; one that no longer fits, or is not
    // positive, makes no sound.
    const int32_t frequency = Real_ToInt32(float(rate));
    if (frequency < 1) {
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    alBufferData(buffer, format, data, int32_t(size), frequency);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    return buffer;
}
