/*
 * Nothing is recorded, and playback always reports off.
 */
#include "Files/IO/InputRecording.h"

void IO_RawOpen() {}

void IO_FinishRecording() {}

bool IO_RawPlaybackOn()
{
    return false;
}

void IO_RawPlaybackFrame() {}

void IO_RawRecordFrame() {}

void InputRecorder_Frame() {}
