/*
 * Captures sound from recording devices and passes it to the game in new buffers, with an async
 * event for each. Audio_EnumerateRecordingDevices fills g_RecordDevices, whose indices the info
 * and start calls take, so it has to run before them. Starting opens a device into a slot of
 * g_Recordings, and that slot is the channel number used for stopping and in the events.
 * Audio_DeliverRecordings then has to be called regularly to empty the running devices.
 */
#include "Files/Sound/Audio_Record.h"

#include <algorithm>
#include <cstring>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/Platform/cArray.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Tick.h"
#include "Files/Sound/DUVodiDO/ALC.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kRecordEvent = 73;
constexpr int32_t kRecordRate = 16000;
constexpr uint32_t kRecordFormat = 0x1101;
// Two seconds at kRecordRate. Deliveries further apart than that lose samples, since the device
// has no more room.
constexpr int32_t kRecordCaptureSamples = 32000;
constexpr int32_t kRecordFastBuffer = 3;
constexpr int32_t kRecordDataFormat = 4;
constexpr float kRecordMinSeconds = 0.1f;

cOwningArrayFree<char*> g_RecordDevices;
// Entries do not move, because the game holds their slot as its channel number; a freed one
// becomes null and can be filled again.
cArray<SRecordingInfo*> g_Recordings;

// Matches by name, since a device's index can change when the list is read again. The slot is
// written only on a match, so the caller sets it to -1 first.
SRecordingInfo* Record_FindByName(const char* name, int32_t* slot)
{
    for (uint64_t i = 0; i < g_Recordings.length; ++i) {
        SRecordingInfo* info = g_Recordings.data[i];
        if (info && info->deviceName && strcmp(info->deviceName, name) == 0) {
            *slot = int32_t(i);
            return info;
        }
    }
    return nullptr;
}

// Frees memory only; Audio_StopRecording closes the device before it calls this.
void Record_Free(uint64_t slot)
{
    SRecordingInfo* info = g_Recordings.data[slot];
    MemoryManager_Free(info->deviceName);
    delete info;
    g_Recordings.data[slot] = nullptr;
}

// A new recording in the first empty slot; -1 (reported) when the device does not open.
int32_t Record_Open(const char* name)
{
    uint64_t slot = 0;
    while (slot < g_Recordings.length && g_Recordings.data[slot])
        ++slot;
    if (slot == g_Recordings.length && !g_Recordings.SetLength(slot + 1))
        return -1;
    ALCdevice_struct* device = alcCaptureOpenDevice(name, kRecordRate, kRecordFormat, kRecordCaptureSamples);
    Audio_CheckALError("alcCaptureOpenDevice");
    if (!device) {
        Console_Printf("audio_start_recording : Unable to open recording device '%s'\n", name);
        return -1;
    }
    auto* info = new SRecordingInfo();
    info->device = device;
    info->deviceName = MemAlloc_StrDup(name);
    g_Recordings.data[slot] = info;
    return int32_t(slot);
}

void Record_Deliver(int32_t slot, SRecordingInfo* info)
{
    int32_t samples = 0;
    alcGetIntegerv(info->device, ALC_CAPTURE_SAMPLES, 1, &samples);
    // Short captures stay in the device and go out with a later call, which limits the number of
    // events. At 16000 samples a second, 1600 samples still wait and 1601 are delivered.
    if (float(samples) / float(info->sampleRate) <= kRecordMinSeconds)
        return;
    const int32_t bytes = samples * 2;
    const int32_t index = Buffer_Create(bytes, kRecordFastBuffer, 0);
    IBuffer* buffer = Buffer_Get(index);
    // Nothing has been read from the device yet, so the samples remain for the next call.
    if (!buffer)
        return;
    alcCaptureSamples(info->device, buffer->data, samples);
    // The samples are written straight into the buffer's memory, so its used size has to be set by
    // hand.
    buffer->usedSize = std::min(bytes, buffer->size);
    const int32_t map = DsMap_CreateFromPairs(3, "buffer_id", double(index), nullptr, "channel_index", double(slot),
                                              nullptr, "data_len", double(bytes), nullptr);
    Async_PostMapBufferEvent(map, index, kRecordEvent);
}

}  // namespace

