// Typed items one after another, as the saved game state is written and
// read: a writer that puts numbers and strings at the cursor, and a reader
// whose first item that does not lie in the buffer spoils every later one.
#pragma once

#include <cstdint>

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

struct BufferItemReader {
    IBuffer* buffer;
    bool whole = true;

    double Item(int32_t type)
    {
        RValue item;
        RValue_SetUndefined(&item);
        if (!whole || buffer->Read(type, &item) != BUFFER_OK) {
            RValue_Free(&item);
            whole = false;
            return 0;
        }
        if (RValue_Kind(&item) == VALUE_REAL)
            return item.real;
        const double value = item.kind == VALUE_INT64 ? double(item.v64) : double(item.v32);
        RValue_Free(&item);
        return value;
    }
    int32_t S32() { return int32_t(Item(BUFFER_S32)); }
    uint32_t U32() { return uint32_t(Item(BUFFER_U32)); }
    int16_t S16() { return int16_t(Item(BUFFER_S16)); }
    float F32() { return float(Item(BUFFER_F32)); }
    double F64() { return Item(BUFFER_F64); }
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
    // A new copy (MemoryManager_Free), or null once the reader is spoilt.
    char* String()
    {
        if (!whole)
            return nullptr;
        char* text = buffer->ReadString();
        whole = text != nullptr;
        return text;
    }
    void SkipString() { MemoryManager_Free(String()); }
};
