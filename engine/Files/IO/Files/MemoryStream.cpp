/*
 * Keeps a block of bytes with one shared position, at which numbers, strings and raw bytes are
 * written and read. Writes first make room through Stream_Reserve, which grows the block with
 * Stream_Resize; sequential reads take no more than Stream_Remaining allows. A stream marked
 * foreign borrows its block: it does not free it, and copies it before changing its size. Hex
 * conversion works from the start of the block, and ZDecompressStream unpacks zlib data from one
 * stream into a new one. A stream must be initialised or zero-filled before its first use.
 */
#include "Files/IO/Files/MemoryStream.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int kInflateChunk = 16384;
const char kHexDigits[] = "0123456789ABCDEF";

// Bytes readable at the position; none when the position lies outside the block.
int64_t Stream_Remaining(const MemoryStream* stream)
{
    // Seeking is not limited to the block, so the position can be negative or past the end; both
    // count as nothing left to read.
    if (stream->position < 0 || stream->position >= stream->capacity)
        return 0;
    return stream->capacity - stream->position;
}

// Sets the block to size bytes, keeping what fits. A foreign block is copied
// into one of our own rather than reallocated. False leaves the stream as it was.
bool Stream_Resize(MemoryStream* stream, int64_t size)
{
    if (size == 0) {
        // A foreign block is only let go, since it belongs to someone else. The position is not
        // changed here.
        if (!stream->foreign)
            MemoryManager_Free(stream->data);
        stream->data = nullptr;
        stream->foreign = 0;
        stream->capacity = 0;
        return true;
    }
    uint8_t* block;
    if (stream->foreign) {
        block = static_cast<uint8_t*>(LX_ALLOC(uint64_t(size), true));
        // When shrinking, only the first size bytes are kept; when growing, all capacity bytes
        // are.
        if (block && stream->data)
            memcpy(block, stream->data, size_t(std::min(size, stream->capacity)));
    } else {
        block = static_cast<uint8_t*>(LX_REALLOC(stream->data, uint64_t(size)));
    }
    // The fields are set only after this check, so a failed allocation loses neither the old block
    // nor its size.
    if (!block)
        return false;
    stream->data = block;
    // The block now belongs to the stream, so MemoryStream_Free will release it even if the stream
    // began as foreign.
    stream->foreign = 0;
    stream->capacity = size;
    return true;
}

// Makes room for length bytes at the position, growing to
// max(2 * capacity, position + length) when there is too little.
bool Stream_Reserve(MemoryStream* stream, int64_t length)
{
    if (stream->position < 0)
        return false;
    int64_t needed;
    if (__builtin_add_overflow(stream->position, length, &needed))
        return false;
    // A foreign block with enough room is written in place; it is copied only when it has to grow.
    if (needed <= stream->capacity)
        return true;
    // Capacity 100, position 90 and length 20 need 110 bytes and get 200. Capacity 10, position 50
    // and length 4 get 54, as doubling is not enough. Doubling is skipped where it would overflow.
    const int64_t doubled = stream->capacity > INT64_MAX / 2 ? needed : stream->capacity * 2;
    return Stream_Resize(stream, std::max(doubled, needed));
}

void Stream_WriteLE(MemoryStream* stream, uint64_t value, int size)
{
    // When there is no room the value is dropped and the position stays where it was.
    if (!Stream_Reserve(stream, size))
        return;
    uint8_t* at = stream->data + stream->position;
    // Lowest byte first, whatever the machine's own order: 0x0102 in four bytes is stored as 02 01
    // 00 00.
    for (int i = 0; i < size; ++i)
        at[i] = uint8_t(value >> (8 * i));
    stream->position += size;
}

// Reads up to size bytes, as many as remain, into a zero-filled value.
uint64_t Stream_ReadLE(MemoryStream* stream, int size)
{
    const int count = int(std::min<int64_t>(size, Stream_Remaining(stream)));
    // With nothing to read the offset is 0, so no pointer is formed from a position outside the
    // block.
    const uint8_t* at = stream->data + (count > 0 ? stream->position : 0);
    uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value |= uint64_t(at[i]) << (8 * i);
    // Moves by the bytes actually read. If only 34 12 remain for a four-byte read, the value is
    // 0x1234 and the position advances by 2.
    stream->position += count;
    return value;
}

int Hex_Value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // The NUL ends up here as well, which is how MemoryStream_FromHex finds the end of its text.
    return -1;
}

voidpf Zlib_Alloc(voidpf, uInt count, uInt size)
{
    // Widened before multiplying, so that the product of two 32-bit numbers cannot wrap.
    return LX_ALLOC(uint64_t(count) * size, true);
}

void Zlib_Free(voidpf, voidpf address)
{
    MemoryManager_Free(address);
}

}  // namespace

