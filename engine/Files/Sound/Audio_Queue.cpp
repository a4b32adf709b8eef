/*
 * Plays buffer sounds one after another through a voice per queue and frees them once their source
 * is done with them. Audio_QueueSound makes the sound, finds or takes the queue's voice, queues
 * the AL buffer on its source and moves the sound into g_QueuedSounds under that buffer's name.
 * Audio_ProcessQueueBuffers later takes played buffers off the source, uses the name to find and
 * free the sound, and posts the event. A queue remembers its voice by slot and instance id, so the
 * link is checked again through Audio_QueueVoice. Audio_ProcessQueues has to run regularly, or
 * played buffers pile up on their sources.
 */
#include "Files/Sound/Audio_Queue.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Play.h"
#include "Files/Sound/Audio_Runtime.h"
#include "Files/Sound/Audio_Tick.h"
#include "Files/Sound/Audio_Voice.h"
#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Platform/ErrorPrint.h"

namespace {

constexpr int32_t kQueueEvent = 74;
constexpr int32_t kQueueBufferU8 = 1;
constexpr int32_t kQueueBufferS16 = 4;
constexpr int32_t kQueueMinRate = 1000;
constexpr int32_t kQueueMaxRate = 48000;
constexpr float kQueuePriority = 10.0f;

cAudio_Sound* Queue_Get(int32_t queueId)
{
    // Widened before the subtraction, so a very low id cannot overflow. An id below the base gives
    // a negative slot, which is refused before the unsigned comparison. An emptied slot gives null
    // too.
    const int64_t slot = int64_t(queueId) - AUDIO_QUEUE_BASE;
    if (slot < 0 || uint64_t(slot) >= g_AudioQueues.length)
        return nullptr;
    return g_AudioQueues.data[slot];
}

bool Queue_HasSource(const CNoise* voice)
{
    return voice->sourceIndex >= 0 && voice->sourceIndex < g_AudioSourceCount;
}

bool Queue_IsId(int32_t id)
{
    return id >= AUDIO_QUEUE_BASE && id < AUDIO_STREAM_BASE;
}

// A buffer sound queued on a play queue's source, kept apart from the
// game's buffer-sound ids so that no stale id of the game's frees it while
// its source plays it; the generation of its buffer beside it.
struct QueuedSound {
    std::unique_ptr<cAudio_Sound> sound;
    // Taken when the sound is queued, so that Queue_FreePlayed can tell its buffer from a later
    // one under the same index.
    uint32_t generation = 0;
};

// By the name of the sound's AL buffer.
std::unordered_map<uint32_t, QueuedSound> g_QueuedSounds;

struct PlayedBuffer {
    int32_t index = -1;
    uint32_t generation = 0;
};

// The buffer the played AL buffer came from (index -1 when no queued sound
// holds it), its queued sound freed. The sound's hold on the buffer goes;
// kept for an event, a buffer whose free waited for its last holder stays
// until the event that names it has run.
PlayedBuffer Queue_FreePlayed(uint32_t alBuffer, bool kept)
{
    const auto found = g_QueuedSounds.find(alBuffer);
    if (found == g_QueuedSounds.end())
        return {};
    // Copied before the erase, which destroys the sound these values are read from.
    const PlayedBuffer played{found->second.sound->sourceBuffer, found->second.generation};
    // The AL buffer plays from the buffer's bytes: it goes first.
    g_QueuedSounds.erase(found);
    // If the index now belongs to another generation, that buffer's count must stay as it is. The
    // old index is still returned for the event.
    if (!Buffer_GetIfGeneration(played.index, played.generation))
        return played;
    const bool counted = kept ? Buffer_ReleaseKeeping(played.index) : Buffer_Release(played.index);
    if (!counted)
        Console_Printf("Decrementing buffer ref count to less than zero\n");
    return played;
}

// Gives the voice a new instance id, so Audio_QueueHoldVoice must come after this call to record
// the right one. The queue's own gain and pitch go straight to the source, while the voice's gain
// stays at 1.
void Queue_SetUpVoice(CNoise* voice, int32_t queueId, const cAudio_Sound* queue)
{
    voice->instanceId = Audio_NewInstanceId();
    voice->soundId = queueId;
    voice->gain = 1.0f;
    voice->fadeEndTime = 0;
    voice->listenerMask = g_AudioDefaultListenerMask;
    voice->loop = false;
    voice->priority = kQueuePriority;
    voice->stopCountdown = 0;
    voice->emitter = nullptr;
    if (!Queue_HasSource(voice))
        return;
    const uint32_t source = g_AudioSources[voice->sourceIndex];
    alSourcef(source, AL_MAX_DISTANCE, g_AudioDefaultMaxDistance);
    alSourcef(source, AL_GAIN, queue->gain);
    alSourcef(source, AL_PITCH, queue->pitch);
    // Relative to the listener at distance zero and with no distance model, the queue sounds the
    // same wherever the listener moves.
    alSourcei(source, AL_SOURCE_RELATIVE, 1);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alSourcei(source, AL_SOURCE_DISTANCE_MODEL, 0);
}

}  // namespace

