// A binary buffer: a block of bytes with a cursor through which typed values
// are read and written. What a write does at the end depends on the buffer's
// type: a grow buffer grows, a wrap buffer goes on at its start (keeping
// values aligned relative to the bytes written before the wrap), the others
// stop. File streams keep a whole open file in a grow buffer.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

// Buffer types.
constexpr int32_t BUFFER_FIXED = 0;
constexpr int32_t BUFFER_GROW = 1;
constexpr int32_t BUFFER_WRAP = 2;
constexpr int32_t BUFFER_FAST = 3;
constexpr int32_t BUFFER_VBUFFER = 4;

constexpr int32_t BUFFER_SEEK_START = 0;
constexpr int32_t BUFFER_SEEK_RELATIVE = 1;
constexpr int32_t BUFFER_SEEK_END = 2;

// Data types of the typed reads and writes.
enum BufferDataType : int32_t {
    BUFFER_U8 = 1,
    BUFFER_S8 = 2,
    BUFFER_U16 = 3,
    BUFFER_S16 = 4,
    BUFFER_U32 = 5,
    BUFFER_S32 = 6,
    BUFFER_F16 = 7,
    BUFFER_F32 = 8,
    BUFFER_F64 = 9,
    BUFFER_BOOL = 10,
    BUFFER_STRING = 11,
    BUFFER_U64 = 12,
    BUFFER_TEXT = 13,
};

// Results of the sequential operations.
constexpr int32_t BUFFER_OK = 0;
constexpr int32_t BUFFER_BAD_TYPE = -1;
constexpr int32_t BUFFER_FULL = -2;
// Not a result: the value a read past the end of a non-wrap buffer gives.
constexpr int32_t BUFFER_OUTSIDE = -3;
constexpr int32_t BUFFER_BYTES_ONLY = -4;

// The largest size a buffer takes: size + alignment never overflows.
constexpr int32_t BUFFER_MAX_SIZE = INT32_MAX - 2048;

class IBuffer {
public:
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // Typed access at the cursor, aligned first (Buffer_Fast: bytes only).
    virtual int32_t Write(int32_t dataType, const RValue* value);
    // Bytes (type 1 only) at the cursor without alignment; only a grow buffer grows.
    virtual int32_t WriteArray(int32_t dataType, const uint8_t* bytes, int32_t count);
    // out is released first; -1 with the real -3 in out past the end of a non-wrap buffer.
    virtual int32_t Read(int32_t dataType, RValue* out);
    // The new cursor. From the start: max(offset, 0); relative: wraps in a
    // wrap buffer, else stops at 0; from the end: offset bytes back, within the buffer.
    virtual int32_t Seek(int32_t base, int32_t offset);
    // At an explicit offset: no cursor, no alignment, never growing. A value
    // that does not lie wholly inside a non-wrap buffer is left alone.
    virtual void Peek(int32_t offset, int32_t dataType, RValue* out);
    virtual void Poke(int32_t offset, int32_t dataType, const RValue* value);
    // Writes bytes [offset, offset + size) of the used part through the write
    // sandbox; a negative size means to the used end.
    virtual bool Save(const char* fileName, int32_t offset, int32_t size);
    // Reads a file of the save area or the program's files into the buffer;
    // true whenever the file was read.
    virtual bool Load(const char* fileName, int32_t sourceOffset, int32_t size, int32_t destinationOffset);
    virtual void Base64Encode(RValue* out, int32_t offset, int32_t size);
    virtual bool Base64Decode(const char* text, int32_t offset, int32_t size);
    virtual void MD5(RValue* out, int32_t offset, int32_t size);
    virtual void SHA1(RValue* out, int32_t offset, int32_t size);
    virtual void CRC32(RValue* out, int32_t offset, int32_t size);
    // Keeps the content up to the smaller size, zero-fills the rest; returns
    // the used size. A negative size, and 0 for a wrap buffer, change nothing.
    virtual int32_t Resize(int32_t newSize);
    virtual void CopyTo(int32_t sourceOffset, int32_t size, IBuffer* destination, int32_t destinationOffset);
    virtual void Fill(int32_t offset, int32_t size, int32_t dataType, const RValue* value, int32_t stride,
                      bool zeroGaps);
    // Appends the surface's pixels (RGBA rows) at the cursor; uploads them back from an offset.
    virtual void GetSurface(int32_t surface);
    virtual void SetSurface(int32_t surface, int32_t offset);
    // New blocks (memory manager) and their lengths; null on failure.
    virtual uint8_t* Compress(int32_t offset, int32_t size, int32_t* outSize);
    virtual uint8_t* Decompress(int32_t* outSize);
    // Decompress with its own bound on the output in place of g_BufferInflateLimit.
    uint8_t* DecompressUpTo(int32_t* outSize, int64_t limit);
    // The stream's first maxSize bytes at most (all of a shorter one); more tells
    // whether it goes on past them, which costs nothing to inflate. Null on a
    // damaged stream, reported as Decompress reports it.
    uint8_t* DecompressPrefix(int32_t* outSize, int64_t maxSize, bool* more);