void MemoryStream_Init(MemoryStream* stream, int capacity)
{
    stream->foreign = 0;
    stream->position = 0;
    stream->capacity = 0;
    stream->data = nullptr;
    if (capacity <= 0)
        return;
    stream->data = static_cast<uint8_t*>(LX_ALLOC(uint64_t(capacity), true));
    // The capacity is set only once the block exists; after a failed allocation the stream is an
    // empty one that can still grow.
    if (stream->data)
        stream->capacity = capacity;
}

void MemoryStream_Free(MemoryStream* stream)
{
    // A foreign stream is left entirely as it is, fields included, because its block has another
    // owner.
    if (stream->foreign)
        return;
    MemoryManager_Free(stream->data);
    stream->data = nullptr;
    stream->capacity = 0;
}

int MemoryStream_GetSize(const MemoryStream* stream)
{
    // This is the size of the block, not the count of bytes written: after a block of 100 has
    // doubled for a write ending at 110, the answer is 200.
    return int(stream->capacity);
}

int MemoryStream_Seek(MemoryStream* stream, int offset, int origin)
{
    int64_t base;
    // The offset counts from the start (0), the position (1) or the end of the block (2). Any
    // other origin moves nothing and just reports the position.
    switch (origin) {
    case 0:
        base = 0;
        break;
    case 1:
        base = stream->position;
        break;
    case 2:
        base = stream->capacity;
        break;
    default:
        return int(stream->position);
    }
    int64_t position;
    // The result is not clamped to the block. Reads outside it find nothing, a write past the end
    // grows the block, and a write at a negative position is refused.
    if (!__builtin_add_overflow(base, int64_t(offset), &position))
        stream->position = position;
    return int(stream->position);
}

int MemoryStream_Write(MemoryStream* stream, const void* data, int length)
{
    if (!data || length < 1)
        return 0;
    // A write is all or nothing: it returns either the full length or 0.
    if (!Stream_Reserve(stream, length))
        return 0;
    memcpy(stream->data + stream->position, data, size_t(length));
    stream->position += length;
    return length;
}

void MemoryStream_WriteInt32(MemoryStream* stream, int32_t value)
{
    Stream_WriteLE(stream, uint32_t(value), 4);
}

void MemoryStream_WriteInt64(MemoryStream* stream, int64_t value)
{
    Stream_WriteLE(stream, uint64_t(value), 8);
}

void MemoryStream_WriteReal(MemoryStream* stream, double value)
{
    uint64_t bits;
    // The bits are copied rather than converted, so each value, NaN included, comes back with the
    // same bits.
    memcpy(&bits, &value, sizeof(bits));
    Stream_WriteLE(stream, bits, 8);
}

void MemoryStream_WriteString(MemoryStream* stream, const char* text)
{
    const size_t length = text ? strlen(text) : 0;
    if (length > size_t(INT32_MAX)) {
        g_pErrorConsole->Output("MemoryStream_WriteString: text of %zu bytes is too long\n", length);
        return;
    }
    // The length goes first and no NUL follows: "abc" takes 4 + 3 = 7 bytes. A null text is stored
    // like an empty one, as length 0.
    MemoryStream_WriteInt32(stream, int32_t(length));
    if (length > 0)
        MemoryStream_Write(stream, text, int(length));
}

int32_t MemoryStream_ReadInt32(MemoryStream* stream)
{
    return int32_t(uint32_t(Stream_ReadLE(stream, 4)));
}

int64_t MemoryStream_ReadInt64(MemoryStream* stream)
{
    return int64_t(Stream_ReadLE(stream, 8));
}

