// The snapshot writer's leaves: values appended at the cursor as they are
// stored, little-endian, with no alignment between them.
#pragma once

#include <cstdint>
#include <cstring>

#include "Files/Buffer/Buffer_Standard.h"
#include "multiplayer/RollbackSerialiser.h"

inline void RollbackWrite_Bytes(IBuffer* buffer, const void* bytes, int32_t size)
{
    buffer->WriteBytes(bytes, 1, size);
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

// Overwrites the s32 at an earlier position, leaving the cursor.
inline void RollbackWrite_PatchS32(IBuffer* buffer, int32_t at, int32_t value)
{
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
