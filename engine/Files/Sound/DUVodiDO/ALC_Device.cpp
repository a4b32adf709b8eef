// Opening and closing the output device, and the device queries.
#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/DUVodiDO/ALC.h"
#include "Files/Sound/DUVodiDO/ALCdevice_capture_host.h"
#include "Files/Sound/DUVodiDO/ALCdevice_host.h"
#include "Files/Sound/DUVodiDO/ALCdevice_null.h"
#include "Files/Sound/DUVodiDO/AL_Startup.h"
#include "Files/Sound/DUVodiDO/ALu_Panning.h"
#include "Platform/ErrorPrint.h"

namespace {

// Opens, sets up and starts a device; false at the first step that fails.
bool Device_BringUp(ALCdevice_struct* device)
{
    // alGetError clears the word as it reads it, so each later check sees what was stored since
    // the one before. The panning table needs the format OpenOutput sets, and mixing starts last,
    // when the table is ready.
    device->OpenOutput("null");
    if (alGetError() != AL_NO_ERROR)
        return false;
    ALu_BuildPanningTable(device);
    if (alGetError() != AL_NO_ERROR)
        return false;
    device->StartOutput();
    if (alGetError() != AL_NO_ERROR)
        return false;
    device->StartMixingThread();
    return alGetError() == AL_NO_ERROR;
}

}  // namespace

// Does not return null: the silent device's OpenOutput and StartOutput are the base's empty ones,
// and without a thread it mixes by Poll, so its steps go unchecked. The name is ignored, and the
// caller owns the result until alcCloseDevice.
ALCdevice_struct* alcOpenDevice(const char*)
{
    ALCdevice_struct* device = new ALCdevice_host();
    if (Device_BringUp(device))
        return device;
    delete device;
    Console_Printf("Could not initialize audio output device.  Falling back to use dummy output.\n");
    device = new ALCdevice_null();
    device->OpenOutput("null");
    ALu_BuildPanningTable(device);
    device->StartOutput();
    device->StartMixingThread();
    return device;
}

bool alcCloseDevice(ALCdevice_struct* device)
{
    if (!device)
        return false;
    // Mixing is turned off before the output, and both before the delete, whose destructor ends
    // the thread.
    device->StopMixingThread();
    device->StopOutput();
    AL_StartupForget(device);
    delete device;
    return true;
}

const char* alcGetString(ALCdevice_struct* device, uint32_t query)
{
    if (query == ALC_DEVICE_SPECIFIER && device)
        return "DUVodiDO Device";
    if (query == ALC_CAPTURE_DEVICE_SPECIFIER) {
        // Refills the one shared list, so a pointer returned earlier shows the new names.
        if (!device)
            return ALC_CaptureDeviceList();
        Console_Printf("DUVodiDo alcGetString currently does not support getting the name of a device\n");
        return nullptr;
    }
    Console_Printf("DUVodiDo alcGetIntegerv currently does not support parameter %d\n", int(query));
    return nullptr;
}

void alcGetIntegerv(ALCdevice_struct* device, uint32_t query, int32_t count, int32_t* values)
{
    if (query != ALC_CAPTURE_SAMPLES) {
        Console_Printf("DUVodiDo alcGetIntegerv currently does not support parameter %d\n", int(query));
        return;
    }
    // An output device answers 0 from the base; without a device or room the values stay
    // untouched.
    if (device && values && count > 0)
        values[0] = device->AvailableSamples();
}
