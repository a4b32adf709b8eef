// Counted arrays without spare capacity: the data block is exactly length
// records long. cARRAY_STRUCTURE holds plain records; cARRAY_MEMORY holds
// pointers to blocks that either the memory manager owns (freed with the
// array) or that lie in the game data (left alone).
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Platform/MemoryManager.h"

namespace counted_array_detail {

// New records start zeroed. False when a larger block cannot be had; a shrink
// that cannot move keeps the larger block.
template <typename T>
bool Resize(int32_t& length, T*& data, int32_t newLength)
{
    if (newLength < 0)
        return false;
    if (newLength == 0) {
        MemoryManager_Free(data);
        data = nullptr;
        length = 0;
        return true;
    }
    T* resized = static_cast<T*>(LX_REALLOC(data, uint64_t(newLength) * sizeof(T)));
    if (!resized) {
        if (newLength > length)
            return false;
        length = newLength;
        return true;
    }
    data = resized;
    if (newLength > length)
        memset(static_cast<void*>(data + length), 0, uint64_t(newLength - length) * sizeof(T));
    length = newLength;
    return true;
}

}  // namespace counted_array_detail

template <typename T>
struct cARRAY_STRUCTURE {
    static_assert(std::is_trivially_copyable_v<T>, "records are moved bytewise");

    cARRAY_STRUCTURE() = default;
    ~cARRAY_STRUCTURE() { MemoryManager_Free(data); }
    cARRAY_STRUCTURE(const cARRAY_STRUCTURE&) = delete;
    cARRAY_STRUCTURE& operator=(const cARRAY_STRUCTURE&) = delete;

    // Length 0 frees the data; a negative length is refused.
    bool SetLength(int32_t newLength) { return counted_array_detail::Resize(length, data, newLength); }

    int32_t length = 0;
    T* data = nullptr;
};

template <typename T>
struct cARRAY_MEMORY {
    static_assert(std::is_pointer_v<T>, "cARRAY_MEMORY holds pointers to blocks");

    cARRAY_MEMORY() = default;
    ~cARRAY_MEMORY() { SetLength(0); }
    cARRAY_MEMORY(const cARRAY_MEMORY&) = delete;
    cARRAY_MEMORY& operator=(const cARRAY_MEMORY&) = delete;

    // Blocks past the new length are freed when the memory manager owns them.
    bool SetLength(int32_t newLength)
    {
        if (newLength < 0)
            return false;
        for (int32_t i = newLength; i < length; ++i) {
            void* block = const_cast<void*>(static_cast<const void*>(data[i]));
            if (OwnedByMemoryManager(block))
                MemoryManager_Free(block);
            data[i] = nullptr;
        }
        return counted_array_detail::Resize(length, data, newLength);
    }

    int32_t length = 0;
    T* data = nullptr;

private:
    // A run-time block is a bucket cell or a heap block; a block in the game data is neither.
    static bool OwnedByMemoryManager(const void* block)
    {
        return block && (MemoryManager_FindBucket(block) || MemoryManager_IsOwnBlock(block));
    }
};
