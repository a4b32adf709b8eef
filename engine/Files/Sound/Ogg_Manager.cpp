// The Ogg manager's life: start-up, the main thread's tick, sync groups by
// index and shutdown.
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Audio_Play.h"
#include "Files/Sound/Audio_Voice.h"
#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/Ogg_Sync.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"
#include "Platform/Support_Various.h"

// Drives the sync groups and the stream threads from the main thread, with the groups kept in a
// growable table whose index is the number callers use. Start, stop, pause and resume only record
// a request under the group's mutex, and the group's own thread takes it on a later pass. A
// destroyed group leaves the table at once and waits in m_ending until its thread has finished.
// Tick retries starts that wait for a load, prints noted errors, releases voices whose stream went
// inactive and clears destroyed streams that nothing holds. Init comes before any stream is
// played, since a thread count of zero refuses them.
COggAudio g_OggAudio;

namespace {

constexpr int32_t kManagerGroupGrowth = 8;
constexpr int64_t kManagerPollMicroseconds = 15000;

// The asset name of a sound record, for messages.
const char* Manager_SoundName(const cAudio_Sound* sound)
{
    for (uint64_t i = 0; i < g_AudioSounds.length; ++i) {
        // Records are matched by address, and the position found is the index the name is looked
        // up by. A record outside this table gets the placeholder name.
        if (g_AudioSounds.data[i] != sound)
            continue;
        const char* name = Audio_GetSoundName(int32_t(i));
        return name ? name : "<undefined>";
    }
    return "<undefined>";
}

// A load of their audio group clears the resolved paths of streamed
// members: a start finds their files again, as a first play does.
void Manager_ResolveMemberPaths(const OggSyncGroup* group)
{
    for (int32_t i = 0; i < group->memberCount; ++i) {
        if (cAudio_Sound* sound = group->members[i].pendingSound)
            Audio_ResolveStreamPath(sound);
    }
}

}  // namespace

void COggAudio::Init(int32_t threads, int32_t channels)
{
    m_threadCount = threads < 1 ? 1 : threads > OGG_STREAM_THREADS ? OGG_STREAM_THREADS : threads;
    // The count is rounded down to a multiple of the threads, so each serves equally many: 130
    // channels on 4 threads become 128.
    m_channelCount = channels - channels % m_threadCount;
    for (int32_t i = 0; i < m_threadCount; ++i)
        m_threads[i].firstSlot = i;
}

OggSyncGroup* COggAudio::SyncGroup(int32_t group)
{
    // A destroyed group's entry is null, so callers need just one null check for a bad index and
    // for a group that is gone.
    if (group < 0 || group >= m_groupSlots)
        return nullptr;
    return m_groups[group];
}

SOggChannel* COggAudio::SyncGroupMember(int32_t group, int32_t slot)
{
    OggSyncGroup* found = SyncGroup(group);
    if (!found || slot < 0 || slot >= found->memberCount)
        return nullptr;
    return &found->members[slot];
}

int32_t COggAudio::AddToSyncGroup(cAudio_Sound* sound, int32_t group)
{
    OggSyncGroup* found = SyncGroup(group);
    // A missing group gives -1, but a full one gives its member count, an index SyncGroupMember
    // refuses.
    return found ? OggSync_AddMember(found, sound) : -1;
}

int32_t COggAudio::CreateSyncGroup(bool loop)
{
    // A group destroyed gives its source back for this one.
    FreeEndedSyncGroups(true);
    int32_t slot = 0;
    // The lowest free entry is taken, so the index of a destroyed group can come back for a new
    // one.
    while (slot < m_groupSlots && m_groups[slot])
        ++slot;
    if (slot == m_groupSlots) {
        const int32_t grown = m_groupSlots + kManagerGroupGrowth;
        auto* groups = static_cast<OggSyncGroup**>(LX_REALLOC(m_groups, sizeof(OggSyncGroup*) * grown));
        // m_groups is still the old table here, so a failed growth loses no group.
        if (!groups)
            return -1;
        // The added entries hold garbage after the reallocation; null marks them free for the
        // search above and for SyncGroup.
        for (int32_t i = m_groupSlots; i < grown; ++i)
            groups[i] = nullptr;
        m_groups = groups;
        m_groupSlots = grown;
    }
    m_groups[slot] = OggSync_Create(loop);
    // A failed creation has stored null, so the entry stays free for the next call.
    if (!m_groups[slot])
        return -1;
    m_groups[slot]->index = slot;
    return slot;
}

// The group's sound stops at once; its thread ends at its next pass and the
// group is freed by a later tick, so that a step destroying groups never
// waits for their threads, nor has them preempt it as they end.
void COggAudio::DestroySyncGroup(int32_t group)
{
    OggSyncGroup* found = SyncGroup(group);
    if (!found)
        return;
    // The entry is cleared first: from here on no call by index reaches the group, though its
    // thread may still be running.
    m_groups[group] = nullptr;
    if (m_debugGroup == group)
        m_debugGroup = -1;
    OggSync_End(found);
    // When the list cannot take the group nothing would free it later, so it is destroyed here, at
    // the price of waiting for its thread.
    if (!PtrList_Append(&m_ending, found))
        OggSync_Destroy(found);
}

