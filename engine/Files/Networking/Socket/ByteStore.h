// Bytes kept between reads: a packet or frame that has not fully arrived.
#pragma once

#include <cstdint>

struct ByteStore {
    uint8_t* data = nullptr;
    int32_t used = 0;
    int32_t capacity = 0;

    // Holds a copy of the bytes, which may lie inside the store itself; grows
    // to exactly the length when it is smaller.
    void Assign(const uint8_t* bytes, int32_t length);
    // Appends the bytes; false (and nothing kept) when the total would not fit 32 bits.
    bool Append(const uint8_t* bytes, int32_t length);
    // Grows to hold at least length bytes; never shrinks.
    void Reserve(int32_t length);
    void Clear() { used = 0; }
    void Free();
};
