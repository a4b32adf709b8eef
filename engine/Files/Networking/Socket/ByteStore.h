// Bytes kept between reads: a packet or frame that has not fully arrived.
#pragma once

#include <cstdint>

// The capacity a buffer of the given capacity grows to when it must hold
// needed bytes: half as much again at least, so that a long packet or
// message that arrives a little at a time is copied a bounded number of
// times in all, not once per read.
int32_t ByteStore_Grown(int32_t capacity, int32_t needed);

struct ByteStore {
    uint8_t* data = nullptr;
    int32_t used = 0;
    int32_t capacity = 0;

    // Holds a copy of the bytes, which may lie inside the store itself.
    void Assign(const uint8_t* bytes, int32_t length);
    // Appends the bytes; false (and nothing kept) when the total would not fit 32 bits.
    bool Append(const uint8_t* bytes, int32_t length);
    // Grows (ByteStore_Grown) to hold at least length bytes; never shrinks.
    void Reserve(int32_t length);
    void Clear() { used = 0; }
    // Gives back the capacity beyond the bytes held (all of it when empty).
    void Fit();
    void Free();
};
