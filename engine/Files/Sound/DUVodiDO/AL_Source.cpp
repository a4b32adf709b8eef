// Sources: their records, the free list, play states and buffer queues.
#include <cfloat>
#include <unordered_set>

#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/DUVodiDO/AL_Context.h"

// Atomic because alSourcePlay reads it under the context's mutex only, which does not order it
// against a writer that holds no such lock.
std::atomic<int64_t> g_AudioTickTime{0};

namespace {

// The record belongs to no list yet; Source_Append makes it active and findable.
VXALSource* Source_New(VXALContext* context)
{
    // The empty braces zero the fields not set below, so the links and buffers start null, minGain
    // at 0 and looping off.
    auto* source = new VXALSource{};
    source->mask = 1;
    // The counter moves only when a record is allocated. A record reused from the free list keeps
    // the name it got here.
    source->name = context->nextSourceName++;
    source->state = AL_INITIAL;
    source->pitch = 1.0f;
    source->appliedGain = 1.0f;
    source->gain = 1.0f;
    source->maxGain = 1.0f;
    source->coneInnerAngle = 360.0f;
    source->coneOuterAngle = 360.0f;
    source->referenceDistance = 1.0f;
    source->maxDistance = FLT_MAX;
    source->rolloffFactor = 1.0f;
    source->distanceModel = AL_INVERSE_DISTANCE_CLAMPED;
    source->dopplerFactor = 1.0f;
    source->sourceType = AL_UNDETERMINED;
    return source;
}

// List, name map and count must change together, so both this and Source_Unlink expect the caller
// to hold the context's lock.
void Source_Append(VXALContext* context, VXALSource* source)
{
    source->next = nullptr;
    source->previous = context->sourcesTail;
    if (context->sourcesTail)
        context->sourcesTail->next = source;
    else
        context->sourcesHead = source;
    context->sourcesTail = source;
    context->sourcesByName[source->name] = source;
    ++context->sourceCount;
}

void Source_Unlink(VXALContext* context, VXALSource* source)
{
    if (source->previous)
        source->previous->next = source->next;
    else
        context->sourcesHead = source->next;
    if (source->next)
        source->next->previous = source->previous;
    else
        context->sourcesTail = source->previous;
    source->next = nullptr;
    source->previous = nullptr;
    // Once erased the name is no longer found, although the record itself lives on.
    context->sourcesByName.erase(source->name);
    --context->sourceCount;
}

// Expects a buffer that is in no queue, because its links are overwritten. Setting queueOwner is
// what marks it as taken.
void Source_QueueAppend(VXALSource* source, VXALBuffer* buffer)
{
    buffer->queueOwner = source;
    buffer->queueNext = nullptr;
    buffer->queuePrevious = source->queueTail;
    if (source->queueTail)
        source->queueTail->queueNext = buffer;
    else
        source->queueHead = buffer;
    source->queueTail = buffer;
    ++source->buffersQueued;
}

// The queue must not be empty, since the head is dereferenced at once. The counters are left to
// the caller, unlike in Source_QueueAppend, which raises buffersQueued itself.
VXALBuffer* Source_QueuePopHead(VXALSource* source)
{
    VXALBuffer* buffer = source->queueHead;
    source->queueHead = buffer->queueNext;
    if (source->queueHead)
        source->queueHead->queuePrevious = nullptr;
    else
        source->queueTail = nullptr;
    buffer->queueNext = nullptr;
    buffer->queuePrevious = nullptr;
    // Without an owner the buffer can be queued again, on this source or another.
    buffer->queueOwner = nullptr;
    return buffer;
}

}  // namespace

void alGenSources(int32_t count, uint32_t* names)
{
    ALContextLock locked;
    if (!locked)
        return;
    VXALContext* context = locked.Context();
    if (count < 0) {
        AL_SetError(context, AL_INVALID_VALUE);
        return;
    }
    // Subtracting from the limit avoids the overflow that adding a large count to sourceCount
    // could cause. The request is all or nothing: no source is made when it does not fit.
    if (count > AL_MAX_SOURCES - context->sourceCount) {
        AL_SetError(context, AL_OUT_OF_MEMORY);
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        // The free list is used from its head, so the source freed last comes back first. If one
        // call deletes 1, 2 and 3 in list order, the next three generated names are 3, 2 and 1.
        VXALSource* source = context->freeSources;
        if (source)
            context->freeSources = source->next;
        else
            source = Source_New(context);
        Source_Append(context, source);
        names[i] = source->name;
    }
}