int32_t Audio_CreatePlayQueue(int32_t dataType, int32_t rate, int32_t channels)
{
    if (channels < 0 || channels > 2) {
        Error_Print("audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d");
        return -1;
    }
    // The lower limit is applied here and the upper one where the rate is stored: 500 becomes 1000
    // and 96000 becomes 48000.
    rate = std::max(rate, kQueueMinRate);
    if (dataType != kQueueBufferU8 && dataType != kQueueBufferS16) {
        Error_Print("audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)");
        return -1;
    }
    // Freed slots are used again before the array grows: with slots 0 and 2 taken, the new queue
    // gets slot 1 and id 200001.
    uint64_t slot = 0;
    while (slot < g_AudioQueues.length && g_AudioQueues.data[slot])
        ++slot;
    if (slot == g_AudioQueues.length && !g_AudioQueues.SetLength(slot + 1))
        return -1;
    auto* queue = new cAudio_Sound();
    queue->alBuffer = -1;
    queue->channels = 1;
    queue->length = 0.0f;
    queue->sampleRate = std::min(rate, kQueueMaxRate);
    queue->queueFormat = dataType;
    queue->queueChannelKind = channels;
    queue->isQueue = true;
    g_AudioQueues.data[slot] = queue;
    const int32_t id = AUDIO_QUEUE_BASE + int32_t(slot);
    Console_Printf("create queue %d\n", int(id));
    return id;
}

int32_t Audio_QueueSound(int32_t queueId, int32_t bufferIndex, int32_t offset, int32_t length)
{
    if (!Audio_IsOn())
        return -1;
    cAudio_Sound* queue = Queue_Get(queueId);
    if (!queue) {
        Console_Printf("audio_queue_buffer_sound : Invalid queue id: %d\n", int(queueId));
        return -1;
    }
    // Format, rate and channel kind come from the queue, not the caller, because OpenAL wants the
    // buffers queued on one source to share a format.
    const int32_t soundId = Audio_CreateBufferSound(bufferIndex, queue->queueFormat, queue->sampleRate, offset, length,
                                                    queue->queueChannelKind);
    const cAudio_Sound* sound = Audio_GetSound(soundId);
    if (soundId < AUDIO_BUFFER_SOUND_BASE || !sound) {
        Console_Printf("audio_queue_buffer_sound : Invalid buffer sound id: %d\n", int(soundId));
        return -1;
    }
    // A voice that audio_stop_all is fading out goes with what it holds: the
    // queue takes another.
    CNoise* voice = Audio_QueueVoice(queueId);
    if (!voice || voice->stopCountdown != 0) {
        // By the buffer sound's id: the ordinary rule, not the queue's own voice.
        voice = Audio_AllocVoice(soundId, kQueuePriority);
        if (!voice) {
            Audio_FreeBufferSound(soundId);
            return -1;
        }
        Queue_SetUpVoice(voice, queueId, queue);
        Audio_QueueHoldVoice(queueId, voice);
    }
    bool queued = false;
    if (sound->alBuffer != 0 && Queue_HasSource(voice)) {
        const uint32_t source = g_AudioSources[voice->sourceIndex];
        const uint32_t buffer = uint32_t(sound->alBuffer);
        int32_t before = 0;
        // The count before and after decides who owns the sound: going from 2 to 3 means the
        // source holds the buffer. The error check only reports.
        alGetSourcei(source, AL_BUFFERS_QUEUED, &before);
        alSourceQueueBuffers(source, 1, &buffer);
        if (alGetError() != AL_NO_ERROR)
            Console_Printf("audio_queue_buffer_sound : OpenAL Error queueing buffer %d\n", int(buffer));
        int32_t after = 0;
        alGetSourcei(source, AL_BUFFERS_QUEUED, &after);
        queued = after > before;
        // A looping source does not report its buffers as processed, so with looping on they would
        // not come back to be freed.
        alSourcei(source, AL_LOOPING, 0);
    }
    // Kept until its AL buffer comes back from the source; one that never
    // reached it goes at once.
    if (queued)
        g_QueuedSounds[uint32_t(sound->alBuffer)] = {std::unique_ptr<cAudio_Sound>(Audio_TakeBufferSound(soundId)),
                                                     Buffer_Generation(sound->sourceBuffer)};
    else
        Audio_FreeBufferSound(soundId);
    if (alGetError() != AL_NO_ERROR)
        Console_Printf("audio_queue_buffer_sound : OpenAL Error playing queued sound %d\n", int(soundId));
    return voice->instanceId;
}

