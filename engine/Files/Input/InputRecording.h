// Input recording and playback as the input update calls them: the raw
// per-frame records of "-record" and "-playback", and the buffer recorder.
#pragma once

#include <cstdint>

// The raw frame record: the frame side's fields in a fixed order, little-endian, unpadded.
constexpr int32_t IO_RAW_RECORD_SIZE = 5146;

// IO_Init: opens the file named by "-record" or "-playback".
void IO_RawOpen();
// Closes the raw file (IO_Shutdown, and the runner after its last frame).
void IO_FinishRecording();
// True while "-playback" replays: the frame's input comes from the file.
bool IO_RawPlaybackOn();
// Reads one frame record into the frame side, unless the file has ended.
void IO_RawPlaybackFrame();
// With "-record": writes the frame side as one record.
void IO_RawRecordFrame();
// The buffer recorder's frame: records or plays back when it is running.
void InputRecorder_Frame();
