// Typed items one after another, as the saved game state is written and
// read: a writer that puts numbers and strings at the cursor, and a reader
// whose first item that does not lie in the buffer spoils every later one.
#pragma once

#include <cstdint>
#include <cstring>

#include "Files/Buffer/Buffer_Standard.h"
#include "Platform/MemoryManager.h"

inline void BufferItems_Put(IBuffer* buffer, int32_t type, double value)
{
    RValue item;
    RValue_SetReal(&item, value);
    buffer->Write(type, &item);
}

inline void BufferItems_PutS32(IBuffer* buffer, int32_t value)
{
    BufferItems_Put(buffer, BUFFER_S32, value);
}

// A null text is written empty.
inline void BufferItems_PutString(IBuffer* buffer, const char* text)
{
    buffer->WriteString(text ? text : "");
}

// The bytes between the cursor and the end.
inline int64_t BufferItems_Left(const IBuffer* buffer)
{
    return buffer->cursor < buffer->size ? int64_t(buffer->size) - buffer->cursor : 0;
}

// Reads typed items at the buffer's alignment. A fixed or grow buffer is
// read straight from its bytes; the others (a wrap buffer goes on at its
// start, a byte stream refuses wider types) through their typed reads.
struct BufferItemReader {
    IBuffer* buffer;
    bool whole = true;
    bool plain;

    explicit BufferItemReader(IBuffer* b, bool wholeSoFar = true)
        : buffer(b), whole(wholeSoFar), plain(b->type == BUFFER_FIXED || b->type == BUFFER_GROW)
    { }

    // One item through the buffer's typed read, as a real.
    double Item(int32_t type);
    // The cursor moved up to the alignment, as a typed read moves it.
    int64_t Aligned() const
    {
        const int64_t a = buffer->alignment;
        if (a == 1)
            return buffer->cursor;
        return ((int64_t(buffer->cursor) + buffer->wrapPhase + a - 1) & ~(a - 1)) - buffer->wrapPhase;
    }
    template <typename T>
    T Raw(int32_t type)
    {
        if (!plain)
            return T(Item(type));
        const int64_t at = Aligned();
        if (!whole || at + int64_t(sizeof(T)) > buffer->size)
            return T(Spoil(at));
        T value;
        memcpy(&value, buffer->data + at, sizeof(T));
        buffer->cursor = int32_t(at + int64_t(sizeof(T)));
        return value;
    }
    // Spoils the reader at a read that does not lie in the buffer; 0.
    int32_t Spoil(int64_t at);
    int32_t S32() { return Raw<int32_t>(BUFFER_S32); }
    uint32_t U32() { return Raw<uint32_t>(BUFFER_U32); }
    int16_t S16() { return Raw<int16_t>(BUFFER_S16); }
    float F32() { return Raw<float>(BUFFER_F32); }
    double F64() { return Raw<double>(BUFFER_F64); }
    uint64_t U64();
    bool Flag() { return S32() != 0; }
    // A count that the bytes left can hold at itemSize bytes an item; a
    // negative or larger count spoils the reader.
    int32_t Count(int64_t itemSize)
    {
        const int32_t count = S32();
        if (whole && (count < 0 || count > BufferItems_Left(buffer) / itemSize))
            whole = false;
        return whole ? count : 0;
    }
    // A type-11 string as a new string value in out, which holds nothing
    // yet; false once spoilt.
    bool StringValue(RValue* out);
    // A new copy (MemoryManager_Free), or null once the reader is spoilt.
    char* String();
    void SkipString();

private:
    // A plain buffer's type-11 string: the bytes up to a zero or the end of
    // the buffer. Its start and length, or null once the reader is spoilt.
    const char* Text(int32_t* length);
};
