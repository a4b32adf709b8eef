// The Ogg Vorbis manager: whole decodes into one AL buffer, streams decoded
// on four threads into two AL buffers per voice, and sync groups of streams
// mixed sample-aligned into one source. Lock order: a thread's or group's
// "OggMutex" before the AL context's "ALC".
#pragma once

#include <tremor/ivorbisfile.h>

#include <atomic>
#include <cstdint>

#include "Platform/PtrList.h"
#include "Platform/Thread.h"

struct cAudio_Sound;
struct CNoise;

inline constexpr int32_t OGG_HALF_BYTES = 0x4000;
inline constexpr int32_t OGG_STREAM_THREADS = 4;
inline constexpr int32_t OGG_CHANNELS_PER_THREAD = 32;

enum OggStreamState : int32_t {
    OGG_STATE_IDLE = 0,
    OGG_STATE_OPENING = 1,
    OGG_STATE_OPENED = 2,
    OGG_STATE_PLAYING = 3,
    OGG_STATE_LOOPING = 4,
    OGG_STATE_ENDED = 5,
};

// Command bits of a channel.
inline constexpr uint32_t OGG_COMMAND_PLAY = 1;
inline constexpr uint32_t OGG_COMMAND_LOOP = 2;
inline constexpr uint32_t OGG_COMMAND_PAUSED = 4;
inline constexpr uint32_t OGG_COMMAND_STOP = 8;
inline constexpr uint32_t OGG_COMMAND_SEEK = 0x10;

