// The four stream threads: each serves every fourth voice slot, taking the
// main thread's commands and keeping two buffers queued per channel.
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/DUVodiDO/AL.h"
#include "Platform/ErrorPrint.h"
#include "Platform/Support_Various.h"

// Plays compressed and streamed voices by handing commands from the main thread to stream threads.
// The calls at the end leave a command and pending values on a channel under the thread's mutex;
// OggStream_Poll takes them for all channels in one locked step and then opens, seeks, refills or
// closes without the lock. A thread is started by the first call that needs it, and when it cannot
// run, the manager's Tick polls in its place. While g_AudioGlobalPause is set a poll returns
// before taking anything, so commands wait. Pause and resume act directly on a source that is
// already playing or paused.
std::atomic<uint8_t> g_AudioGlobalPause{0};
std::atomic<bool> g_OggMainThreadPolling{false};
bool g_OggThreadsDisabled = false;

namespace {

constexpr int64_t kStreamPassMicroseconds = 16000;
constexpr double kStreamFarMilliseconds = 1.0e15;

int32_t Stream_SourceState(const SOggChannel* channel)
{
    int32_t state = 0;
    alGetSourcei(uint32_t(channel->source), AL_SOURCE_STATE, &state);
    return state;
}

// The end of a stream thread, whatever step of a pass its quit came at:
// every channel's source stopped with nothing queued, so that the channel's
// buffers can go and no source reads its block once it is freed.
void Stream_CloseAll(OggStreamThread* thread)
{
    for (int32_t i = 0; i < thread->channelCount; ++i) {
        SOggChannel* channel = &thread->channels[i];
        // An idle channel has no sound open, so there is nothing to close.
        if (channel->state == OGG_STATE_IDLE)
            continue;
        OggChannel_Close(channel);
        channel->active = false;
    }
}

// Whole milliseconds of a seek; past what a stream can hold it stays far
// past any stream's end, where the decoder refuses it.
int64_t Stream_Milliseconds(float seconds)
{
    const double milliseconds = double(seconds) * 1000.0;
    // Written as a negation so that NaN also gives 0, like zero and negative times. 1.5 seconds
    // gives 1500.
    if (!(milliseconds > 0.0))
        return 0;
    // The limit is applied before the conversion, because converting a double too large for
    // int64_t is undefined.
    return milliseconds < kStreamFarMilliseconds ? int64_t(milliseconds) : int64_t(kStreamFarMilliseconds);
}

void Stream_Play(SOggChannel* channel, uint32_t command, OggErrorText* errors)
{
    // seekTarget is used only with the seek bit; a play without it starts at 0 whatever the field
    // holds.
    channel->startTime = (command & OGG_COMMAND_SEEK) ? channel->seekTarget : 0;
    channel->seekMilliseconds = channel->startTime;
    channel->state = OGG_STATE_OPENING;
    channel->loop = (command & OGG_COMMAND_LOOP) != 0;
    if (!channel->sound || !OggChannel_OpenSound(channel, errors)) {
        // Idle and inactive together end the attempt: later passes skip the channel and Tick
        // releases its voice.
        channel->state = OGG_STATE_IDLE;
        channel->active = false;
        return;
    }
    OggChannel_Start(channel);
}

// A seek the decoder refuses leaves the stream playing on where it was.
void Stream_Seek(SOggChannel* channel)
{
    // The decoder moves first, while the source is untouched, so a refusal can return with nothing
    // to undo.
    if (ov_time_seek(&channel->decoder, channel->seekTarget) != 0)
        return;
    const auto source = uint32_t(channel->source);
    // Read before the stop below, which would hide that the stream was paused.
    const int32_t before = Stream_SourceState(channel);
    // refills goes up before and after the change to buffersPlayed and seekMilliseconds, so a
    // count that differs around a read shows that they moved meanwhile.
    ++channel->refills;
    // AL lets only processed buffers be unqueued, and stopping the source marks everything queued
    // as processed.
    alSourceStop(source);
    int32_t queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    for (int32_t i = 0; i < queued; ++i) {
        uint32_t buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
    }
    // The count restarts because the played position is now measured from the seek target.
    channel->buffersPlayed = 0;
    channel->seekMilliseconds = channel->seekTarget;
    ++channel->refills;
    const bool loop = channel->state == OGG_STATE_LOOPING;
    // No data at the target means there is nothing left to play, so the channel is closed and not
    // queued empty.
    if (OggChannel_Fill(channel, channel->buffers[0], loop) == 0) {
        OggChannel_Close(channel);
        channel->active = false;
        return;
    }
    // Near the end of a sound the first buffer can take all that is left; then only that one is
    // queued.
    const int32_t count = OggChannel_Fill(channel, channel->buffers[1], loop) > 0 ? 2 : 1;
    alSourceQueueBuffers(source, count, channel->buffers);
    alPlayMask(channel->mask);
    alSourcePlay(source);
    alSourcef(source, AL_SAMPLE_OFFSET, 0.0f);
    // AL pauses only a playing source, so a stream that was paused is started on its new buffers
    // and paused again at once.
    if (before == AL_PAUSED)
        alSourcePause(source);
}

void Stream_Refill(SOggChannel* channel)
{
    const auto source = uint32_t(channel->source);
    int32_t processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    for (int32_t i = 0; i < processed; ++i) {
        uint32_t buffer = 0;
        ++channel->refills;
        alSourceUnqueueBuffers(source, 1, &buffer);
        ++channel->buffersPlayed;
        ++channel->refills;
        // A buffer that got no data stays off the queue, while those still queued play to their
        // end.
        if (OggChannel_Fill(channel, buffer, channel->state == OGG_STATE_LOOPING) == 0)
            channel->state = OGG_STATE_ENDED;
        else
            alSourceQueueBuffers(source, 1, &buffer);
    }
    // A playing or paused source needs nothing more in this pass.
    if (Stream_SourceState(channel) != AL_STOPPED)
        return;
    // Ended and stopped together mean the last queued buffer has been played, so closing cuts
    // nothing off.
    if (channel->state == OGG_STATE_ENDED) {
        OggChannel_Close(channel);
        channel->active = false;
        return;
    }
    // The source stopped with data still to come: it ran dry before this pass refilled it, and has
    // to be started again.
    alPlayMask(channel->mask);
    alSourcePlay(source);
}

void Stream_Step(SOggChannel* channel, uint32_t command, OggErrorText* errors)
{
    if (channel->state == OGG_STATE_OPENED)
        OggChannel_Start(channel);
    // A new play closes the old sound first but leaves the channel active; a stop also makes it
    // inactive, which lets Tick release the voice.
    if ((command & OGG_COMMAND_PLAY) || command == OGG_COMMAND_STOP) {
        if (channel->state != OGG_STATE_IDLE)
            OggChannel_Close(channel);
        if (command == OGG_COMMAND_STOP)
            channel->active = false;
    }
    // A play and a seek taken together are one play from the seek target, so Stream_Seek is for a
    // sound already open.
    if (command & OGG_COMMAND_PLAY)
        Stream_Play(channel, command, errors);
    else if ((command & OGG_COMMAND_SEEK) && channel->state != OGG_STATE_IDLE)
        Stream_Seek(channel);
    if (channel->state != OGG_STATE_IDLE && channel->state != OGG_STATE_OPENING)
        Stream_Refill(channel);
}

int Stream_ThreadMain(Thread* record)
{
    auto* thread = static_cast<OggStreamThread*>(record->userData);
    while (!thread->quit) {
        const int64_t start = Timing_Microseconds();
        OggStream_Poll(thread);
        // The time spent polling comes off the period: a pass of 3500 microseconds leaves 12500,
        // slept as 12 whole milliseconds. A pass longer than the period goes straight on to the
        // next.
        const int64_t rest = kStreamPassMicroseconds - (Timing_Microseconds() - start);
        if (rest > 0 && !thread->quit)
            Thread_Sleep(int(rest / 1000));
    }
    // Closing happens on this thread after its last poll, so it cannot overlap a step on the same
    // channels.
    Stream_CloseAll(thread);
    return 0;
}

}  // namespace

