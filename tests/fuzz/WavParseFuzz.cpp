// Outside bytes as a WAVE image: the chunk walk must never read outside the
// image, and a buffer it makes must lie inside it.
#include <cstdint>

#include "Files/Sound/AL_WAV.h"
#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/DUVodiDO/ALC.h"
#include "Files/Sound/DUVodiDO/ALCdevice.h"
#include "Files/Sound/DUVodiDO/ALu_Panning.h"
#include "Platform/Console.h"

namespace {

// A device that does nothing itself, with its context current.
void Setup()
{
    static DummyConsole quiet;
    g_pDebugConsole = &quiet;
    g_pErrorConsole = &quiet;
    static ALCdevice_struct device;
    ALu_BuildPanningTable(&device);
    alcMakeContextCurrent(alcCreateContext(&device));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (Setup(), true);
    (void)ready;
    if (size > (1u << 20))
        return 0;
    const uint32_t buffer = AL_ParseWAV(data, uint32_t(size));
    if (buffer != 0)
        alDeleteBuffers(1, &buffer);
    alGetError();
    return 0;
}
