/*
 * Hands out handles for buffers and resolves them again through one global table of pointers. The
 * creation functions end in Buffer_Adopt, which reserves a slot and then stores the finished
 * pointer in it; lookups go through Buffer_Get, which hides reserved slots. Buffer_Free empties
 * the slot first and deletes the buffer second, and Buffer_Release leads there when a postponed
 * free falls due. The allocation mutex covers the choosing and emptying of slots, growth included.
 * Pointers and generations are parallel arrays under the same index, so they have to grow
 * together.
 */
#include "Files/Buffer/Buffer_Manager.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "Files/Buffer/Buffer_Async.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Platform/ErrorPrint.h"
#include "Platform/GlobalLock.h"
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"

namespace {

// A slot taken by Buffer_AllocSlot whose buffer is still being made.
IBuffer* const kReserved = reinterpret_cast<IBuffer*>(uintptr_t(1));
constexpr int32_t kFirstCapacity = 32;

struct Buffer_Manager {
    IBuffer** slots = nullptr;
    uint32_t* generations = nullptr;
    int32_t capacity = 0;
    // Slots below it have been handed out at least once.
    int32_t used = 0;
    // Emptied slots below used, as a min-heap: the first empty slot is its top.
    std::vector<int32_t> freeSlots;
};

Buffer_Manager g_Buffers;
Mutex g_BufferAllocMutex;

// The local static makes the mutex on the first call and only then, so a caller gets a finished
// mutex even if Buffer_CreateMutexes has not run yet.
Mutex* AllocMutex()
{
    static Mutex* const mutex = Mutex_Create(&g_BufferAllocMutex, "Buffer_Alloc");
    return mutex;
}

// Runs with the allocation mutex held, as Buffer_AllocSlot does. Each entry keeps its index, so
// handles survive the move to the larger arrays.
bool Grow()
{
    const int64_t capacity = g_Buffers.capacity == 0 ? kFirstCapacity : int64_t(g_Buffers.capacity) * 2;
    // Capacities are powers of two from 32 up: 2^29 is the last one accepted, since 2^30 lies just
    // above INT32_MAX / 2.
    if (capacity > INT32_MAX / 2)
        return false;
    auto* slots = static_cast<IBuffer**>(LX_ALLOC(uint64_t(capacity) * sizeof(IBuffer*), true));
    auto* generations = static_cast<uint32_t*>(LX_ALLOC(uint64_t(capacity) * sizeof(uint32_t), true));
    if (g_Buffers.capacity > 0) {
        memcpy(slots, g_Buffers.slots, size_t(g_Buffers.capacity) * sizeof(IBuffer*));
        memcpy(generations, g_Buffers.generations, size_t(g_Buffers.capacity) * sizeof(uint32_t));
    }
    MemoryManager_Free(g_Buffers.slots);
    MemoryManager_Free(g_Buffers.generations);
    g_Buffers.slots = slots;
    g_Buffers.generations = generations;
    g_Buffers.capacity = int32_t(capacity);
    return true;
}

bool InTable(int32_t handle)
{
    return handle >= 0 && handle < g_Buffers.capacity;
}

void ReleaseSlot(int32_t handle)
{
    MutexGuard guard(AllocMutex());
    g_Buffers.slots[handle] = nullptr;
    ++g_Buffers.generations[handle];
    g_Buffers.freeSlots.push_back(handle);
    // push_heap expects the new element at the back, so the handle is appended first.
    std::push_heap(g_Buffers.freeSlots.begin(), g_Buffers.freeSlots.end(), std::greater<>());
}

}  // namespace

void Buffer_CreateMutexes()
{
    GlobalLock_Mutex();
    AllocMutex();
}

int32_t Buffer_AllocSlot()
{
    MutexGuard guard(AllocMutex());
    std::vector<int32_t>& free = g_Buffers.freeSlots;
    if (!free.empty()) {
        // pop_heap moves the smallest index to the back, where it can be taken off: with 5, 2 and
        // 7 free, slot 2 goes out first and 5 next.
        std::pop_heap(free.begin(), free.end(), std::greater<>());
        const int32_t slot = free.back();
        free.pop_back();
        g_Buffers.slots[slot] = kReserved;
        return slot;
    }
    if (g_Buffers.used == g_Buffers.capacity && !Grow())
        return -1;
    const int32_t slot = g_Buffers.used++;
    g_Buffers.slots[slot] = kReserved;
    return slot;
}

int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment)
{
    // A smaller buffer than asked for would look like a success.
    if (size > BUFFER_MAX_SIZE) {
        // Only the upper end is refused here. A negative size goes on to the IBuffer constructor,
        // which makes it 0.
        Error_Print("buffer_create: Illegal size %d, the largest is %d", size, BUFFER_MAX_SIZE);
        return -1;
    }
    switch (type) {
    case BUFFER_FIXED:
    case BUFFER_GROW:
    case BUFFER_WRAP:
    case BUFFER_VBUFFER:
        return Buffer_Adopt(new Buffer_Standard(size, type, alignment));
    case BUFFER_FAST:
        return Buffer_Adopt(new Buffer_Fast(size, alignment));
    default:
        Error_Print("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
                    "buffer_vbuffer");
        return -1;
    }
}

