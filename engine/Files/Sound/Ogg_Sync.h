// A sync group: up to 32 streams mixed sample-aligned into one AL source by
// a thread of its own, "Ogg Sync Thread".
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Ogg_SyncRequests.h"

struct OggSyncGroup {
    SOggChannel members[OGG_CHANNELS_PER_THREAD];
    int32_t memberCount = 0;
    // Members taking part in the mix since the last play.
    int32_t mixing = 0;
    bool loop = false;
    uint32_t source = 0;
    uint32_t buffers[2] = {};
    bool alMade = false;
    uint8_t* block = nullptr;
    uint8_t* halves[2] = {};
    int32_t half = 0;
    uint32_t format = 0;
    int32_t rate = 0;
    Mutex mutex{};
    Thread thread{};
    OggErrorText errors;
    // The game's requests since the thread last took them, under the mutex.
    OggSyncRequests requests;
    bool quitRequest = false;
    // A start taken whose members are still being opened.
    bool starting = false;
    // The thread's own: every member ended; the next pass stops the group.
    bool ended = false;
    // A start that waits for its sounds' audio group to load: set by the main
    // thread under the mutex, read there by the group's thread.
    bool startAfterLoad = false;
    // The game paused the group after that start and has not resumed it:
    // the start, once made, pauses too. Main thread, under the mutex.
    bool pauseAfterLoad = false;
    std::atomic<bool> playing{false};
    std::atomic<int64_t> position{0};
    int32_t underruns = 0;
    bool started = false;
    // The group's index in the manager's table: its messages name it.
    int32_t index = -1;
    // Set, under wakeLock, once the thread is waited for: it cuts short the
    // thread's wait between passes.
    bool ending = false;
    std::mutex wakeLock;
    std::condition_variable wake;
};

// The group with its members, source, buffers and thread; null (no thread
// made) when the context has no source left or the thread cannot be made.
OggSyncGroup* OggSync_Create(bool loop);
// Stops the group's source and asks its thread to end, without waiting or
// waking it: at its next pass it closes its decoders and ends, restarting
// nothing.
void OggSync_End(OggSyncGroup* group);
// Whether the thread has ended, or never ran: OggSync_Destroy waits for nothing.
bool OggSync_Ended(const OggSyncGroup* group);
// Ends the thread, waking it and waiting for it, prints a pending text
// under the group's index and frees everything.
void OggSync_Destroy(OggSyncGroup* group);
// Whether a member's sound belongs to the audio group.
bool OggSync_HasAudioGroup(OggSyncGroup* group, int32_t audioGroup);
// Whether a member of the audio group has its decoder open on the sound's
// data, or a play not yet started will open one.
bool OggSync_ReadsAudioGroup(OggSyncGroup* group, int32_t audioGroup);
// Whether a member has the sound, to start with or playing now.
bool OggSync_HoldsSound(OggSyncGroup* group, const cAudio_Sound* sound);
// Adds the sound as the next member; its index, or the member count when full.
int32_t OggSync_AddMember(OggSyncGroup* group, cAudio_Sound* sound);

enum OggSyncReadiness : int32_t {
    OGG_SYNC_READY = 0,
    // A member's audio group is still loading.
    OGG_SYNC_LOADING = 1,
    // A member's audio group is unloaded or unloading: its data is gone.
    OGG_SYNC_UNLOADED = 2,
};
// Main thread: whether the members' data can be read, and through unready
// the member's sound that says why not.
OggSyncReadiness OggSync_Readiness(OggSyncGroup* group, const cAudio_Sound** unready);
