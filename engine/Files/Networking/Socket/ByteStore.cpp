/*
 * Keeps a growable byte buffer whose Assign and Append both get their room from Reserve. The used
 * count says what is held; Clear resets it alone and keeps the block for reuse, while Fit and Free
 * give memory back.
 */
#include "Files/Networking/Socket/ByteStore.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "Platform/MemoryManager.h"

int32_t ByteStore_Grown(int32_t capacity, int32_t needed)
{
    // Capacity 100 with 110 needed grows to 150, with 400 needed to 400. The sum is 64-bit because
    // half as much again can pass INT32_MAX.
    const int64_t grown = std::max<int64_t>(needed, int64_t(capacity) + capacity / 2);
    return int32_t(std::min<int64_t>(grown, INT32_MAX));
}

void ByteStore::Reserve(int32_t length)
{
    if (capacity >= length)
        return;
    capacity = ByteStore_Grown(capacity, length);
    data = static_cast<uint8_t*>(LX_REALLOC(data, uint64_t(capacity)));
}

void ByteStore::Assign(const uint8_t* bytes, int32_t length)
{
    // The bytes may sit in the block that growing would move.
    const bool inside = data && bytes >= data && bytes < data + capacity;
    // Taken before Reserve, which may move the block and leave bytes pointing at freed memory.
    const ptrdiff_t offset = inside ? bytes - data : 0;
    Reserve(length);
    if (inside)
        bytes = data + offset;
    // Kept where they are, as when a packet still waits for its rest.
    if (length > 0 && bytes != data)
        std::memmove(data, bytes, size_t(length));
    used = length;
}

bool ByteStore::Append(const uint8_t* bytes, int32_t length)
{
    if (int64_t(used) + length > INT32_MAX) {
        used = 0;
        return false;
    }
    // Unlike in Assign, the bytes must lie outside the store, since this may move it.
    Reserve(used + length);
    if (length > 0)
        std::memcpy(data + used, bytes, size_t(length));
    used += length;
    return true;
}

void ByteStore::Fit()
{
    if (used == 0) {
        Free();
        return;
    }
    if (capacity == used)
        return;
    data = static_cast<uint8_t*>(LX_REALLOC(data, uint64_t(used)));
    capacity = used;
}

void ByteStore::Free()
{
    MemoryManager_Free(data);
    *this = ByteStore{};
}