    // Raw bytes at the cursor, without alignment; the number written or read.
    int32_t WriteBytes(const void* bytes, int32_t elementSize, int32_t count);
    int32_t ReadBytes(void* destination, int32_t elementSize, int32_t count);
    // A type-11 string (a null text is written as the byte 0x04).
    int32_t WriteString(const char* text);
    // A new copy (MemoryManager_Free) of the type-11 string at the cursor, or null.
    char* ReadString();
    // Uses the block in place; with owns, the buffer frees it.
    void InitFromMemory(uint8_t* block, int32_t blockSize, int32_t bufferType, int32_t bufferAlignment, bool owns);
    // No block: an empty grow buffer of alignment 1.
    void InitEmpty();

    // The copy engine of copies, loads, base64 decoding and vertex copies:
    // size bytes of source from sourceOffset (negative: all) to
    // destinationOffset. Returns the destination offset after the copy, or -1.
    static int32_t CopyMemoryToBuffer(IBuffer* buffer, const uint8_t* source, int32_t sourceLength,
                                      int32_t sourceOffset, int32_t size, int32_t destinationOffset, bool mayGrow,
                                      bool destinationWraps, bool sourceWraps);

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
    RValue scratch = {{0}, 0, VALUE_UNDEFINED};
    bool ownsMemory = true;
    // Its holders (pending asynchronous loads and downloads into it, buffer
    // sounds playing from it); buffer_delete refuses it while they last.
    int32_t refCount = 0;
    // The engine let go of it while it was held: the last holder frees it.
    bool freeWhenReleased = false;

protected:
    // An empty grow buffer without a block.
    IBuffer() = default;
    // A zero-filled block of size bytes.
    IBuffer(int32_t bufferSize, int32_t bufferType, int32_t bufferAlignment);

    // Moves the cursor up so that cursor + phase is a multiple of the alignment.
    void AlignCursor();
    // A cursor at or past the end of a wrap buffer comes back inside, the phase advancing.
    void AdvanceWrap();
    // The range [offset, offset + size) of the used part, as saves take it.
    void UsedRange(int32_t* offset, int32_t* length) const;

private:
    void FreeBlock();
    // A new zero-filled block of at least newSize bytes (capacity when larger), keeping the content.
    void Reallocate(int32_t newSize, int64_t capacity);
};

class Buffer_Standard : public IBuffer {
public:
    Buffer_Standard() = default;
    Buffer_Standard(int32_t bufferSize, int32_t bufferType, int32_t bufferAlignment)
        : IBuffer(bufferSize, bufferType, bufferAlignment)
    { }
};

// A byte stream: type 1 only, no alignment, never growing; bytes read as reals.
class Buffer_Fast : public IBuffer {
public:
    Buffer_Fast(int32_t bufferSize, int32_t bufferAlignment) : IBuffer(bufferSize, BUFFER_FAST, bufferAlignment) { }

    int32_t Write(int32_t dataType, const RValue* value) override;
    int32_t Read(int32_t dataType, RValue* out) override;
    void Peek(int32_t offset, int32_t dataType, RValue* out) override;
    void Poke(int32_t offset, int32_t dataType, const RValue* value) override;
};

// 1 to 1024: the smallest power of two not below the request.
int32_t Buffer_RoundAlignment(int32_t alignment);
// Bytes of a data type: 0 for strings, text and unknown types.
int32_t Buffer_TypeSize(int32_t dataType);
// The same copy between two plain blocks (no growth, no used size).
int32_t Buffer_CopyMemoryRing(uint8_t* destination, int32_t destinationLength, const uint8_t* source,
                              int32_t sourceLength, int32_t sourceOffset, int32_t size, int32_t destinationOffset,
                              bool destinationWraps, bool sourceWraps);

// IEEE 754 binary16: from a real narrowed to float (ties away from zero,
// subnormals truncated), and the exact widening back.
uint16_t Half_FromReal(double value);
float Half_ToFloat(uint16_t half);

// The most bytes Decompress gives; a larger stream fails whole.
extern int64_t g_BufferInflateLimit;
