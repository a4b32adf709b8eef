#include "Files/Sound/Ogg_Sync.h"

#include <chrono>
#include <cstring>

#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Records.h"
#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/Ogg_Layout.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"
#include "Platform/Support_Various.h"

namespace {

constexpr int64_t kSyncPassMicroseconds = 16000;
constexpr uint32_t kSyncBlockBytes = 2 * OGG_HALF_BYTES + 127;

struct SyncTaken {
    OggSyncRequests requests;
    bool quit, failed;
};

int32_t Sync_SourceState(const OggSyncGroup* group)
{
    int32_t state = 0;
    alGetSourcei(group->source, AL_SOURCE_STATE, &state);
    return state;
}

void Sync_UnqueueAll(const OggSyncGroup* group)
{
    int32_t queued = 0;
    alGetSourcei(group->source, AL_BUFFERS_QUEUED, &queued);
    for (int32_t i = 0; i < queued; ++i) {
        uint32_t buffer = 0;
        alSourceUnqueueBuffers(group->source, 1, &buffer);
    }
}

void Sync_CloseMember(SOggChannel* member)
{
    OggChannel_CloseDecoder(member);
    member->state = OGG_STATE_IDLE;
    member->active = false;
}

// Whether a member being mixed is still active. The game's answer follows
// only while no request of the main thread waits: a start or a stop sets it
// itself, and the thread has not yet taken it.
bool Sync_UpdatePlaying(OggSyncGroup* group)
{
    bool any = false;
    for (int32_t i = 0; i < group->mixing; ++i)
        any = any || group->members[i].active;
    MutexGuard guard(&group->mutex);
    if (!group->requests.pending && !group->startAfterLoad)
        group->playing = any;
    return any;
}

// Adds the member's decoded samples into the group's current half, its gain
// ramped from the last block's gain to the sound's gain now.
void Sync_AddWithRamp(OggSyncGroup* group, SOggChannel* member, const uint8_t* samples, int32_t bytes)
{
    auto* out = reinterpret_cast<int16_t*>(group->halves[group->half]);
    const int32_t count = bytes / 2;
    const float last = member->lastGain;
    const float now = member->sound ? member->sound->gain : last;
    for (int32_t i = 0; i < count; ++i) {
        int16_t sample;
        memcpy(&sample, samples + 2 * i, 2);
        const float gain = last + (now - last) * float(i) / float(count);
        const float sum = float(out[i]) + float(sample) * gain;
        out[i] = int16_t(sum > 32767.0f ? 32767.0f : sum < -32767.0f ? -32767.0f : sum);
    }
    member->lastGain = now;
}

int32_t Sync_DecodeMember(OggSyncGroup* group, SOggChannel* member)
{
    const uint8_t* samples = member->block + member->half * OGG_HALF_BYTES;
    const bool loop = member->state == OGG_STATE_LOOPING;
    const int32_t bytes = OggChannel_Decode(member, loop, 0, true);
    if (bytes == 0)
        return 0;
    Sync_AddWithRamp(group, member, samples, bytes);
    const int32_t channels = Ogg_PlayedChannels(member->info ? member->info->channels : 1);
    member->syncPosition += bytes / (channels * 2);
    if (loop && member->loopLength > 0)
        member->syncPosition %= member->loopLength;
    return bytes;
}

void Sync_MixBlock(OggSyncGroup* group)
{
    int64_t largestPosition = 0;
    int64_t largestLength = 0;
    for (int32_t i = 0; i < group->mixing; ++i) {
        SOggChannel* member = &group->members[i];
        if (!member->active || member->state == OGG_STATE_IDLE)
            continue;
        ++member->buffersPlayed;
        if (ov_pcm_tell(&member->decoder) != member->syncPosition && member->syncPosition < member->loopLength)
            ov_pcm_seek(&member->decoder, member->syncPosition);
        if (Sync_DecodeMember(group, member) == 0)
            member->state = OGG_STATE_ENDED;
        if (member->state == OGG_STATE_ENDED)
            Sync_CloseMember(member);
        largestPosition = member->syncPosition > largestPosition ? member->syncPosition : largestPosition;
        largestLength = member->loopLength > largestLength ? member->loopLength : largestLength;
    }
    group->position = largestPosition < largestLength ? largestPosition : largestLength;
    if (!Sync_UpdatePlaying(group))
        group->ended = true;
}

void Sync_Refill(OggSyncGroup* group)
{
    int32_t processed = 0;
    alGetSourcei(group->source, AL_BUFFERS_PROCESSED, &processed);
    for (int32_t i = 0; i < processed; ++i) {
        uint32_t buffer = 0;
        alSourceUnqueueBuffers(group->source, 1, &buffer);
        memset(group->halves[group->half], 0, OGG_HALF_BYTES);
        Sync_MixBlock(group);
        alBufferData(buffer, group->format, group->halves[group->half], OGG_HALF_BYTES, group->rate);
        group->half ^= 1;
        alSourceQueueBuffers(group->source, 1, &buffer);
    }
}

bool Sync_OpenMember(OggSyncGroup* group, SOggChannel* member)
{
    member->syncPosition = 0;
    if (!member->sound)
        return true;
    // A start that cannot open a sound leaves the group stopped, not failed:
    // the reason becomes one line of the group's text.
    OggErrorText opening;
    opening.mutex = &group->mutex;
    if (!OggChannel_OpenSound(member, &opening)) {
        OggError_Note(&group->errors, "failed to open stream file! %s", opening.text[0] ? opening.text : "\n");
        return false;
    }
    member->info = ov_info(&member->decoder, -1);
    member->active = true;
    member->lastGain = member->sound->gain;
    member->state = group->loop ? OGG_STATE_LOOPING : OGG_STATE_PLAYING;
    member->loopLength = ov_pcm_total(&member->decoder, -1);
    member->half = 0;
    if (Sync_DecodeMember(group, member) == 0)
        Sync_CloseMember(member);
    return true;
}

// The source stopped with nothing queued and every member's decoder closed.
void Sync_Close(OggSyncGroup* group)
{
    alSourceStop(group->source);
    Sync_UnqueueAll(group);
    for (int32_t i = 0; i < OGG_CHANNELS_PER_THREAD; ++i) {
        if (group->members[i].decoderOpen)
            Sync_CloseMember(&group->members[i]);
    }
}

// The source plays unless the game stopped the group since the thread took
// its requests: the next pass takes that stop, so a start the game took back
// is never heard and a starved group stays quiet; nor once the group is to
// end, its source stopped by the game. A start ends under the same lock.
bool Sync_PlayUnlessStopped(OggSyncGroup* group)
{
    MutexGuard guard(&group->mutex);
    group->starting = false;
    if (group->quitRequest)
        return false;
    if (group->requests.pending && group->requests.from[OGG_SYNC_PLAYING].state == OGG_SYNC_IDLE)
        return false;
    alSourcePlay(group->source);
    return true;
}

// The play request: every member opened and its first block mixed, both
// buffers queued and the source started unless a stop waits. False when a
// member cannot be opened.
// A group paused or starved starts from the top: what it had open goes first.
bool Sync_Start(OggSyncGroup* group)
{
    Sync_Close(group);
    memset(group->halves[0], 0, 2 * OGG_HALF_BYTES);
    group->mixing = 0;
    // The members taken with the request, by the thread's own copies of their
    // sounds: the main thread may add one meanwhile.
    for (int32_t i = 0; i < OGG_CHANNELS_PER_THREAD; ++i) {
        if (group->members[i].sound)
            group->mixing = i + 1;
    }
    group->position = 0;
    group->half = 0;
    for (int32_t i = 0; i < group->mixing; ++i) {
        if (!Sync_OpenMember(group, &group->members[i]))
            return false;
    }
    const SOggChannel* first = &group->members[0];
    group->format = Ogg_PlayedFormat(first->info ? first->info->channels : 2);
    group->rate = first->info ? int32_t(first->info->rate) : 44100;
    Sync_UpdatePlaying(group);
    alBufferData(group->buffers[0], group->format, group->halves[0], OGG_HALF_BYTES, group->rate);
    group->half = 1;
    Sync_MixBlock(group);
    alBufferData(group->buffers[1], group->format, group->halves[1], OGG_HALF_BYTES, group->rate);
    alSourceQueueBuffers(group->source, 2, group->buffers);
    Sync_PlayUnlessStopped(group);
    alSourcef(group->source, AL_GAIN, 1.0f);
    group->half = 0;
    return true;
}

void Sync_End(OggSyncGroup* group)
{
    Sync_Close(group);
    Sync_UpdatePlaying(group);
}

SyncTaken Sync_Take(OggSyncGroup* group)
{
    MutexGuard guard(&group->mutex);
    const SyncTaken taken{group->requests, group->quitRequest, group->errors.flag};
    group->starting = OggSyncRequests_Start(taken.requests);
    OggSyncRequests_Clear(&group->requests);
    for (int32_t i = 0; i < group->memberCount; ++i) {
        // Every member with a sound starts with the group: its command is spent.
        SOggChannel* member = &group->members[i];
        member->command = 0;
        member->sound = member->pendingSound;
    }
    return taken;
}

OggSyncState Sync_State(const OggSyncGroup* group)
{
    const int32_t state = Sync_SourceState(group);
    return state == AL_PLAYING ? OGG_SYNC_PLAYING : state == AL_PAUSED ? OGG_SYNC_PAUSED : OGG_SYNC_IDLE;
}

// The stop: the decoders close too, so that a group stopped for an
// unloading audio group never reads its data again. No member is mixed,
// also one a failed start never opened.
void Sync_Stop(OggSyncGroup* group)
{
    group->mixing = 0;
    Sync_End(group);
}

// What the game's requests, in the order it made them, do to the group as
// the thread finds it. A start that cannot open a member leaves the group
// stopped with every decoder closed; until it ends the group counts as
// reading its members' data.
void Sync_Apply(OggSyncGroup* group, const OggSyncRequests& requests)
{
    const OggSyncOutcome& outcome = requests.from[Sync_State(group)];
    if (outcome.ignoredPlay)
        OggError_Note(&group->errors, "OggSyncThread already playing, ignoring new play request\n");
    if (outcome.start && !Sync_Start(group))
        Sync_Stop(group);
    else if (outcome.stop)
        Sync_Stop(group);
    {
        MutexGuard guard(&group->mutex);
        group->starting = false;
    }
    const OggSyncState now = Sync_State(group);
    if (outcome.state == OGG_SYNC_PAUSED && now == OGG_SYNC_PLAYING)
        alSourcePause(group->source);
    if (outcome.state == OGG_SYNC_PLAYING && now == OGG_SYNC_PAUSED)
        Sync_PlayUnlessStopped(group);
}

// A source that stopped while members are mixed ran dry: it is refilled
// and plays again, one more underrun.
bool Sync_Starved(const OggSyncGroup* group, int32_t state)
{
    return group->mixing > 0 && state == AL_STOPPED;
}

void Sync_Restart(OggSyncGroup* group)
{
    Sync_Refill(group);
    if (Sync_PlayUnlessStopped(group))
        ++group->underruns;
}

// One pass; false when the thread ends. The group's own end comes before
// the requests taken with it: a start the game made meanwhile holds. A
// start or a stop meets a group that ran dry as stopped; other requests
// come after its restart, so that a pause leaves it paused.
bool Sync_Pass(OggSyncGroup* group)
{
    const SyncTaken taken = Sync_Take(group);
    if (taken.failed || taken.quit) {
        Sync_End(group);
        return false;
    }
    if (group->ended) {
        group->ended = false;
        Sync_Stop(group);
    }
    if (taken.requests.pending) {
        const OggSyncOutcome& stopped = taken.requests.from[OGG_SYNC_IDLE];
        if (!stopped.start && !stopped.stop && Sync_Starved(group, Sync_SourceState(group)))
            Sync_Restart(group);
        Sync_Apply(group, taken.requests);
    }
    const int32_t state = Sync_SourceState(group);
    if (state == AL_PLAYING)
        Sync_Refill(group);
    else if (Sync_Starved(group, state))
        Sync_Restart(group);
    return true;
}

bool Sync_QuitRequested(OggSyncGroup* group)
{
    MutexGuard guard(&group->mutex);
    return group->quitRequest;
}

// Sleeps out the rest of a pass, unless a wait for the thread cuts it short.
void Sync_Wait(OggSyncGroup* group, int64_t microseconds)
{
    std::unique_lock<std::mutex> lock(group->wakeLock);
    group->wake.wait_for(lock, std::chrono::microseconds(microseconds), [group] { return group->ending; });
}

// Cuts short the thread's wait, for one that is waited for.
void Sync_Wake(OggSyncGroup* group)
{
    {
        std::lock_guard<std::mutex> lock(group->wakeLock);
        group->ending = true;
    }
    group->wake.notify_one();
}

int Sync_ThreadMain(Thread* record)
{
    auto* group = static_cast<OggSyncGroup*>(record->userData);
    for (;;) {
        const int64_t start = Timing_Microseconds();
        // While the sound system is paused only a quit is taken.
        if ((!g_AudioGlobalPause || Sync_QuitRequested(group)) && !Sync_Pass(group))
            return 0;
        const int64_t rest = kSyncPassMicroseconds - (Timing_Microseconds() - start);
        if (rest > 0)
            Sync_Wait(group, rest);
    }
}

void Sync_FreeAL(OggSyncGroup* group)
{
    if (!group->alMade)
        return;
    alDeleteBuffers(2, group->buffers);
    alDeleteSources(1, &group->source);
    group->alMade = false;
}

}  // namespace