// Where a worker's messages wait for the main thread.
struct OggErrorText {
    Mutex* mutex = nullptr;
    char text[2048] = {};
    bool flag = false;
};
void OggError_Append(OggErrorText* errors, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same without raising the flag: a note, not a failure.
void OggError_Note(OggErrorText* errors, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Prints "ThreadIndex:(%d): " and the text when there is one, and clears it.
void OggError_Print(OggErrorText* errors, int32_t index);

// The read position in a sound held in memory.
struct OggMemorySource {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    uint32_t position = 0;
};
extern const ov_callbacks g_OggMemoryCallbacks;

struct SOggChannel {
    SOggChannel() = default;
    ~SOggChannel();
    SOggChannel(const SOggChannel&) = delete;
    SOggChannel& operator=(const SOggChannel&) = delete;

    // Source -1 for none (sync-group members).
    void Init(int32_t sourceName, OggErrorText* errorSink);

    OggVorbis_File decoder{};
    // Read by the main thread while an audio group unloads.
    std::atomic<bool> decoderOpen{false};
    vorbis_info* info = nullptr;
    uint8_t* block = nullptr;
    int32_t half = 0;
    uint32_t buffers[2] = {};
    int32_t source = -1;
    cAudio_Sound* sound = nullptr;
    CNoise* voice = nullptr;
    cAudio_Sound* pendingSound = nullptr;
    CNoise* pendingVoice = nullptr;
    OggMemorySource memory;
    std::atomic<int32_t> state{OGG_STATE_IDLE};
    bool loop = false;
    int64_t startTime = 0;
    bool buffersMade = false;
    std::atomic<bool> active{false};
    uint32_t command = 0;
    uint32_t mask = 1;
    // Read by the main thread for the stream's position, as is the seek made
    // (the time of the stream's first buffer).
    std::atomic<int32_t> buffersPlayed{0};
    // Odd while the stream's thread moves processed buffers into
    // buffersPlayed or seeks, so that a reader can tell a count caught
    // halfway.
    std::atomic<uint32_t> refills{0};
    float seekSeconds = 0.0f;
    std::atomic<int64_t> seekMilliseconds{0};
    // The seek taken with the last play or seek command, in milliseconds.
    int64_t seekTarget = 0;
    float lastGain = 1.0f;
    int64_t syncPosition = 0;
    int64_t loopLength = INT64_MAX;
    OggErrorText* errors = nullptr;
};

// Decoding shared by the streams and the sync groups.
bool Ogg_OpenFile(const char* path, SOggChannel* channel, OggErrorText* errors);
bool OggChannel_OpenSound(SOggChannel* channel, OggErrorText* errors);
void OggChannel_CloseDecoder(SOggChannel* channel);
// Decodes one half (0x4000 bytes) unless the stream ends, into the current
// half, then flips the half; the bytes decoded, 0 at the end or on an error.
// A looping stream starts again at its end: by a raw seek to 0, or with
// pcmLoop by a sample seek to the position modulo the loop length. With a
// buffer (not 0) the half becomes its data.
int32_t OggChannel_Decode(SOggChannel* channel, bool loop, uint32_t buffer, bool pcmLoop);
int32_t OggChannel_Fill(SOggChannel* channel, uint32_t buffer, bool loop);
void OggChannel_Start(SOggChannel* channel);
void OggChannel_Close(SOggChannel* channel);

// The whole sound into a new 16-bit AL buffer (its data the caller's); 0 on failure.
uint32_t DecompressOgg(cAudio_Sound* sound);
// Length, rate, channels and total samples of the sound. A rate that cannot
// be played refuses the sound, with a console line.
void Ogg_ReadInfo(cAudio_Sound* sound);
void Ogg_ResolveAndReadInfo(cAudio_Sound* sound);
// The headers of a sound held in memory, read as its data loads: a rate
// that cannot be played refuses the sound, with a console line.
void Ogg_CheckRate(cAudio_Sound* sound);
// Whether the sound is refused; a streamed file's information is read on first need.
bool Ogg_IsRefused(cAudio_Sound* sound);

struct OggStreamThread {
    SOggChannel* channels = nullptr;
    int32_t channelCount = 0;
    int32_t firstSlot = 0;
    uint32_t* commands = nullptr;
    OggErrorText errors;
    Mutex mutex{};
    Thread thread{};
    bool started = false;
    bool threadRunning = false;
    std::atomic<bool> quit{false};
    int64_t lastPoll = 0;
};
void OggStream_Poll(OggStreamThread* thread);

struct OggSyncGroup;

class COggAudio {
public:
    // Threads are made on first use; a manager that ran is shut down first.
    void Init(int32_t threads, int32_t channels);
    int32_t PlaySound(cAudio_Sound* sound, CNoise* voice, int32_t group);
    void PauseStream(int32_t slot);
    void ResumeStream(int32_t slot);
    void SeekStream(int32_t slot, float seconds);
    void StopStream(int32_t slot);
    SOggChannel* GetChannel(int32_t slot, int32_t group);

    int32_t CreateSyncGroup(bool loop);
    void DestroySyncGroup(int32_t group);
    void PlaySyncGroup(int32_t group);
    void StopSyncGroup(int32_t group);
    void PauseSyncGroup(int32_t group);
    void ResumeSyncGroup(int32_t group);
    bool IsSyncGroupPlaying(int32_t group);
    // Stops every sync group with a member of the audio group.
    void StopSyncGroupsOf(int32_t audioGroup);
    // Whether a sync group still reads, or is about to read, the data of a
    // sound of the audio group.
    bool SyncGroupsRead(int32_t audioGroup);
    double GetSyncGroupPosition(int32_t group);
    void SetDebugSyncGroup(int32_t group) { m_debugGroup = group; }
    // The overlay's sync-group panel for the chosen group.
    void DrawSyncGroupDebug();

    void Tick(CNoise* const* voices, uint64_t voiceCount);
    void Shutdown();

    OggSyncGroup* SyncGroup(int32_t group);

private:
    SOggChannel* SyncGroupMember(int32_t group, int32_t slot);
    void StartSyncGroup(int32_t index, OggSyncGroup* group);
    bool StartThread(OggStreamThread* thread);
    void StopThread(OggStreamThread* thread);
    int32_t AddToSyncGroup(cAudio_Sound* sound, int32_t group);
    void FreeDestroyedStreams();
    bool StreamPlays(const cAudio_Sound* sound);
    // Whether a sync group has the sound as a member.
    bool SyncGroupsHold(const cAudio_Sound* sound);
    // Frees the destroyed sync groups whose threads have ended; all of them,
    // waiting for their threads, when wait is set, so that their sources are
    // free again.
    void FreeEndedSyncGroups(bool wait);

    OggStreamThread m_threads[OGG_STREAM_THREADS];
    int32_t m_threadCount = 0;
    int32_t m_channelCount = 0;
    OggSyncGroup** m_groups = nullptr;
    int32_t m_groupSlots = 0;
    // Destroyed sync groups, out of the table, whose threads may still be
    // ending: their sounds and audio groups count as in use until they are freed.
    PtrList<OggSyncGroup> m_ending{};
    int32_t m_debugGroup = -1;
    // A pool too small for a stream thread is reported once.
    bool m_toldTooFewSources = false;
};

extern COggAudio g_OggAudio;

// Read by the workers at the start of each pass: while set they do nothing.
extern std::atomic<uint8_t> g_AudioGlobalPause;
// Set when a stream thread could not be made: the main thread polls instead.
extern std::atomic<bool> g_OggMainThreadPolling;
// A test switch: stream threads are not made, as if their creation failed.
extern bool g_OggThreadsDisabled;
