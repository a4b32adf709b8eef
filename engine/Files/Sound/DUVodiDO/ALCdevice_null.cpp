/*
 * Mixes at the clock's pace into a block that is not played. Either the thread runs Run or, when
 * it cannot be made, the main thread calls Poll; both go through MixDue, and m_polled keeps them
 * apart, so m_block has a single user. StopMixingThread only asks for the end; the destructor
 * joins the thread.
 */
#include "Files/Sound/DUVodiDO/ALCdevice_null.h"

#include "Files/Sound/DUVodiDO/AL_Clock.h"
#include "Files/Sound/DUVodiDO/ALu.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

ALCdevice_null::ALCdevice_null()
{
    Mutex_Init(&m_termMutex, "TermMutex");
}

ALCdevice_null::~ALCdevice_null()
{
    StopMixingThread();
    if (m_threadStarted)
        Thread_Join(&m_thread);
    // Comes after the join, since the thread mixes into the block and locks the mutex.
    MemoryManager_Free(m_block);
    Mutex_Destroy(&m_termMutex);
}

void ALCdevice_null::StartMixingThread()
{
    if (m_threadStarted)
        return;
    m_quit = 0;
    m_threadStarted = Thread_Start(&m_thread, ThreadMain, this, "ALCdevice_null thread", 1);
    m_polled = !m_threadStarted;
    if (!m_polled)
        return;
    Console_Printf("Unable to start the ALCdevice_null thread; sounds are mixed on the main thread\n");
    // Time before this point is not owed.
    m_pollStart = AL_ClockNow();
}

void ALCdevice_null::Poll()
{
    if (!m_polled || QuitRequested())
        return;
    if (!m_block)
        m_block = LX_ALLOC(uint64_t(AL_FormatBytes(format)) * AL_FormatChannels(format) * updateSize, true);
    if (m_block)
        MixDue(&m_pollStart);
}

void ALCdevice_null::StopMixingThread()
{
    MutexGuard guard(&m_termMutex);
    m_quit = 1;
}

int ALCdevice_null::ThreadMain(Thread* thread)
{
    static_cast<ALCdevice_null*>(thread->userData)->Run();
    return 0;
}

bool ALCdevice_null::QuitRequested()
{
    MutexGuard guard(&m_termMutex);
    return m_quit != 0;
}

void ALCdevice_null::Run()
{
    m_block = LX_ALLOC(uint64_t(AL_FormatBytes(format)) * AL_FormatChannels(format) * updateSize, true);
    int64_t start = AL_ClockNow();
    while (!QuitRequested()) {
        if (!MixDue(&start))
            AL_ClockSleep(1);
    }
}

bool ALCdevice_null::MixDue(int64_t* start)
{
    // At 48000 Hz, 70000 microseconds are 3360 frames: two updates of 1600 are mixed, start moves
    // on by 2 * 33333, and the remaining 160 frames count toward the next call.
    int64_t due = (AL_ClockNow() - *start) * frequency / 1000000;
    if (due < int64_t(updateSize))
        return false;
    while (due >= int64_t(updateSize)) {
        ALu_MixData(this, m_block, updateSize, true);
        ALu_AdvanceSources(this, updateSize);
        *start += int64_t(updateSize) * 1000000 / frequency;
        due -= updateSize;
    }
    return true;
}