OggSyncGroup* OggSync_Create(bool loop)
{
    auto* group = new OggSyncGroup();
    group->loop = loop;
    Mutex_Init(&group->mutex, "OggMutex");
    group->errors.mutex = &group->mutex;
    for (SOggChannel& member : group->members)
        member.Init(-1, &group->errors);
    group->block = static_cast<uint8_t*>(LX_ALLOC(kSyncBlockBytes, true));
    group->halves[0] = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(group->block) + 127) & ~uintptr_t(127));
    group->halves[1] = group->halves[0] + OGG_HALF_BYTES;
    alGenSources(1, &group->source);
    // The context's sources may all be taken (by a large voice pool or by
    // other groups): a group without its own source could never play.
    if (group->source == 0) {
        Console_Printf("audio_create_sync_group: no audio source is free for a sync group\n");
        OggSync_Destroy(group);
        return nullptr;
    }
    alSourcef(group->source, AL_GAIN, 0.0f);
    alSourcei(group->source, AL_SOURCE_DISTANCE_MODEL, 0);
    alSourcei(group->source, AL_SOURCE_FLAT, 1);
    alGenBuffers(2, group->buffers);
    group->alMade = true;
    group->started = Thread_Start(&group->thread, Sync_ThreadMain, group, "Ogg Sync Thread", 0);
    if (!group->started) {
        Console_Printf("Error %d creating ogg thread\n", int(group->thread.lastError));
        OggSync_Destroy(group);
        return nullptr;
    }
    return group;
}