void COggAudio::FreeEndedSyncGroups(bool wait)
{
    // The list is packed in place: kept never passes i, so no unread element is overwritten. With
    // A, B and C ending and only B done, B is destroyed and A and C remain, count 2.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < m_ending.count; ++i) {
        OggSyncGroup* group = m_ending.elements[i];
        if (wait || OggSync_Ended(group))
            OggSync_Destroy(group);
        else
            m_ending.elements[kept++] = group;
    }
    m_ending.count = kept;
}

// The play request once the members' data can be read: a start while their
// audio group loads waits for the load, and one whose data is gone leaves
// the group stopped, saying why.
void COggAudio::StartSyncGroup(int32_t index, OggSyncGroup* group)
{
    // Held from the readiness check to the last request, so the group's thread takes the play and
    // its pause together or neither. OggSync_Readiness takes no lock of its own.
    MutexGuard guard(&group->mutex);
    const cAudio_Sound* unready = nullptr;
    const OggSyncReadiness readiness = OggSync_Readiness(group, &unready);
    // While this is set Tick calls here again, until the load is done or the data turns out to be
    // gone.
    group->startAfterLoad = readiness == OGG_SYNC_LOADING;
    if (readiness == OGG_SYNC_UNLOADED) {
        Console_Printf("Sync group %d not started: %s: Audio Group %d is not loaded\n", int(index),
                       Manager_SoundName(unready), int(unready->group));
        group->playing = false;
        group->pauseAfterLoad = false;
        return;
    }
    // Set while the load is still running too, so IsSyncGroupPlaying answers true from the moment
    // of the request.
    group->playing = true;
    if (readiness != OGG_SYNC_READY)
        return;
    Manager_ResolveMemberPaths(group);
    // The play goes in before the pause because the thread applies requests in the order they were
    // made: the group starts and is then paused.
    OggSyncRequests_Add(&group->requests, OGG_SYNC_REQUEST_PLAY);
    if (group->pauseAfterLoad)
        OggSyncRequests_Add(&group->requests, OGG_SYNC_REQUEST_PAUSE);
    group->pauseAfterLoad = false;
}

void COggAudio::PlaySyncGroup(int32_t group)
{
    OggSyncGroup* found = SyncGroup(group);
    if (!found || found->memberCount == 0)
        return;
    {
        // A start after a pause plays, whenever it is made.
        MutexGuard guard(&found->mutex);
        // Cleared here and not in StartSyncGroup, which Tick also calls for a waiting start and
        // which must keep a pause made during the load.
        found->pauseAfterLoad = false;
    }
    StartSyncGroup(group, found);
}

void COggAudio::StopSyncGroup(int32_t group)
{
    OggSyncGroup* found = SyncGroup(group);
    if (!found)
        return;
    MutexGuard guard(&found->mutex);
    OggSyncRequests_Add(&found->requests, OGG_SYNC_REQUEST_STOP);
    // Without this, a load finishing after the stop would let Tick start the group again.
    found->startAfterLoad = false;
    found->pauseAfterLoad = false;
    found->playing = false;
}

void COggAudio::PauseSyncGroup(int32_t group)
{
    if (OggSyncGroup* found = SyncGroup(group)) {
        MutexGuard guard(&found->mutex);
        OggSyncRequests_Add(&found->requests, OGG_SYNC_REQUEST_PAUSE);
        // A pause made while the start waits for a load is remembered, since the thread takes the
        // request above before there is anything to pause.
        found->pauseAfterLoad = found->pauseAfterLoad || found->startAfterLoad;
    }
}

void COggAudio::ResumeSyncGroup(int32_t group)
{
    if (OggSyncGroup* found = SyncGroup(group)) {
        MutexGuard guard(&found->mutex);
        OggSyncRequests_Add(&found->requests, OGG_SYNC_REQUEST_RESUME);
        found->pauseAfterLoad = false;
    }
}

bool COggAudio::IsSyncGroupPlaying(int32_t group)
{
    const OggSyncGroup* found = SyncGroup(group);
    return found && found->playing;
}

void COggAudio::StopSyncGroupsOf(int32_t audioGroup)
{
    for (int32_t g = 0; g < m_groupSlots; ++g) {
        // One member from the audio group is enough to stop the whole sync group.
        if (m_groups[g] && OggSync_HasAudioGroup(m_groups[g], audioGroup))
            StopSyncGroup(g);
    }
}

bool COggAudio::SyncGroupsRead(int32_t audioGroup)
{
    for (int32_t g = 0; g < m_groupSlots; ++g) {
        if (m_groups[g] && OggSync_ReadsAudioGroup(m_groups[g], audioGroup))
            return true;
    }
    // Destroyed groups count too, because their threads may have decoders open on the data until
    // they end.
    for (uint32_t i = 0; i < m_ending.count; ++i) {
        if (OggSync_ReadsAudioGroup(m_ending.elements[i], audioGroup))
            return true;
    }
    return false;
}