int32_t Audio_EnumerateRecordingDevices()
{
    g_RecordDevices.SetLength(0);
    const char* names = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    // The names lie one behind another, each ended by a zero byte, and an empty name ends the
    // list: "A", "B" and an empty name give two devices. A null list gives none.
    for (const char* name = names; name && *name; name += strlen(name) + 1) {
        g_RecordDevices.SetLength(g_RecordDevices.length + 1);
        g_RecordDevices.data[g_RecordDevices.length - 1] = MemAlloc_StrDup(name);
    }
    return int32_t(g_RecordDevices.length);
}

int32_t Audio_GetRecorderInfo(int32_t index)
{
    const int64_t count = int64_t(g_RecordDevices.length);
    // An index equal to the count passes here but is caught by the next test before the array is
    // read. With two devices, 2 and 3 both return -1 but print different messages.
    if (index < 0 || index > count) {
        Console_Printf("audio_get_recorder_info: device %d not available\n", int(index));
        return -1;
    }
    if (index == count || !g_RecordDevices.data[index]) {
        Console_Printf("audio_get_recorder_info: device %d no longer attached\n", int(index));
        return -1;
    }
    return DsMap_CreateFromPairs(5, "name", 0.0, g_RecordDevices.data[index], "index", double(index), nullptr,
                                 "data_format", double(kRecordDataFormat), nullptr, "sample_rate", double(kRecordRate),
                                 nullptr, "channels", 0.0, nullptr);
}

int32_t Audio_StartRecording(int32_t index)
{
    const int64_t count = int64_t(g_RecordDevices.length);
    if (index < 0 || index > count) {
        Console_Printf("audio_start_recording: device %d out of range\n", int(index));
        return -1;
    }
    if (index == count || !g_RecordDevices.data[index]) {
        Console_Printf("audio_start_recording: device %d not available\n", int(index));
        return -1;
    }
    const char* name = g_RecordDevices.data[index];
    int32_t slot = -1;
    if (const SRecordingInfo* running = Record_FindByName(name, &slot); running && running->recording) {
        Console_Printf("audio_start_recording: device %d already recording\n", int(index));
        return -1;
    }
    // The slot is still -1 only when no recording has this device's name; otherwise the device
    // already open in that slot is started again.
    if (slot < 0 && (slot = Record_Open(name)) < 0)
        return -1;
    SRecordingInfo* info = g_Recordings.data[slot];
    alcCaptureStart(info->device);
    Audio_CheckALError("alcCaptureStart");
    info->recording = true;
    return slot;
}

int32_t Audio_StopRecording(int32_t channel)
{
    SRecordingInfo* info = channel >= 0 && uint64_t(channel) < g_Recordings.length ? g_Recordings.data[channel]
                                                                                   : nullptr;
    if (!info || !info->recording) {
        Console_Printf("audio_stop_recording : recorder %d is not currently recording\n", int(channel));
        return -1;
    }
    // Samples captured since the last delivery are dropped, as nothing reads them before the
    // device closes.
    alcCaptureStop(info->device);
    alcCaptureCloseDevice(info->device);
    Record_Free(uint64_t(channel));
    return 0;
}

void Audio_FreeRecordings()
{
    for (uint64_t i = 0; i < g_Recordings.length; ++i) {
        if (g_Recordings.data[i] && g_Recordings.data[i]->recording)
            Audio_StopRecording(int32_t(i));
        else if (g_Recordings.data[i])
            Record_Free(i);
    }
    // Only after the loop, because Audio_StopRecording checks the channel against this length and
    // the array does not free its entries itself.
    g_Recordings.SetLength(0);
    g_RecordDevices.SetLength(0);
}

void Audio_DeliverRecordings()
{
    for (uint64_t i = 0; i < g_Recordings.length; ++i) {
        SRecordingInfo* info = g_Recordings.data[i];
        if (info && info->recording)
            Record_Deliver(int32_t(i), info);
    }
}