void OggSync_End(OggSyncGroup* group)
{
    {
        MutexGuard guard(&group->mutex);
        group->quitRequest = true;
    }
    alSourceStop(group->source);
}

bool OggSync_Ended(const OggSyncGroup* group)
{
    return !group->started || !group->thread.running;
}

void OggSync_Destroy(OggSyncGroup* group)
{
    if (!group)
        return;
    if (group->started) {
        OggSync_End(group);
        Sync_Wake(group);
        Thread_Join(&group->thread);
    }
    OggError_Print(&group->errors, group->index);
    Sync_FreeAL(group);
    MemoryManager_Free(group->block);
    Mutex_Destroy(&group->mutex);
    delete group;
}

bool OggSync_HasAudioGroup(OggSyncGroup* group, int32_t audioGroup)
{
    MutexGuard guard(&group->mutex);
    for (int32_t i = 0; i < group->memberCount; ++i) {
        const cAudio_Sound* sound = group->members[i].pendingSound;
        if (sound && sound->group == audioGroup)
            return true;
    }
    return false;
}

bool OggSync_ReadsAudioGroup(OggSyncGroup* group, int32_t audioGroup)
{
    MutexGuard guard(&group->mutex);
    const bool opening = OggSyncRequests_Start(group->requests) || group->starting;
    for (int32_t i = 0; i < group->memberCount; ++i) {
        const SOggChannel& member = group->members[i];
        const bool pending = member.pendingSound && member.pendingSound->group == audioGroup;
        const bool open = member.sound && member.sound->group == audioGroup && member.decoderOpen;
        if ((pending && opening) || open)
            return true;
    }
    return false;
}

