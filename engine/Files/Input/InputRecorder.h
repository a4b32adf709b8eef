// The buffer recorder: records the mouse devices and, on request, the
// keyboard into a growing buffer together with the random-number state,
// saves it compressed, and feeds a loaded recording back frame by frame.
// Main thread only; one instance for the whole run.
#pragma once

#include <cstdint>

class IBuffer;

constexpr int32_t INPUT_RECORDER_VERSION = 20817;
// Flags of a recording.
constexpr int32_t INPUT_RECORD_MOUSE = 1;
constexpr int32_t INPUT_RECORD_ALL_MICE = 2;
constexpr int32_t INPUT_RECORD_KEYBOARD = 4;

// The most bytes a recording holds, decompressed: the recorder stops adding
// frames there (over an hour at 60 frames a second with every flag), and a
// file that inflates past it does not load.
extern int64_t g_InputRecordingLimit;

class InputRecorder {
public:
    InputRecorder() = default;
    ~InputRecorder() { Reset(); }
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    // Back to idle: both buffers and the text freed.
    void Reset();

    void StartRecording(int32_t recordFlags);
    void RecordFrame();
    void SaveRecording(const char* fileName);
    // A failed load leaves the recorder stopped, without playback data.
    void LoadPlayback(const char* fileName);
    // Refused without playback data.
    void StartPlayback();
    void PlaybackFrame();

    // Set by LoadPlayback and written into the header of every new recording.
    char* text = nullptr;
    IBuffer* recordBuffer = nullptr;
    IBuffer* playBuffer = nullptr;
    int32_t frameCount = 0;
    // Where the frame count sits in the record buffer.
    int32_t headerPosition = 0;
    int32_t playbackSize = 0;
    int32_t flags = 0;
    int32_t frameIndex = 0;
    bool playing = false;
    bool recording = false;

private:
    void StopPlayback();

    // Set once the recording reached g_InputRecordingLimit (said once on the console).
    bool full = false;
};

extern InputRecorder g_InputRecorder;