void OggStream_Poll(OggStreamThread* thread)
{
    if (g_AudioGlobalPause)
        return;
    {
        MutexGuard guard(&thread->mutex);
        for (int32_t i = 0; i < thread->channelCount; ++i) {
            SOggChannel* channel = &thread->channels[i];
            thread->commands[i] = channel->command;
            // Converted under the lock because the main thread writes seekSeconds under it,
            // possibly again right after this pass.
            if (channel->command & (OGG_COMMAND_PLAY | OGG_COMMAND_SEEK))
                channel->seekTarget = Stream_Milliseconds(channel->seekSeconds);
            // Taking the command clears it, so each is acted on once and one made during the steps
            // below waits for the next poll.
            channel->command = 0;
            channel->sound = channel->pendingSound;
            channel->voice = channel->pendingVoice;
        }
    }
    // The thread's end closes every channel: nothing new starts before it.
    if (thread->quit)
        return;
    // Stepped without holding the lock, so that the main thread's calls need not wait for files to
    // open and data to decode.
    for (int32_t i = 0; i < thread->channelCount; ++i)
        Stream_Step(&thread->channels[i], thread->commands[i], &thread->errors);
}

bool COggAudio::StartThread(OggStreamThread* thread)
{
    if (thread->started)
        return true;
    const int32_t step = m_threadCount;
    // The thread's last slot must have a source. With 4 threads and, say, 8 channels each, thread
    // 3 ends at slot 3 + 4 * 7 = 31 and needs 32 sources.
    if (thread->firstSlot + step * (OGG_CHANNELS_PER_THREAD - 1) >= g_AudioSourceCount) {
        // The sounds that needed the thread stay silent: say why, once a pool.
        if (!m_toldTooFewSources)
            Console_Printf("Ogg streaming needs %d audio channels, %d set: some compressed and streamed sounds will "
                           "not play\n",
                           int(step * OGG_CHANNELS_PER_THREAD), int(g_AudioSourceCount));
        // Shutdown clears this, so the next pool can tell again.
        m_toldTooFewSources = true;
        return false;
    }
    thread->channelCount = OGG_CHANNELS_PER_THREAD;
    thread->channels = new SOggChannel[OGG_CHANNELS_PER_THREAD];
    Mutex_Init(&thread->mutex, "OggMutex");
    // The error text is guarded by the thread's mutex, which therefore has to outlive its last
    // print.
    thread->errors.mutex = &thread->mutex;
    for (int32_t i = 0; i < OGG_CHANNELS_PER_THREAD; ++i)
        thread->channels[i].Init(int32_t(g_AudioSources[thread->firstSlot + step * i]), &thread->errors);
    thread->commands = new uint32_t[OGG_CHANNELS_PER_THREAD]();
    // Everything the thread reads is set before Thread_Start, since its first poll may run before
    // that call returns.
    thread->quit = false;
    thread->started = true;
    // The error of this start, not of an earlier one of the same record.
    thread->thread.lastError = 0;
    // With threads disabled no start is tried, and the message below shows the error 0 set above.
    thread->threadRunning = !g_OggThreadsDisabled &&
        Thread_Start(&thread->thread, Stream_ThreadMain, thread, "OggThread", 2);
    // A failed start still returns true: the channels are usable, and Tick polls them from now on.
    if (!thread->threadRunning) {
        Console_Printf("Error %d creating ogg thread, swapping to main thread polling\n",
                       int(thread->thread.lastError));
        g_OggMainThreadPolling = true;
    }
    return true;
}

