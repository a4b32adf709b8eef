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

// At the end of the room given: whether the stream has a byte more to give.
// Z_OK, or the error of a stream that breaks there (a damaged end, a wrong checksum).
int InflateProbe(z_stream* stream, bool* more)
{
    uint8_t spare = 0;
    for (;;) {
        stream->next_out = &spare;
        stream->avail_out = 1;
        const int result = inflate(stream, Z_NO_FLUSH);
        if (stream->avail_out == 0) {
            *more = true;
            return Z_OK;
        }
        if (result != Z_OK)
            return result == Z_STREAM_END ? Z_OK : result;
    }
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
    bool more = false;
    uint8_t* block = DecompressPrefix(outSize, limit, &more);
    if (!block || !more)
        return block;
    // Past the limit the output is refused whole, never cut short.
    g_pOutputConsole->Output("inflate failed with error:%d %s\n", Z_BUF_ERROR, "output larger than the limit");
    MemoryManager_Free(block);
    *outSize = 0;
    return nullptr;
}

uint8_t* IBuffer::DecompressPrefix(int32_t* outSize, int64_t maxSize, bool* more)
{
    *outSize = 0;
    *more = false;
    const int64_t limit = std::clamp<int64_t>(maxSize, 0, BUFFER_MAX_SIZE);
    z_stream stream = {};
    const int init = inflateInit(&stream);
    if (init != Z_OK) {
        g_pOutputConsole->Output("inflateInit failed with error:%d\n", init);
        return nullptr;
    }
    int64_t capacity = std::min(std::max<int64_t>(int64_t(usedSize) * 2, 8192), limit);
    auto* block = static_cast<uint8_t*>(LX_ALLOC(uint64_t(std::max<int64_t>(capacity, 1)), false));
    stream.next_in = data;
    stream.avail_in = uInt(std::max(usedSize, 0));
    for (;;) {
        if (int64_t(stream.total_out) == capacity) {
            if (capacity >= limit) {
                const int probe = InflateProbe(&stream, more);
                if (probe != Z_OK)
                    return InflateFailed(&stream, block, probe);
                break;
            }
            // Doubling: a large stream is copied a few times, not once per step.
            capacity = std::min(capacity * 2, limit);
            block = static_cast<uint8_t*>(LX_REALLOC_UNCLEARED(block, uint64_t(capacity)));
        }
        stream.next_out = block + stream.total_out;
        stream.avail_out = uInt(capacity - int64_t(stream.total_out));
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_STREAM_END)
            break;
        if (result != Z_OK)
            return InflateFailed(&stream, block, result);
    }
    const int64_t inflated = std::min<int64_t>(int64_t(stream.total_out), limit);
    *outSize = int32_t(inflated);
    inflateEnd(&stream);
    // The doubling's spare room is given back: the block may live long.
    if (inflated < capacity)
        block = static_cast<uint8_t*>(LX_REALLOC(block, uint64_t(std::max<int64_t>(inflated, 1))));
    return block;
}
