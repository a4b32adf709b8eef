// The snapshot reader's leaves: values at the cursor as they are stored,
// each of which must lie wholly in the buffer. The first that does not fails
// the read, and every later one then fails too.
#pragma once

#include <cstdint>
#include <cstring>

#include "Files/Buffer/Buffer_Standard.h"
#include "multiplayer/RollbackDeserialiser.h"

inline int64_t RollbackRead_Left(const IBuffer* buffer)
{
    return buffer->cursor >= 0 && buffer->cursor < buffer->size ? int64_t(buffer->size) - buffer->cursor : 0;
}

inline bool RollbackRead_Fail(RollbackDeserialiser* d)
{
    d->failed = true;
    return false;
}

[[gnu::always_inline]] inline bool RollbackRead_Bytes(RollbackDeserialiser* d, IBuffer* buffer, void* out, int64_t size)
{
    if (d->failed || RollbackRead_Left(buffer) < size)
        return RollbackRead_Fail(d);
    memcpy(out, buffer->data + buffer->cursor, size_t(size));
    buffer->cursor += int32_t(size);
    return true;
}

// 0 once the read has failed. Read for every field, so never a call.
template <typename T>
[[gnu::always_inline]] inline T RollbackRead(RollbackDeserialiser* d, IBuffer* buffer)
{
    T value{};
    if (!RollbackRead_Bytes(d, buffer, &value, int64_t(sizeof(T))))
        return T{};
    return value;
}

// A count of items that take at least itemSize bytes each: one that the
// bytes left cannot hold, or a negative one, fails the read (0).
inline int32_t RollbackRead_Count(RollbackDeserialiser* d, IBuffer* buffer, int64_t itemSize)
{
    const auto count = RollbackRead<int32_t>(d, buffer);
    if (count < 0 || count > RollbackRead_Left(buffer) / itemSize) {
        RollbackRead_Fail(d);
        return 0;
    }
    return count;
}

// A type-11 text as a new copy (memory manager), or null when its 0 byte
// does not lie in the buffer.
char* RollbackRead_Text(RollbackDeserialiser* d, IBuffer* buffer);
