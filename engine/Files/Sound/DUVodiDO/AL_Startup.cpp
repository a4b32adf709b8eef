/*
 * Opens the default device, creates a context on it, makes it current and remembers both in two
 * globals that the getters hand out until AL_StartupForget clears them.
 */
#include "Files/Sound/DUVodiDO/AL_Startup.h"

#include "Files/Sound/DUVodiDO/ALC.h"

namespace {

ALCdevice_struct* g_StartupDevice = nullptr;
VXALContext* g_StartupContext = nullptr;

}  // namespace

bool AL_Startup()
{
    if (g_StartupDevice)
        return false;
    ALCdevice_struct* device = alcOpenDevice(nullptr);
    VXALContext* context = alcCreateContext(device);
    if (!context) {
        alcDestroyContext(context);
        alcCloseDevice(device);
        return false;
    }
    alcMakeContextCurrent(context);
    // Recorded only after success, so a failed start can be tried again.
    g_StartupDevice = device;
    g_StartupContext = context;
    return true;
}

ALCdevice_struct* AL_GetDevice()
{
    return g_StartupDevice;
}

VXALContext* AL_GetContext()
{
    return g_StartupContext;
}

void AL_StartupForget(const void* record)
{
    // Addresses are only compared, so the record's contents are not read.
    if (record == g_StartupDevice)
        g_StartupDevice = nullptr;
    if (record == g_StartupContext)
        g_StartupContext = nullptr;
}
