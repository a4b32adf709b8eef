// Outside bytes as a compressed sound, its headers read as it loads and then
// decoded whole: neither must read outside the bytes, and the buffer the
// decode makes holds what it decoded.
#include <cstdint>

#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Audio_Records.h"
#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/DUVodiDO/ALC.h"
#include "Files/Sound/DUVodiDO/ALCdevice.h"
#include "Files/Sound/DUVodiDO/ALu_Panning.h"
#include "Platform/Console.h"

namespace {

// Longer sounds are left out: their whole decode is memory, not parsing.
constexpr int64_t kFuzzMostSamples = 1 << 22;

void Setup()
{
    static DummyConsole quiet;
    g_pDebugConsole = &quiet;
    g_pErrorConsole = &quiet;
    static ALCdevice_struct device;
    ALu_BuildPanningTable(&device);
    alcMakeContextCurrent(alcCreateContext(&device));
}

// The sample count the stream's pages claim, -1 when it does not open.
int64_t ClaimedSamples(const uint8_t* data, size_t size)
{
    OggMemorySource memory{data, uint32_t(size), 0};
    OggVorbis_File decoder;
    if (ov_open_callbacks(&memory, &decoder, nullptr, 0, g_OggMemoryCallbacks) != 0)
        return -1;
    const int64_t total = ov_pcm_total(&decoder, -1);
    ov_clear(&decoder);
    return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (Setup(), true);
    (void)ready;
    if (size > (1u << 20) || ClaimedSamples(data, size) > kFuzzMostSamples)
        return 0;
    cAudio_Sound sound;
    sound.compressedData = const_cast<uint8_t*>(data);
    sound.compressedSize = uint32_t(size);
    Ogg_CheckRate(&sound);
    const uint32_t buffer = DecompressOgg(&sound);
    if (buffer != 0) {
        alBufferOwnData(buffer);
        alDeleteBuffers(1, &buffer);
    }
    alGetError();
    // Cut short as a read of a damaged file is.
    sound.compressedSize = uint32_t(size / 2);
    const uint32_t half = DecompressOgg(&sound);
    if (half != 0) {
        alBufferOwnData(half);
        alDeleteBuffers(1, &half);
    }
    alGetError();
    return 0;
}
