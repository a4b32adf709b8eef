// Buffers: records over the caller's PCM blocks, in creation order.
#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/DUVodiDO/AL_Context.h"
#include "Files/Sound/DUVodiDO/AL_Format.h"
#include "Platform/MemoryManager.h"

namespace {

// The buffer's next must be null, as in a new record; in an empty list it becomes both head and
// tail.
void Buffer_Append(VXALContext* context, VXALBuffer* buffer)
{
    buffer->previous = context->buffersTail;
    if (context->buffersTail)
        context->buffersTail->next = buffer;
    else
        context->buffersHead = buffer;
    context->buffersTail = buffer;
}

// Leaves the buffer's own links as they were, so it suits a record about to be deleted. Unlinking
// the sole buffer sets both ends to null.
void Buffer_Unlink(VXALContext* context, VXALBuffer* buffer)
{
    if (buffer->previous)
        buffer->previous->next = buffer->next;
    else
        context->buffersHead = buffer->next;
    if (buffer->next)
        buffer->next->previous = buffer->previous;
    else
        context->buffersTail = buffer->previous;
}

bool Buffer_HeldBy(const VXALSource* sources, const VXALBuffer* buffer)
{
    // Only currentBuffer is compared; queued buffers are caught by queueOwner in Buffer_InUse.
    for (const VXALSource* source = sources; source; source = source->next) {
        if (source->currentBuffer == buffer)
            return true;
    }
    return false;
}

// Current or queued in a live or deleted source: the mixer may read it.
bool Buffer_InUse(const VXALContext* context, const VXALBuffer* buffer)
{
    return buffer->queueOwner || Buffer_HeldBy(context->sourcesHead, buffer) ||
        Buffer_HeldBy(context->freeSources, buffer);
}

// Keeps the pointer without copying, so the PCM must stay in place while the buffer uses it.
// alBufferData has checked size and format, so the division comes out whole: 64000 bytes of 16-bit
// stereo have 4-byte frames and give 16000.
void AL_BufferSetData(VXALBuffer* buffer, uint32_t format, const void* data, int32_t size, int32_t frequency)
{
    buffer->data = static_cast<const uint8_t*>(data);
    buffer->size = uint32_t(size);
    buffer->format = format;
    buffer->frequency = frequency;
    buffer->frameSize = AL_FormatChannels(format) * AL_FormatBytes(format);
    buffer->frameCount = buffer->size / buffer->frameSize;
    buffer->startOffset = 0;
}

}  // namespace

// Names count up from 1. A count below 1 makes nothing, and without a current context names is
// left unwritten.
void alGenBuffers(int32_t count, uint32_t* names)
{
    ALContextLock locked;
    if (!locked)
        return;
    VXALContext* context = locked.Context();
    for (int32_t i = 0; i < count; ++i) {
        auto* buffer = new VXALBuffer{};
        buffer->name = context->nextBufferName++;
        Buffer_Append(context, buffer);
        context->buffersByName[buffer->name] = buffer;
        names[i] = buffer->name;
    }
}

// Works in two passes so that a refusal changes nothing: of names 3 and 4 with 4 queued, neither
// is deleted. Unknown names are skipped without an error.
void alDeleteBuffers(int32_t count, const uint32_t* names)
{
    ALContextLock locked;
    if (!locked)
        return;
    VXALContext* context = locked.Context();
    for (int32_t i = 0; i < count; ++i) {
        const VXALBuffer* buffer = AL_FindBuffer(context, names[i]);
        if (buffer && Buffer_InUse(context, buffer)) {
            AL_SetError(context, AL_INVALID_OPERATION);
            return;
        }
    }
    // A name listed twice is gone the second time.
    for (int32_t i = 0; i < count; ++i) {
        VXALBuffer* buffer = AL_FindBuffer(context, names[i]);
        if (!buffer)
            continue;
        Buffer_Unlink(context, buffer);
        // Must come before the delete, as the key is read from the record.
        context->buffersByName.erase(buffer->name);
        // Without the flag the PCM stays the caller's.
        if (buffer->flags & kALBufferOwnsData)
            MemoryManager_Free(const_cast<uint8_t*>(buffer->data));
        MemoryManager_Free(buffer->debugName);
        delete buffer;
    }
}

void alBufferData(uint32_t name, uint32_t format, const void* data, int32_t size, int32_t frequency)
{
    ALContextLock locked;
    if (!locked)
        return;
    VXALContext* context = locked.Context();
    VXALBuffer* buffer = AL_FindBuffer(context, name);
    if (!buffer) {
        AL_SetError(context, AL_INVALID_NAME);
        return;
    }
    if (size < 1 || !data) {
        AL_SetError(context, AL_INVALID_VALUE);
        return;
    }
    // Must pass before the next check, which divides by the format's frame size.
    if (!AL_FormatBufferAccepts(format)) {
        AL_SetError(context, AL_INVALID_ENUM);
        return;
    }
    // Only whole frames are taken: 10 bytes of 16-bit stereo, at 4 per frame, are refused.
    if (uint32_t(size) % (AL_FormatChannels(format) * AL_FormatBytes(format)) != 0) {
        AL_SetError(context, AL_INVALID_VALUE);
        return;
    }
    AL_BufferSetData(buffer, format, data, size, frequency);
}

// A failed query leaves value unwritten; without a current context no error is stored either.
void alGetBufferi(uint32_t name, uint32_t key, int32_t* value)
{
    ALContextLock locked;
    if (!locked)
        return;
    VXALContext* context = locked.Context();
    const VXALBuffer* buffer = AL_FindBuffer(context, name);
    if (!buffer) {
        AL_SetError(context, AL_INVALID_NAME);
        return;
    }
    if (!value) {
        AL_SetError(context, AL_INVALID_VALUE);
        return;
    }
    switch (key) {
    case AL_FREQUENCY:
        *value = buffer->frequency;
        return;
    case AL_BITS:
        *value = int32_t(AL_FormatBytes(buffer->format) * 8);
        return;
    case AL_CHANNELS:
        *value = int32_t(AL_FormatChannels(buffer->format));
        return;
    case AL_SIZE:
        *value = int32_t(buffer->size);
        return;
    default:
        AL_SetError(context, AL_INVALID_ENUM);
    }
}

// An unknown name is an answer here, not an error, so the error word stays as it was.
bool alIsBuffer(uint32_t name)
{
    ALContextLock locked;
    return locked && name != 0 && AL_FindBuffer(locked.Context(), name);
}

// The text is duplicated, and a null text removes the old name. An unknown name is passed over
// without an error.
void alBufferName(uint32_t name, const char* text)
{
    ALContextLock locked;
    if (!locked)
        return;
    VXALBuffer* buffer = AL_FindBuffer(locked.Context(), name);
    if (!buffer)
        return;
    MemoryManager_Free(buffer->debugName);
    buffer->debugName = text ? MemAlloc_StrDup(text) : nullptr;
}

// From here on, deleting the buffer or its context frees the PCM with MemoryManager_Free, so the
// block must come from that allocator.
void alBufferOwnData(uint32_t name)
{
    ALContextLock locked;
    if (!locked)
        return;
    if (VXALBuffer* buffer = AL_FindBuffer(locked.Context(), name))
        buffer->flags |= kALBufferOwnsData;
}
