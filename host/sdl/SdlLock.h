// SDL2's hints and the start and stop of its subsystems are not safe to
// change from two threads at once, and the audio output may open on a thread
// of its own while the main thread starts input or video. Whoever sets a hint,
// starts or stops a subsystem or opens an audio device holds this lock.
#pragma once

#include <mutex>

namespace host {

std::mutex& Sdl_Lock();

}  // namespace host