void COggAudio::StopThread(OggStreamThread* thread)
{
    if (!thread->started)
        return;
    {
        MutexGuard guard(&thread->mutex);
        thread->quit = true;
    }
    // Either way every source has let go of its buffers before the channels are deleted below.
    // Without a thread nobody else would close them.
    if (thread->threadRunning)
        Thread_Join(&thread->thread);
    else
        Stream_CloseAll(thread);
    // Printed after the join, to include what the last pass noted, and before the mutex guarding
    // the text is destroyed.
    OggError_Print(&thread->errors, int32_t(thread - m_threads));
    delete[] thread->channels;
    delete[] thread->commands;
    Mutex_Destroy(&thread->mutex);
    thread->channels = nullptr;
    thread->commands = nullptr;
    thread->channelCount = 0;
    // The record is now as StartThread expects it and can be started again.
    thread->started = false;
    thread->threadRunning = false;
}

int32_t COggAudio::PlaySound(cAudio_Sound* sound, CNoise* voice, int32_t group)
{
    if (!sound)
        return -1;
    if (sound->streamed && !sound->resolvedPath) {
        Console_Printf("COggAudio::PlaySound- could not find audio file for sound %s\n",
                       sound->fileName ? sound->fileName : "");
        return -1;
    }
    // For a sync group the sound only becomes a member; the voice is not used and the result is
    // the member's index.
    if (group >= 0)
        return AddToSyncGroup(sound, group);
    if (!voice || voice->sourceIndex < 0 || m_threadCount == 0)
        return -1;
    // Slots are dealt out in turn: source 13 with 4 threads goes to thread 1, channel 3.
    OggStreamThread* thread = &m_threads[voice->sourceIndex % m_threadCount];
    const int32_t index = voice->sourceIndex / m_threadCount;
    if (!StartThread(thread) || index >= thread->channelCount)
        return -1;
    // A negative start offset means the voice sets none, and the sound's default position applies.
    const float start = voice->startOffset >= 0.0f ? voice->startOffset : sound->defaultTrackPosition;
    MutexGuard guard(&thread->mutex);
    SOggChannel* channel = &thread->channels[index];
    // Assigned, not added, so a stop or seek still waiting on the channel is dropped in favour of
    // this play.
    channel->command = OGG_COMMAND_PLAY | (start > 0.0f ? OGG_COMMAND_SEEK : 0) | (voice->loop ? OGG_COMMAND_LOOP : 0);
    channel->seekSeconds = start;
    channel->pendingSound = sound;
    channel->pendingVoice = voice;
    channel->mask = uint32_t(voice->listenerMask);
    channel->active = true;
    channel->buffersPlayed = 0;
    alBufferName(channel->buffers[0], sound->fileName);
    alBufferName(channel->buffers[1], sound->fileName);
    // This is the channel's number within its thread, not the slot GetChannel takes.
    return index;
}

