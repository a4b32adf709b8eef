// The snapshot writer's leaves: values appended at the cursor as they are
// stored, little-endian, with no alignment between them.
#pragma once

#include <cstdint>
#include <cstring>

#include "Files/Buffer/Buffer_Standard.h"
#include "multiplayer/RollbackSerialiser.h"

// Room for size bytes at the cursor when plain copies may fill it; null when
// the buffer's own write must make it (growing, wrapping and stopping at the
// end are the buffer's). The cursor stays until RollbackWrite_Advance.
inline uint8_t* RollbackWrite_Room(IBuffer* buffer, int64_t size)
{
    const int32_t at = buffer->cursor;
    if (buffer->type == BUFFER_WRAP || at < 0 || size > int64_t(buffer->size) - at)
        return nullptr;
    return buffer->data + at;
}

// Moves the cursor past size bytes copied into the room at it.
inline void RollbackWrite_Advance(IBuffer* buffer, int32_t size)
{
    buffer->cursor += size;
    if (buffer->usedSize < buffer->cursor)
        buffer->usedSize = buffer->cursor;
}

// Room for size bytes at the cursor, moved past them, or null as above.
inline uint8_t* RollbackWrite_Reserve(IBuffer* buffer, int32_t size)
{
    uint8_t* at = RollbackWrite_Room(buffer, size);
    if (at)
        RollbackWrite_Advance(buffer, size);
    return at;
}

// A write that fits before the buffer's size is a plain copy, made here as
// the buffer's own write would make it.
inline void RollbackWrite_Bytes(IBuffer* buffer, const void* bytes, int32_t size)
{
    if (uint8_t* at = RollbackWrite_Reserve(buffer, size)) {
        memcpy(at, bytes, size_t(size));
        return;
    }
    buffer->WriteBytes(bytes, 1, size);
}

// Values back to back, stored straight into the buffer in one reservation.
// Gathered on the stack first, they would be read back whole before they had
// all been stored.
template <typename... T>
void RollbackWrite_Run(IBuffer* buffer, T... values)
{
    constexpr auto size = int32_t((sizeof(T) + ...));
    uint8_t spare[size];
    uint8_t* at = RollbackWrite_Reserve(buffer, size);
    uint8_t* to = at ? at : spare;
    ((memcpy(to, &values, sizeof(T)), to += sizeof(T)), ...);
    if (!at)
        buffer->WriteBytes(spare, 1, size);
}

template <typename T>
void RollbackWrite(IBuffer* buffer, T value)
{
    RollbackWrite_Bytes(buffer, &value, int32_t(sizeof(T)));
}

// A type-11 text: its bytes and a 0 byte. A null text is written as the
// buffers write a string value that has no text.
inline void RollbackWrite_Text(IBuffer* buffer, const char* text)
{
    if (!text) {
        buffer->WriteString(nullptr);
        return;
    }
    RollbackWrite_Bytes(buffer, text, int32_t(strlen(text)) + 1);
}

// Overwrites the s32 at an earlier position, leaving the cursor. Inside the
// buffer's size it is a copy; elsewhere the buffer's own poke decides.
inline void RollbackWrite_PatchS32(IBuffer* buffer, int32_t at, int32_t value)
{
    if (buffer->type != BUFFER_WRAP && at >= 0 && int64_t(at) + 4 <= buffer->size) {
        memcpy(buffer->data + at, &value, 4);
        if (buffer->usedSize < at + 4)
            buffer->usedSize = at + 4;
        return;
    }
    RValue item;
    RValue_SetReal(&item, value);
    buffer->Poke(at, BUFFER_S32, &item);
}

// A variable section: the count, patched once the pairs are written.
inline bool RollbackWrite_VariableSection(RollbackSerialiser* s, IBuffer* buffer, const VXObjectBase* root,
                                          const VXObjectBase* object)
{
    const int32_t at = buffer->cursor;
    RollbackWrite<int32_t>(buffer, 0);
    int32_t count = 0;
    const bool written = RollbackSerialiser_WriteVariables(s, buffer, root, object, &count);
    if (count > 0)
        RollbackWrite_PatchS32(buffer, at, count);
    return written;
}
