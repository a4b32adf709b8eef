// The silent device: a thread that mixes at the real rate, 1600 frames at a
// time, and throws the output away, so that sources still play, move and end
// when no output could be opened.
#pragma once

#include <cstdint>

#include "Files/Sound/DUVodiDO/ALCdevice.h"
#include "Platform/Thread.h"

class ALCdevice_null : public ALCdevice_struct {
public:
    ALCdevice_null();
    ~ALCdevice_null() override;

    void StartMixingThread() override;
    void StopMixingThread() override;
    void Poll() override;

private:
    static int ThreadMain(Thread* thread);
    bool QuitRequested();
    void Run();
    // Mixes every whole update due since the clock time start; false when
    // none is due yet.
    bool MixDue(int64_t* start);

    Thread m_thread{};
    bool m_threadStarted = false;
    // Guarded by m_termMutex, "TermMutex".
    uint8_t m_quit = 0;
    Mutex m_termMutex{};
    // One update of output, made by the thread (or by the first poll).
    void* m_block = nullptr;
    // Without the thread: the main thread mixes from here on at each poll.
    bool m_polled = false;
    int64_t m_pollStart = 0;
};