int32_t Buffer_CreateFromMemory(uint8_t* bytes, int32_t size, bool owns, int32_t type, int32_t alignment)
{
    IBuffer* buffer;
    if (type == BUFFER_FAST) {
        buffer = new Buffer_Fast(size, alignment);
        buffer->WriteArray(BUFFER_U8, bytes, size);
    } else {
        auto* standard = new Buffer_Standard();
        standard->InitFromMemory(bytes, size, type, alignment, owns);
        buffer = standard;
    }
    // InitFromMemory leaves the used size at 0, and Save would then find nothing to write; the
    // bytes handed in count as already written.
    buffer->usedSize = buffer->size;
    return Buffer_Adopt(buffer);
}

int32_t Buffer_CreateWithinBlock(uint8_t* block, int32_t offset, int32_t size)
{
    auto* buffer = new Buffer_Standard();
    buffer->InitFromMemory(block, size, BUFFER_FIXED, 1, true);
    // Only data moves to the offset. rawAllocation stays at the start of the block, the address
    // that must go back to the memory manager.
    buffer->data = block + offset;
    buffer->usedSize = buffer->size;
    return Buffer_Adopt(buffer);
}

// Takes over the buffer whatever the outcome: after -1 it is already deleted, and the caller must
// not touch it.
int32_t Buffer_Adopt(IBuffer* buffer)
{
    const int32_t handle = Buffer_AllocSlot();
    if (handle < 0) {
        delete buffer;
        return -1;
    }
    g_Buffers.slots[handle] = buffer;
    return handle;
}

IBuffer* Buffer_Get(int32_t handle)
{
    // The reserved mark is no real address, so it must not reach a caller that would dereference
    // it.
    if (!InTable(handle) || g_Buffers.slots[handle] == kReserved)
        return nullptr;
    return g_Buffers.slots[handle];
}

void Buffer_Free(int32_t handle)
{
    IBuffer* buffer = Buffer_Get(handle);
    if (!buffer)
        return;
    // The slot is emptied before the delete, so the handle no longer leads to the buffer while its
    // destructor runs.
    ReleaseSlot(handle);
    delete buffer;
}

void Buffer_FreeWhenReleased(int32_t handle)
{
    IBuffer* buffer = Buffer_Get(handle);
    if (!buffer)
        return;
    if (buffer->refCount > 0) {
        buffer->freeWhenReleased = true;
        return;
    }
    Buffer_Free(handle);
}

bool Buffer_Release(int32_t handle)
{
    IBuffer* buffer = Buffer_Get(handle);
    if (!buffer)
        return true;
    // The result is worked out before the free, after which the buffer can no longer be read.
    // Going from 1 to 0 gives true, from 0 to -1 false.
    const bool counted = --buffer->refCount >= 0;
    if (buffer->refCount <= 0 && buffer->freeWhenReleased)
        Buffer_Free(handle);
    return counted;
}

bool Buffer_ReleaseKeeping(int32_t handle)
{
    IBuffer* buffer = Buffer_Get(handle);
    return !buffer || --buffer->refCount >= 0;
}

void Buffer_FreeAll()
{
    BufferAsync_Reset();
    // Buffer_Free ignores reference counts, so buffers that are still held go too; empty and
    // reserved slots drop out in its lookup.
    for (int32_t i = 0; i < g_Buffers.capacity; ++i)
        Buffer_Free(i);
}

int32_t Buffer_WriteArrayByHandle(int32_t handle, const uint8_t* bytes, int32_t count)
{
    IBuffer* buffer = Buffer_Get(handle);
    if (!buffer) {
        Error_Print("Illegal Buffer Index %d", handle);
        return -1;
    }
    return buffer->WriteArray(BUFFER_U8, bytes, count);
}

int32_t Buffer_WriteByHandle(int32_t handle, int32_t dataType, const RValue* value)
{
    IBuffer* buffer = Buffer_Get(handle);
    if (!buffer) {
        Error_Print("Illegal Buffer Index %d", handle);
        return -1;
    }
    return buffer->Write(dataType, value);
}

int32_t Buffer_Count(int32_t* lastHandle, int32_t* capacity)
{
    int32_t count = 0;
    *lastHandle = -1;
    // Handles are visited in rising order, so the last live one seen is the highest.
    for (int32_t i = 0; i < g_Buffers.capacity; ++i) {
        if (Buffer_Get(i)) {
            ++count;
            *lastHandle = i;
        }
    }
    *capacity = g_Buffers.capacity;
    return count;
}

uint32_t Buffer_Generation(int32_t handle)
{
    return InTable(handle) ? g_Buffers.generations[handle] : 0;
}

IBuffer* Buffer_GetIfGeneration(int32_t handle, uint32_t generation)
{
    IBuffer* buffer = Buffer_Get(handle);
    // A found buffer proves the handle is in the table, which makes the index valid. If handle 3
    // was noted at generation 0 and then freed, the slot is at 1, and a new buffer there is not
    // mistaken for the old one.
    return buffer && g_Buffers.generations[handle] == generation ? buffer : nullptr;
}
