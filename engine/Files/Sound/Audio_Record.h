// Recording: capture devices delivering 16-bit mono PCM at 16000 Hz in
// buffers, through event 73.
#pragma once

#include <cstdint>

class ALCdevice_struct;

struct SRecordingInfo {
    int32_t sampleRate = 16000;
    uint32_t format = 0x1101;
    char* deviceName = nullptr;
    bool recording = false;
    ALCdevice_struct* device = nullptr;
};

// Rebuilds the device table from the capture device list; the count.
int32_t Audio_EnumerateRecordingDevices();
// A new ds_map of the device, or -1 (reported).
int32_t Audio_GetRecorderInfo(int32_t index);
// The channel index, or -1 (reported).
int32_t Audio_StartRecording(int32_t index);
// 0, or -1 when the channel is not recording.
int32_t Audio_StopRecording(int32_t channel);
// Closes every capture and empties both tables.
void Audio_FreeRecordings();