double COggAudio::GetSyncGroupPosition(int32_t group)
{
    OggSyncGroup* found = SyncGroup(group);
    if (!found)
        return -1.0;
    int32_t rate = 44100;
    if (cAudio_Sound* sound = found->memberCount > 0 ? found->members[0].pendingSound : nullptr) {
        Ogg_ResolveAndReadInfo(sound);
        rate = sound->sampleRate > 0 ? sound->sampleRate : rate;
    }
    int32_t offset = 0;
    alGetSourcei(found->source, AL_SAMPLE_OFFSET, &offset);
    // The position is in samples, mixed so far plus the offset in the source, over the first
    // member's rate. With 88200 mixed, an offset of 4410 and a rate of 44100, the result is 2.1
    // seconds. A missing group gives -1.
    return double(found->position + offset) / rate;
}

bool COggAudio::StreamPlays(const cAudio_Sound* sound)
{
    for (int32_t t = 0; t < m_threadCount; ++t) {
        OggStreamThread* thread = &m_threads[t];
        if (!thread->started)
            continue;
        MutexGuard guard(&thread->mutex);
        for (int32_t i = 0; i < thread->channelCount; ++i) {
            const SOggChannel* channel = &thread->channels[i];
            // The thread copies pendingSound to sound at its next poll, so until then the two can
            // differ and the old sound may still be decoded.
            if (channel->state != OGG_STATE_IDLE && (channel->sound == sound || channel->pendingSound == sound))
                return true;
        }
    }
    return false;
}

bool COggAudio::SyncGroupsHold(const cAudio_Sound* sound)
{
    for (int32_t g = 0; g < m_groupSlots; ++g) {
        if (m_groups[g] && OggSync_HoldsSound(m_groups[g], sound))
            return true;
    }
    for (uint32_t i = 0; i < m_ending.count; ++i) {
        if (OggSync_HoldsSound(m_ending.elements[i], sound))
            return true;
    }
    return false;
}

void COggAudio::FreeDestroyedStreams()
{
    // Testing before the decrement keeps the unsigned index from wrapping when the list is empty;
    // a length of 3 visits 2, 1 and 0.
    for (uint64_t i = g_AudioStreams.length; i-- > 0;) {
        const cAudio_Sound* stream = g_AudioStreams.data[i];
        if (stream && stream->destroyed && !StreamPlays(stream) && !SyncGroupsHold(stream))
            g_AudioStreams.ClearElement(i);
    }
}

void COggAudio::Tick(CNoise* const* voices, uint64_t voiceCount)
{
    const int64_t now = Timing_Microseconds();
    for (int32_t t = 0; t < m_threadCount; ++t) {
        OggStreamThread* thread = &m_threads[t];
        if (!thread->started)
            continue;
        OggError_Print(&thread->errors, t);
        // Only a record without a thread of its own is polled here. A long gap between ticks gives
        // one poll, not several to catch up.
        if (g_OggMainThreadPolling && !thread->threadRunning && now - thread->lastPoll > kManagerPollMicroseconds) {
            thread->lastPoll = now;
            OggStream_Poll(thread);
        }
        for (int32_t i = 0; i < thread->channelCount; ++i) {
            // The inverse of the split in PlaySound: channel 3 of thread 1, with 4 threads, is
            // slot 1 + 4 * 3 = 13.
            const uint64_t slot = uint64_t(thread->firstSlot) + uint64_t(m_threadCount) * i;
            CNoise* voice = slot < voiceCount ? voices[slot] : nullptr;
            // PlaySound marks the channel active before the thread has seen the command, so a
            // voice just started is not released here.
            if (voice && voice->active && voice->compressed && !thread->channels[i].active)
                Audio_ReleaseVoice(voice);
        }
    }
    // Ended groups go first, so that a destroyed stream held only by one of them can be cleared in
    // the same tick.
    FreeEndedSyncGroups(false);
    FreeDestroyedStreams();
    for (int32_t g = 0; g < m_groupSlots; ++g) {
        OggSyncGroup* group = m_groups[g];
        if (!group)
            continue;
        if (group->startAfterLoad)
            StartSyncGroup(g, group);
        bool failed;
        {
            // The lock ends with this block because DestroySyncGroup takes the same mutex and may
            // free the group.
            MutexGuard guard(&group->mutex);
            failed = group->errors.flag;
        }
        if (failed)
            DestroySyncGroup(g);
        else
            OggError_Print(&group->errors, g);
    }
}

void COggAudio::Shutdown()
{
    for (int32_t t = 0; t < m_threadCount; ++t)
        StopThread(&m_threads[t]);
    // Every group is told to quit before the wait below, so their threads wind down side by side.
    for (int32_t g = 0; g < m_groupSlots; ++g)
        DestroySyncGroup(g);
    FreeEndedSyncGroups(true);
    PtrList_Free(&m_ending);
    MemoryManager_Free(m_groups);
    m_groups = nullptr;
    m_groupSlots = 0;
    // With zero threads PlaySound and GetChannel refuse stream slots until Init runs again.
    m_threadCount = 0;
    m_channelCount = 0;
    m_toldTooFewSources = false;
    g_OggMainThreadPolling = false;
}