void alDeleteSources(int32_t count, const uint32_t* names)
{
    ALContextLock locked;
    if (!locked)
        return;
    VXALContext* context = locked.Context();
    // One walk of the active list, which keeps the order the free list takes them in.
    const std::unordered_set<uint32_t> deleted(names, names + (count > 0 ? count : 0));
    // Names that are not active match nothing, and a repeated name counts once because the set
    // holds it once.
    for (VXALSource* source = context->sourcesHead; source;) {
        // Read before the source is freed, because the free list reuses the same next link.
        VXALSource* next = source->next;
        if (deleted.count(source->name) != 0) {
            Source_Unlink(context, source);
            source->next = context->freeSources;
            context->freeSources = source;
        }
        source = next;
    }
}

void alSourcePlay(uint32_t name)
{
    ALContextLock locked;
    if (!locked)
        return;
    VXALSource* source = AL_FindSource(locked.Context(), name);
    if (!source)
        return;
    // The play position is not touched here, so a paused source goes on from where it was.
    source->state = AL_PLAYING;
    // Replaces any mask set earlier with alSourceMask. A different mask for one source therefore
    // has to be set after this call, and alPlayMask affects only later plays.
    source->mask = locked.Context()->playMask;
    source->playTime = g_AudioTickTime.load();
    source->started = true;
    source->framesToMix = 0;
}

void alSourcePause(uint32_t name)
{
    ALContextLock locked;
    if (!locked)
        return;
    if (VXALSource* source = AL_FindSource(locked.Context(), name))
        source->state = AL_PAUSED;
}

void alSourceStop(uint32_t name)
{
    ALContextLock locked;
    if (!locked)
        return;
    VXALSource* source = AL_FindSource(locked.Context(), name);
    if (!source)
        return;
    // Counts the whole queue as processed, which lets alSourceUnqueueBuffers take back each queued
    // buffer.
    source->buffersProcessed = source->buffersQueued;
    source->state = AL_STOPPED;
}

void alSourceQueueBuffers(uint32_t name, int32_t count, const uint32_t* buffers)
{
    ALContextLock locked;
    if (!locked)
        return;
    VXALContext* context = locked.Context();
    VXALSource* source = AL_FindSource(context, name);
    if (!source)
        return;
    // A name that cannot be queued is skipped and the rest still go in, in array order. A name
    // given twice is queued once, as the first pass sets its owner.
    for (int32_t i = 0; i < count; ++i) {
        VXALBuffer* buffer = buffers[i] != 0 ? AL_FindBuffer(context, buffers[i]) : nullptr;
        // A buffer already in a queue would tie two queues together.
        if (!buffer || buffer->queueOwner)
            continue;
        Source_QueueAppend(source, buffer);
    }
    // A current buffer is left alone, so adding to the queue does not disturb what the source is
    // playing.
    if (!source->currentBuffer)
        source->currentBuffer = source->queueHead;
}

void alSourceUnqueueBuffers(uint32_t name, int32_t count, uint32_t* buffers)
{
    ALContextLock locked;
    if (!locked)
        return;
    VXALContext* context = locked.Context();
    VXALSource* source = AL_FindSource(context, name);
    if (!source)
        return;
    // Checked before anything is removed. With 3 queued and 2 processed, asking for 3 changes
    // nothing, while asking for 2 leaves 1 queued and 0 processed.
    if (count > source->buffersProcessed) {
        AL_SetError(context, AL_INVALID_VALUE);
        return;
    }
    for (int32_t i = 0; i < count && source->queueHead; ++i) {
        VXALBuffer* buffer = Source_QueuePopHead(source);
        buffers[i] = buffer->name;
        // The source must not keep pointing at a buffer it no longer holds. The next
        // alSourceQueueBuffers call then picks the queue's head.
        if (source->currentBuffer == buffer)
            source->currentBuffer = nullptr;
        --source->buffersQueued;
        --source->buffersProcessed;
    }
}

void alPlayMask(uint32_t mask)
{
    ALContextLock locked;
    if (locked)
        locked.Context()->playMask = mask;
}

void alSourceMask(uint32_t name, uint32_t mask)
{
    ALContextLock locked;
    if (!locked)
        return;
    if (VXALSource* source = AL_FindSource(locked.Context(), name))
        source->mask = mask;
}
