// Pointer arrays with an ownership policy: cArray only forgets an element,
// cOwningArrayDelete deletes it, cOwningArrayFree returns it to the memory
// manager. Elements are read and written by indexing data directly.
#pragma once

#include <cstdint>
#include <type_traits>

#include "Platform/MemoryManager.h"

template <typename T>
class cArray {
    static_assert(std::is_pointer_v<T>, "cArray holds pointers");

public:
    cArray() = default;

    // Releases the pointer block; the elements are left to their owner, which
    // disposes of them with SetLength(0) when it means to.
    virtual ~cArray()
    {
        MemoryManager_Free(data);
        data = nullptr;
        length = 0;
        capacity = 0;
    }

    cArray(const cArray&) = delete;
    cArray& operator=(const cArray&) = delete;

    // Disposes of element i and stores null; false when there is no such element.
    virtual bool ClearElement(uint64_t index)
    {
        if (index >= length || !data)
            return false;
        data[index] = nullptr;
        return true;
    }

    // Elements past the new length are cleared; new elements are null. A
    // growth within the reserved block keeps the block.
    // False when a larger block cannot be had; the array then keeps its old length.
    bool SetLength(uint64_t newLength)
    {
        if (newLength == length)
            return true;
        if (newLength > UINT64_MAX / sizeof(T))
            return false;
        for (uint64_t i = newLength; i < length; ++i)
            ClearElement(i);
        if (newLength == 0) {
            MemoryManager_Free(data);
            data = nullptr;
            length = 0;
            capacity = 0;
            return true;
        }
        if (newLength > length && newLength <= capacity) {
            for (uint64_t i = length; i < newLength; ++i)
                data[i] = nullptr;
            length = newLength;
            return true;
        }
        T* resized = static_cast<T*>(LX_REALLOC(data, newLength * sizeof(T)));
        if (!resized) {
            // A shrink can keep the larger block.
            if (newLength > length)
                return false;
            length = newLength;
            return true;
        }
        data = resized;
        capacity = newLength;
        for (uint64_t i = length; i < newLength; ++i)
            data[i] = nullptr;
        length = newLength;
        return true;
    }

    // A block for count elements, the length unchanged, so that growing up
    // to it moves nothing; false when it cannot be had.
    bool Reserve(uint64_t count)
    {
        if (count <= capacity)
            return true;
        if (count > UINT64_MAX / sizeof(T))
            return false;
        T* resized = static_cast<T*>(LX_REALLOC(data, count * sizeof(T)));
        if (!resized)
            return false;
        data = resized;
        capacity = count;
        return true;
    }

    uint64_t length = 0;
    T* data = nullptr;
    // Elements the block holds, length and more.
    uint64_t capacity = 0;
};

template <typename T>
class cOwningArrayDelete : public cArray<T> {
public:
    bool ClearElement(uint64_t index) override
    {
        if (index >= this->length || !this->data)
            return false;
        delete this->data[index];
        this->data[index] = nullptr;
        return true;
    }
};

template <typename T>
class cOwningArrayFree : public cArray<T> {
public:
    bool ClearElement(uint64_t index) override
    {
        if (index >= this->length || !this->data)
            return false;
        MemoryManager_Free(const_cast<void*>(static_cast<const void*>(this->data[index])));
        this->data[index] = nullptr;
        return true;
    }
};
