// The capture device list and the capture entry points.
#include <cstring>
#include <string>
#include <vector>

#include "Files/Sound/DUVodiDO/ALC.h"
#include "Files/Sound/DUVodiDO/ALCdevice_capture_host.h"
#include "Platform/ErrorPrint.h"
#include "host/audio/AudioDevice.h"

namespace {

constexpr size_t kCaptureListBytes = 1024;
constexpr int32_t kCaptureOpenSize = 32000;

// The names as NUL-ended strings one after another, ended by an empty one,
// and the devices they came from.
char g_CaptureList[kCaptureListBytes];
std::vector<std::string> g_CaptureDevices;

// The place of a name in the list; -1 when it is not there.
int32_t Capture_Find(const char* name)
{
    int32_t index = 0;
    for (const char* entry = g_CaptureList; *entry; entry += strlen(entry) + 1, ++index) {
        if (!strcmp(entry, name))
            return index;
    }
    return -1;
}

}  // namespace

const char* ALC_CaptureDeviceList()
{
    memset(g_CaptureList, 0, sizeof(g_CaptureList));
    g_CaptureDevices = host::AudioCaptureDeviceNames();
    size_t used = 0;
    for (size_t i = 0; i < g_CaptureDevices.size(); ++i) {
        const std::string& name = g_CaptureDevices[i];
        // The name, its NUL and the list's closing empty string.
        if (used + name.size() + 2 > kCaptureListBytes) {
            Console_Printf("out of space for device string %d\n", int(i));
            break;
        }
        memcpy(g_CaptureList + used, name.c_str(), name.size() + 1);
        used += name.size() + 1;
    }
    return g_CaptureList;
}

ALCdevice_struct* alcCaptureOpenDevice(const char* name, uint32_t, uint32_t, int32_t)
{
    const int32_t index = name ? Capture_Find(name) : -1;
    if (index < 0) {
        Console_Printf("could not find device %s\n", name ? name : "");
        return nullptr;
    }
    auto* device = new ALCdevice_capture_host(g_CaptureDevices[size_t(index)].c_str());
    device->OpenCapture(kALCaptureRate, kCaptureOpenSize);
    if (device->IsOpen())
        return device;
    delete device;
    return nullptr;
}

bool alcCaptureCloseDevice(ALCdevice_struct* device)
{
    if (!device)
        return false;
    device->StopCapture();
    device->CloseCapture();
    delete device;
    return true;
}

void alcCaptureStart(ALCdevice_struct* device)
{
    if (device)
        device->StartCapture();
}

void alcCaptureStop(ALCdevice_struct* device)
{
    if (device)
        device->StopCapture();
}

void alcCaptureSamples(ALCdevice_struct* device, void* samples, int32_t count)
{
    if (device)
        device->CaptureSamples(samples, count);
}
