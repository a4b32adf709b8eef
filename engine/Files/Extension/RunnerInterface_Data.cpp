/*
 * Gives extension libraries the content of engine buffers and base64 encoding. The calls that take
 * a buffer id find and use the buffer under the global lock; those that take a buffer pointer read
 * its fields without it.
 */
#include <cstring>

#include "Files/Base/Checksum.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Extension/RunnerInterface_Adapters.h"
#include "Platform/GlobalLock.h"
#include "Platform/Thread.h"

bool RunnerInterface_BufferGetContent(int32_t buffer, void** data, int32_t* size)
{
    MutexGuard guard(GlobalLock_Mutex());
    const IBuffer* found = Buffer_Get(buffer);
    if (!found)
        return false;
    // An empty buffer counts as success with null data, so callers must look at the size as well
    // as the result.
    if (found->usedSize <= 0) {
        *data = nullptr;
        *size = 0;
        return true;
    }
    // The caller owns this copy and releases it with Mem_Free, the table's Free entry.
    void* copy = Code_Alloc(uint64_t(found->usedSize));
    memcpy(copy, found->data, size_t(found->usedSize));
    *data = copy;
    *size = found->usedSize;
    return true;
}

int32_t RunnerInterface_BufferWriteContent(int32_t buffer, int32_t destinationOffset, const void* source, int32_t size,
                                           bool grow, bool wrap)
{
    MutexGuard guard(GlobalLock_Mutex());
    IBuffer* found = Buffer_Get(buffer);
    if (!found)
        return -1;
    return IBuffer::CopyMemoryToBuffer(found, static_cast<const uint8_t*>(source), size, 0, size, destinationOffset,
                                       grow, wrap, false);
}

int32_t RunnerInterface_BufferGetCursor(IBuffer* buffer)
{
    return buffer ? buffer->cursor : 0;
}

void* RunnerInterface_BufferGetData(IBuffer* buffer)
{
    return buffer ? buffer->data : nullptr;
}

bool RunnerInterface_Base64Encode(const void* data, int length, char* out, int outSize)
{
    if (length < 0)
        return false;
    // Four characters for each group of three bytes begun, plus four spare: 10 bytes need 4 * 4 +
    // 4 = 20. The 64-bit sum cannot overflow for a large length.
    const int64_t needed = 4 * ((int64_t(length) + 2) / 3) + 4;
    if (outSize < 4 || outSize < needed)
        return false;
    base64_encode(static_cast<const char*>(data), length, out, size_t(outSize));
    return true;
}
