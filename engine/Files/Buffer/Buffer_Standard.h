// A block of bytes with a cursor. What a buffer does when a write reaches
// its end depends on its type: a grow buffer grows, a wrap buffer goes on at
// its start, the others stop. File streams keep a whole open file in a grow
// buffer.
#pragma once

#include <cstdint>

constexpr int32_t BUFFER_FIXED = 0;
constexpr int32_t BUFFER_GROW = 1;
constexpr int32_t BUFFER_WRAP = 2;

constexpr int32_t BUFFER_SEEK_START = 0;
constexpr int32_t BUFFER_SEEK_RELATIVE = 1;
constexpr int32_t BUFFER_SEEK_END = 2;

class IBuffer {
public:
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // The new cursor. From the start: max(offset, 0); relative: wraps in a
    // wrap buffer, else stops at 0; from the end: offset bytes back, within the buffer.
    virtual int32_t Seek(int32_t base, int32_t offset);
    // Writes bytes [offset, offset + size) of the written part through the
    // write sandbox; a negative size means to the written end.
    virtual bool Save(const char* fileName, int32_t offset, int32_t size);
    // Keeps the content up to the smaller size, zero-fills the rest; returns the used size.
    virtual int32_t Resize(int32_t newSize);

    // Raw bytes at the cursor, without alignment; the number written or read.
    int32_t WriteBytes(const void* bytes, int32_t elementSize, int32_t count);
    int32_t ReadBytes(void* destination, int32_t elementSize, int32_t count);
    // Uses the block in place; with owns, the buffer frees it.
    void InitFromMemory(uint8_t* block, int32_t blockSize, int32_t bufferType, int32_t bufferAlignment, bool owns);

    uint8_t* rawAllocation = nullptr;
    int32_t allocationSize = 0;
    uint8_t* data = nullptr;
    int32_t size = 0;
    int32_t alignment = 1;
    int32_t type = BUFFER_GROW;
    int32_t cursor = 0;
    // One past the furthest byte written; what a save writes.
    int32_t usedSize = 0;
    // Where the buffer's start lies in the alignment grid after a wrap.
    int32_t wrapPhase = 0;
    bool ownsMemory = true;

protected:
    // An empty grow buffer without a block.
    IBuffer() = default;
    // A zero-filled block of size bytes.
    IBuffer(int32_t bufferSize, int32_t bufferType, int32_t bufferAlignment);

private:
    void FreeBlock();
    // A new zero-filled block of at least newSize bytes (capacity when larger), keeping the content.
    void Reallocate(int32_t newSize, int64_t capacity);
    void AdvanceWrap();
};

class Buffer_Standard : public IBuffer {
public:
    Buffer_Standard() = default;
    Buffer_Standard(int32_t bufferSize, int32_t bufferType, int32_t bufferAlignment)
        : IBuffer(bufferSize, bufferType, bufferAlignment)
    {
    }
};

// 1 to 1024: the smallest power of two not below the request.
int32_t Buffer_RoundAlignment(int32_t alignment);