int32_t Audio_FreePlayQueue(int32_t queueId)
{
    cAudio_Sound* queue = Queue_Get(queueId);
    if (!queue)
        return 0;
    if (CNoise* voice = Audio_QueueVoice(queueId); voice && Queue_HasSource(voice)) {
        const uint32_t source = g_AudioSources[voice->sourceIndex];
        // Stopping a source that has not played leaves it in its initial state with its buffers
        // unprocessed. Playing it first makes the stop mark the whole queue as processed: with
        // three buffers waiting, all three can be taken off below.
        alSourcePlay(source);
        alSourceStop(source);
        // Comes before the voice is stopped, while it still carries the queue's id, on which the
        // events depend.
        Audio_ProcessQueueBuffers(voice, queueId, true);
        Audio_StopVoice(voice, true);
    }
    g_AudioQueues.ClearElement(uint64_t(queueId - AUDIO_QUEUE_BASE));
    return 1;
}

void Audio_ProcessQueueBuffers(CNoise* voice, int32_t queueId, bool shutdown)
{
    if (!voice || !Queue_HasSource(voice))
        return;
    const uint32_t source = g_AudioSources[voice->sourceIndex];
    int32_t processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    // The event names the buffer: it stays until the event has run.
    const bool posts = Queue_IsId(voice->soundId);
    for (int32_t i = 0; i < processed; ++i) {
        // Stays 0 if the unqueue fails. Audio_QueueSound stores no sound under 0, so the lookup
        // then finds nothing to free.
        uint32_t buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        const PlayedBuffer played = Queue_FreePlayed(buffer, posts);
        // Without a queue id on the voice, the played sounds are still freed, but no event is
        // posted.
        if (!posts)
            continue;
        const int32_t map = DsMap_CreateFromPairs(3, "queue_id", double(queueId), nullptr, "buffer_id",
                                                  double(played.index), nullptr, "queue_shutdown", shutdown ? 1.0 : 0.0,
                                                  nullptr);
        Async_PostMapNamedBufferEvent(map, played.index, "buffer_id", kQueueEvent);
    }
}

void Audio_ProcessQueues()
{
    for (uint64_t i = 0; i < g_AudioQueues.length; ++i) {
        if (!g_AudioQueues.data[i])
            continue;
        const int32_t queueId = AUDIO_QUEUE_BASE + int32_t(i);
        CNoise* voice = Audio_QueueVoice(queueId);
        // A voice that is fading out is left alone; Audio_QueueSound gives the queue another one
        // if more is queued.
        if (voice && voice->stopCountdown == 0)
            Audio_ProcessQueueBuffers(voice, queueId, false);
    }
}

CNoise* Audio_QueueVoice(int32_t queueId)
{
    const cAudio_Sound* queue = Queue_Get(queueId);
    if (!queue || queue->queueVoiceSlot < 0 || uint64_t(queue->queueVoiceSlot) >= g_AudioVoices.length)
        return nullptr;
    CNoise* voice = g_AudioVoices.data[queue->queueVoiceSlot];
    // The slot may have passed to another sound since the queue took it, so the instance id and
    // the sound id must both still match.
    if (!voice || voice->instanceId != queue->queueVoiceInstance || voice->soundId != queueId)
        return nullptr;
    return voice;
}

void Audio_QueueHoldVoice(int32_t queueId, const CNoise* voice)
{
    cAudio_Sound* queue = Queue_Get(queueId);
    if (!queue)
        return;
    // The source index doubles as the voice's index in g_AudioVoices, which is how
    // Audio_QueueVoice reads it. A negative one therefore leaves the queue without a voice.
    queue->queueVoiceSlot = voice->sourceIndex;
    queue->queueVoiceInstance = voice->instanceId;
}

void Audio_FreeQueuedSounds()
{
    // Destroys the sounds without posting events, whether or not they have been played.
    g_QueuedSounds.clear();
}
