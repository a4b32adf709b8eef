// A byte ring between one producer thread and one consumer thread. One byte
// always stays free so that a full ring and an empty one differ.
#pragma once

#include <cstdint>

#include "Platform/Thread.h"

struct RingBuffer {
    Mutex* mutex;
    uint8_t* data;
    uint64_t size;
    int32_t readPosition;
    int32_t writePosition;
};

void RingBuffer_Create(RingBuffer* ring, uint64_t size);
void RingBuffer_Destroy(RingBuffer* ring);
uint64_t RingBuffer_Available(RingBuffer* ring);
uint64_t RingBuffer_Read(RingBuffer* ring, void* out, uint64_t count);
uint64_t RingBuffer_Write(RingBuffer* ring, const void* in, uint64_t count);
