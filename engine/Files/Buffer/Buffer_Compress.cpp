// zlib streams of a buffer's used bytes.
#include <algorithm>

#include <zlib.h>

#include "Files/Buffer/Buffer_Standard.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

int64_t g_BufferInflateLimit = int64_t(256) << 20;

namespace {

uint8_t* InflateFailed(z_stream* stream, uint8_t* block, int code)
{
    g_pOutputConsole->Output("inflate failed with error:%d %s\n", code, stream->msg ? stream->msg : "");
    inflateEnd(stream);
    MemoryManager_Free(block);
    return nullptr;
}

}  // namespace

uint8_t* IBuffer::Compress(int32_t offset, int32_t length, int32_t* outSize)
{
    *outSize = 0;
    UsedRange(&offset, &length);
    if (length <= 0)
        return nullptr;
    // zlib's own bound covers the small inputs that size + 1% + 12 does not.
    uLongf capacity = std::max<uLongf>(uLongf(length) + uLongf(length) / 100 + 12, compressBound(uLong(length)));
    auto* block = static_cast<uint8_t*>(LX_ALLOC(capacity, false));
    if (compress(block, &capacity, data + offset, uLong(length)) != Z_OK) {
        MemoryManager_Free(block);
        return nullptr;
    }
    *outSize = int32_t(capacity);
    return static_cast<uint8_t*>(LX_REALLOC(block, capacity));
}

uint8_t* IBuffer::Decompress(int32_t* outSize)
{
    return DecompressUpTo(outSize, g_BufferInflateLimit);
}

uint8_t* IBuffer::DecompressUpTo(int32_t* outSize, int64_t limit)
{
    *outSize = 0;
    limit = std::min<int64_t>(limit, BUFFER_MAX_SIZE);
    z_stream stream = {};
    const int init = inflateInit(&stream);
    if (init != Z_OK) {
        g_pOutputConsole->Output("inflateInit failed with error:%d\n", init);
        return nullptr;
    }
    int64_t capacity = std::min(std::max<int64_t>(int64_t(usedSize) * 2, 8192), limit);
    auto* block = static_cast<uint8_t*>(LX_ALLOC(uint64_t(capacity), false));
    stream.next_in = data;
    stream.avail_in = uInt(std::max(usedSize, 0));
    for (;;) {
        stream.next_out = block + stream.total_out;
        stream.avail_out = uInt(capacity - int64_t(stream.total_out));
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_STREAM_END)
            break;
        if (result != Z_OK)
            return InflateFailed(&stream, block, result);
        if (stream.avail_out > 0)
            continue;
        // Past the limit the output is refused whole, never cut short.
        if (capacity >= limit) {
            stream.msg = const_cast<char*>("output larger than the limit");
            return InflateFailed(&stream, block, Z_BUF_ERROR);
        }
        // Doubling: a large stream is copied a few times, not once per step.
        capacity = std::min(capacity * 2, limit);
        block = static_cast<uint8_t*>(LX_REALLOC_UNCLEARED(block, uint64_t(capacity)));
    }
    *outSize = int32_t(stream.total_out);
    inflateEnd(&stream);
    // The doubling's spare room is given back: the block may live long.
    if (int64_t(stream.total_out) < capacity)
        block = static_cast<uint8_t*>(LX_REALLOC(block, std::max<uint64_t>(stream.total_out, 1)));
    return block;
}