SOggChannel* COggAudio::GetChannel(int32_t slot, int32_t group)
{
    // With a group, slot is a member index and the stream threads are not involved.
    if (group >= 0)
        return SyncGroupMember(group, slot);
    if (slot < 0 || m_threadCount == 0)
        return nullptr;
    OggStreamThread* thread = &m_threads[slot % m_threadCount];
    const int32_t index = slot / m_threadCount;
    // A thread not yet started has no channel array, so its slots give null.
    if (!thread->started || index >= thread->channelCount)
        return nullptr;
    return &thread->channels[index];
}

void COggAudio::PauseStream(int32_t slot)
{
    if (slot < 0 || m_threadCount == 0)
        return;
    OggStreamThread* thread = &m_threads[slot % m_threadCount];
    if (!thread->started && !StartThread(thread))
        return;
    SOggChannel* channel = GetChannel(slot, -1);
    if (!channel)
        return;
    // The source is asked, not the channel's state, because that state belongs to the stream
    // thread.
    const int32_t state = Stream_SourceState(channel);
    if (state == AL_PLAYING) {
        alSourcePause(uint32_t(channel->source));
        return;
    }
    if (state == AL_PAUSED)
        return;
    MutexGuard guard(&thread->mutex);
    if (channel->command & OGG_COMMAND_PLAY)
        channel->command |= OGG_COMMAND_PAUSED;
}

void COggAudio::ResumeStream(int32_t slot)
{
    SOggChannel* channel = GetChannel(slot, -1);
    if (!channel)
        return;
    const int32_t state = Stream_SourceState(channel);
    if (state == AL_PAUSED) {
        // A resume is a play to AL, so the channel's mask is set first, as before the other plays
        // here.
        alPlayMask(channel->mask);
        alSourcePlay(uint32_t(channel->source));
        return;
    }
    if (state == AL_PLAYING)
        return;
    MutexGuard guard(&m_threads[slot % m_threadCount].mutex);
    channel->command &= ~uint32_t(OGG_COMMAND_PAUSED);
}

void COggAudio::SeekStream(int32_t slot, float seconds)
{
    SOggChannel* channel = GetChannel(slot, -1);
    if (!channel)
        return;
    MutexGuard guard(&m_threads[slot % m_threadCount].mutex);
    // Added to what waits: a play not yet taken keeps its other bits and starts at this time. Of
    // several seeks before a poll the last one counts, and one on an idle channel does nothing.
    channel->command |= OGG_COMMAND_SEEK;
    channel->seekSeconds = seconds;
}

void COggAudio::StopStream(int32_t slot)
{
    SOggChannel* channel = GetChannel(slot, -1);
    if (!channel)
        return;
    MutexGuard guard(&m_threads[slot % m_threadCount].mutex);
    // Replaces the whole command, so a play or seek not yet taken never happens.
    channel->command = OGG_COMMAND_STOP;
}
