/*
 * Moves bytes through a circular block, splitting each copy in two where it passes the end. Reads
 * advance only readPosition and writes only writePosition, both under the ring's mutex. Both
 * measure first and copy under a second lock; with one reader and one writer, the other side can
 * only increase the measured amount in between.
 */
#include "Platform/RingBuffer.h"

#include <cstring>

#include "Platform/MemoryManager.h"

void RingBuffer_Create(RingBuffer* ring, uint64_t size)
{
    ring->data = static_cast<uint8_t*>(LX_ALLOC(size, true));
    ring->size = size;
    ring->readPosition = 0;
    ring->writePosition = 0;
    ring->mutex = Mutex_Create(new Mutex, "VXRingBufferMutex");
}

void RingBuffer_Destroy(RingBuffer* ring)
{
    MemoryManager_Free(ring->data);
    ring->data = nullptr;
    Mutex_Destroy(ring->mutex);
    delete ring->mutex;
    ring->mutex = nullptr;
}

uint64_t RingBuffer_Available(RingBuffer* ring)
{
    MutexGuard guard(ring->mutex);
    // Adding size first keeps the unsigned difference from wrapping: with size 8, read 6 and write
    // 2, (8 + 2 - 6) % 8 gives 4.
    return (ring->size + ring->writePosition - ring->readPosition) % ring->size;
}

uint64_t RingBuffer_Read(RingBuffer* ring, void* out, uint64_t count)
{
    const uint64_t available = RingBuffer_Available(ring);
    if (count > available)
        count = available;
    MutexGuard guard(ring->mutex);
    // The part before the block's end; the rest comes from its start. Reading 4 bytes at position
    // 6 of 8 takes 2 and 2, leaving readPosition at 2.
    const uint64_t first = ring->size - ring->readPosition < count ? ring->size - ring->readPosition : count;
    memcpy(out, ring->data + ring->readPosition, first);
    memcpy(static_cast<uint8_t*>(out) + first, ring->data, count - first);
    ring->readPosition = int32_t((ring->readPosition + count) % ring->size);
    return count;
}

uint64_t RingBuffer_Write(RingBuffer* ring, const void* in, uint64_t count)
{
    uint64_t space;
    {
        MutexGuard guard(ring->mutex);
        // The extra -1 is the byte kept free: size 8, read 6 and write 2 leave room for 3 beside
        // the 4 stored. A larger request is cut, so callers must check the returned count.
        space = (ring->size + ring->readPosition - ring->writePosition - 1) % ring->size;
    }
    if (count > space)
        count = space;
    if (count == 0)
        return 0;
    MutexGuard guard(ring->mutex);
    const uint64_t first = ring->size - ring->writePosition < count ? ring->size - ring->writePosition : count;
    memcpy(ring->data + ring->writePosition, in, first);
    memcpy(ring->data, static_cast<const uint8_t*>(in) + first, count - first);
    ring->writePosition = int32_t((ring->writePosition + count) % ring->size);
    return count;
}
