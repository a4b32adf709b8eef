/*
 * Keeps vertex buffers in a growable table of pointers, where a buffer's index is its slot number
 * and a null slot is free. Creation takes the lowest free slot and deletion nulls it again, so an
 * index can come back for a later buffer. The GPU side hangs off each buffer separately and can be
 * dropped for the whole table while data and indices stay.
 */
#include "Files/VertexBuffer/VertexBuffer.h"

#include <algorithm>
#include <cstring>

#include "Files/Graphics_API/WinMetro/VertexBufferM.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

VertexBufferTable g_VertexBuffers;

namespace {

constexpr int32_t kTableFirstCapacity = 32;

// The first empty slot; the table doubles when there is none. -1 when it cannot grow.
int32_t TableFreeSlot()
{
    VertexBufferTable& table = g_VertexBuffers;
    for (int32_t i = 0; i < table.capacity; ++i) {
        if (!table.slots[i])
            return i;
    }
    const int32_t first = table.capacity;
    // A full table of 32 slots becomes 64, and slot 32, the first new one, is returned.
    const int32_t capacity = first ? first * 2 : kTableFirstCapacity;
    auto* slots = MemoryManager_GrowArray(table.slots, uint64_t(capacity), __FILE__, __LINE__);
    if (!slots)
        return -1;
    // Null marks a free slot, so the added part must be cleared before the next search reads it.
    memset(slots + first, 0, sizeof(VertexBuffer*) * size_t(capacity - first));
    table.slots = slots;
    table.capacity = capacity;
    return first;
}

void TableReleaseGPU(VertexBuffer* buffer)
{
    if (!buffer->gpu)
        return;
    VertexBuilder_ReleaseBuffer(buffer->gpu);
    MemoryManager_Free(buffer->gpu);
    buffer->gpu = nullptr;
}

}  // namespace

int32_t VertexBuffer_Create(uint64_t size)
{
    if (size > UINT32_MAX)
        return -1;
    const int32_t slot = TableFreeSlot();
    if (slot < 0)
        return -1;
    // An empty buffer still has a block, so that its data is never null before a freeze.
    auto* data = static_cast<uint8_t*>(LX_ALLOC(std::max<uint64_t>(size, 1), true));
    auto* buffer = static_cast<VertexBuffer*>(LX_ALLOC(sizeof(VertexBuffer), true));
    if (!data || !buffer) {
        MemoryManager_Free(data);
        MemoryManager_Free(buffer);
        return -1;
    }
    buffer->data = data;
    // The requested size, not the block's: a buffer of size 0 has a one-byte block but capacity 0.
    buffer->capacity = uint32_t(size);
    buffer->buildingFormat = -1;
    buffer->format = -1;
    // The slot is filled last, so a failed allocation above leaves it free.
    g_VertexBuffers.slots[slot] = buffer;
    return slot;
}

bool VertexBuffer_Delete(int32_t index)
{
    VertexBuffer* buffer = VertexBuffer_Get(index);
    if (!buffer)
        return false;
    TableReleaseGPU(buffer);
    MemoryManager_Free(buffer->data);
    MemoryManager_Free(buffer);
    g_VertexBuffers.slots[index] = nullptr;
    return true;
}

void VertexBuffer_ReleaseAllGPU()
{
    for (int32_t i = 0; i < g_VertexBuffers.capacity; ++i) {
        if (VertexBuffer* buffer = g_VertexBuffers.slots[i])
            TableReleaseGPU(buffer);
    }
}

bool VertexBuffer_Grow(VertexBuffer* buffer, uint32_t stride, uint64_t needed)
{
    // Growing by half keeps repeated appends cheap: capacity 100 with stride 20 gives 170, unless
    // needed is larger.
    uint64_t capacity = uint64_t(buffer->capacity) + buffer->capacity / 2 + stride;
    if (capacity < needed)
        capacity = needed;
    if (capacity > UINT32_MAX)
        return false;
    auto* data = static_cast<uint8_t*>(LX_REALLOC(buffer->data, capacity));
    if (!data)
        return false;
    buffer->data = data;
    buffer->capacity = uint32_t(capacity);
    return true;
}