double MemoryStream_ReadReal(MemoryStream* stream)
{
    const uint64_t bits = Stream_ReadLE(stream, 8);
    double value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

void MemoryStream_ReadString(MemoryStream* stream, char** out)
{
    *out = nullptr;
    const int32_t length = MemoryStream_ReadInt32(stream);
    // An empty string therefore reads back as null, not as "", and callers must expect that.
    if (length <= 0)
        return;
    // Sized by what the stream holds, so a corrupt length cannot ask for gigabytes.
    const int64_t count = std::min<int64_t>(length, Stream_Remaining(stream));
    // If the length says 100 and 3 bytes remain, the block is 4 bytes. No NUL is stored here: the
    // end of the text relies on the block coming zero-filled.
    char* text = static_cast<char*>(LX_ALLOC(uint64_t(count) + 1, true));
    if (!text)
        return;
    if (count > 0)
        memcpy(text, stream->data + stream->position, size_t(count));
    stream->position += count;
    *out = text;
}

int MemoryStream_Read(MemoryStream* stream, void* out, int length)
{
    // A negative length makes the count negative, which the next check turns into 0 bytes read.
    const int64_t count = std::min<int64_t>(length, Stream_Remaining(stream));
    if (!out || count <= 0)
        return 0;
    memcpy(out, stream->data + stream->position, size_t(count));
    stream->position += count;
    return int(count);
}

void MemoryStream_ToHex(MemoryStream* stream, char** out)
{
    *out = nullptr;
    // Only bytes inside the block, wherever the position was moved to.
    const int64_t count = std::min(stream->position, stream->capacity);
    if (count < 1 || !stream->data)
        return;
    char* text = static_cast<char*>(LX_ALLOC(uint64_t(count) * 2 + 1, true));
    if (!text)
        return;
    for (int64_t i = 0; i < count; ++i) {
        // High half first: the byte 0x1F becomes "1F". The closing NUL again comes from the
        // zero-filled block.
        text[2 * i] = kHexDigits[stream->data[i] >> 4];
        text[2 * i + 1] = kHexDigits[stream->data[i] & 15];
    }
    *out = text;
}

void MemoryStream_FromHex(MemoryStream* stream, const char* text)
{
    if (!text || !*text)
        return;
    int64_t pairs = 0;
    // Stops at the first pair that is not two hex digits, so "ABC" gives the single byte AB. A NUL
    // in the first place ends the test before the character after it is read.
    while (Hex_Value(text[2 * pairs]) >= 0 && Hex_Value(text[2 * pairs + 1]) >= 0)
        ++pairs;
    // The old content is replaced, not appended to. Text that starts with no valid pair resizes to
    // 0 and leaves the stream empty, while null or empty text changes nothing.
    if (!Stream_Resize(stream, pairs)) {
        g_pErrorConsole->Output("MemoryStream_FromHex: cannot allocate %lld bytes\n", (long long)pairs);
        return;
    }
    stream->position = 0;
    for (int64_t i = 0; i < pairs; ++i)
        stream->data[i] = uint8_t(Hex_Value(text[2 * i]) << 4 | Hex_Value(text[2 * i + 1]));
}

int MemoryStream_Inflate(MemoryStream* source, MemoryStream* destination)
{
    z_stream z{};
    z.zalloc = Zlib_Alloc;
    z.zfree = Zlib_Free;
    int result = inflateInit(&z);
    if (result != Z_OK)
        return result;
    uint8_t out[kInflateChunk];
    do {
        const int64_t available = std::min<int64_t>(kInflateChunk, Stream_Remaining(source));
        // The input ran out before the end of the zlib data; the result is then not Z_STREAM_END
        // and the function reports Z_DATA_ERROR.
        if (available <= 0)
            break;
        z.next_in = source->data + source->position;
        z.avail_in = uInt(available);
        // The whole chunk is counted as used, so afterwards the position may lie beyond the end of
        // the zlib data.
        source->position += available;
        // A full output buffer may mean more is waiting, so the same input is drained first: 40000
        // bytes come out as 16384, 16384 and 7232.
        do {
            z.next_out = out;
            z.avail_out = kInflateChunk;
            result = inflate(&z, Z_NO_FLUSH);
            // No preset dictionary is ever supplied, so data that asks for one cannot be unpacked.
            if (result == Z_NEED_DICT)
                result = Z_DATA_ERROR;
            // Z_BUF_ERROR is let through: it only means that no progress was possible, as when the
            // last round filled the buffer exactly.
            if (result == Z_DATA_ERROR || result == Z_MEM_ERROR) {
                inflateEnd(&z);
                return result;
            }
            const int produced = kInflateChunk - int(z.avail_out);
            if (produced > 0 && MemoryStream_Write(destination, out, produced) != produced) {
                inflateEnd(&z);
                return -1;
            }
        } while (z.avail_out == 0);
    } while (result != Z_STREAM_END);
    inflateEnd(&z);
    return result == Z_STREAM_END ? Z_OK : Z_DATA_ERROR;
}

MemoryStream* ZDecompressStream(MemoryStream* source)
{
    uint32_t length = 0;
    // A source already at its end leaves length at 0, which is handled like a stored 0: the whole
    // block is taken from its first byte.
    if (source->position < source->capacity)
        length = uint32_t(Stream_ReadLE(source, 4));
    // A view of the compressed bytes; the source keeps them.
    MemoryStream view{1, 0, 0, nullptr};
    if (length != 0) {
        // A length beyond what remains gives null; the four bytes of the length have been read by
        // then.
        if (length > Stream_Remaining(source))
            return nullptr;
        view.data = source->data + source->position;
        view.capacity = length;
        source->position += length;
    } else {
        view.data = source->data;
        view.capacity = source->capacity;
        source->position = source->capacity;
    }
    g_pErrorConsole->Output("ZDecompressStream %d\n", int(length));
    // MemoryStream_Init is not called, so the new stream relies on the zero fill to start empty
    // and owning its block.
    MemoryStream* result = static_cast<MemoryStream*>(LX_ALLOC(sizeof(MemoryStream), true));
    if (!result)
        return nullptr;
    if (MemoryStream_Inflate(&view, result) != Z_OK) {
        // The block and the stream are two allocations, so both are released here, and a caller
        // must do the same with a stream it receives.
        MemoryStream_Free(result);
        MemoryManager_Free(result);
        return nullptr;
    }
    g_pErrorConsole->Output("Done ZDecompressStream\n");
    // Inflating left the position after the last byte, so it goes back to the start for the caller
    // to read.
    result->position = 0;
    return result;
}