bool OggSync_HoldsSound(OggSyncGroup* group, const cAudio_Sound* sound)
{
    MutexGuard guard(&group->mutex);
    for (int32_t i = 0; i < group->memberCount; ++i) {
        if (group->members[i].pendingSound == sound || group->members[i].sound == sound)
            return true;
    }
    return false;
}

int32_t OggSync_AddMember(OggSyncGroup* group, cAudio_Sound* sound)
{
    MutexGuard guard(&group->mutex);
    if (group->memberCount >= OGG_CHANNELS_PER_THREAD) {
        Console_Printf("Too many sounds added to sync group, not adding this one.\n");
        return group->memberCount;
    }
    const int32_t index = group->memberCount++;
    SOggChannel* member = &group->members[index];
    member->active = true;
    member->command = OGG_COMMAND_PLAY;
    member->seekSeconds = 0.0f;
    member->mask = 1;
    member->pendingSound = sound;
    return index;
}

OggSyncReadiness OggSync_Readiness(OggSyncGroup* group, const cAudio_Sound** unready)
{
    OggSyncReadiness readiness = OGG_SYNC_READY;
    *unready = nullptr;
    for (int32_t i = 0; i < group->memberCount; ++i) {
        const cAudio_Sound* sound = group->members[i].pendingSound;
        if (!sound || AudioGroupSet_IsLoaded(sound->group))
            continue;
        const AudioGroup* audioGroup = AudioGroupSet_Get(sound->group);
        if (!audioGroup || audioGroup->state != AUDIO_GROUP_LOADING) {
            *unready = sound;
            return OGG_SYNC_UNLOADED;
        }
        if (!*unready)
            *unready = sound;
        readiness = OGG_SYNC_LOADING;
    }
    return readiness;
}
