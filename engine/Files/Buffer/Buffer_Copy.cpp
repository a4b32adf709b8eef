// Copies into buffers (the copy engine of buffer_copy, loads and base64
// decoding), fills, and file loads.
#include <algorithm>
#include <cstring>

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/Arguments.h"
#include "Files/IO/Files/LoadSave.h"
#include "Platform/MemoryManager.h"

namespace {

int32_t Modulo(int64_t value, int32_t length)
{
    // The remainder of a negative value is negative in C++, so length is added before the second
    // remainder: -3 in a length of 10 gives -3, then 7. The sum is 64-bit because it can reach
    // nearly twice length. length must be above zero.
    return int32_t(((value % length) + length) % length);
}

// Copies in pieces that end where the source or the destination ends,
// wrapping the sides that wrap; the destination offset after the last byte.
// owner, when given, has its used size raised after each piece.
int32_t CopyPieces(uint8_t* destination, int32_t destinationLength, int32_t at, bool destinationWraps,
                   const uint8_t* source, int32_t sourceLength, int32_t from, bool sourceWraps, int64_t size,
                   IBuffer* owner)
{
    // The clamping helpers must have run before: they leave both offsets inside their ranges, so
    // each piece has at least one byte and the loop ends. A side that doesn't wrap has had size
    // cut to its room, so it can't run out early.
    while (size > 0) {
        // Wrapping waits until more bytes are due, so a copy that stops exactly at the end returns
        // destinationLength, not 0.
        if (destinationWraps && at >= destinationLength)
            at = 0;
        if (sourceWraps && from >= sourceLength)
            from = 0;
        // Destination of 10 at 8 and source of 6 at 4, both wrapping, size 7: the first piece is
        // min(7, 2, 2) = 2, then both restart at 0 and the second is min(5, 10, 6) = 5. The result
        // is 5.
        const int64_t piece = std::min({size, int64_t(destinationLength - at), int64_t(sourceLength - from)});
        // memmove allows an overlap inside one piece. A later piece could still read bytes an
        // earlier one has overwritten, which is why CopyTo takes a snapshot when a buffer is
        // copied to itself.
        memmove(destination + at, source + from, size_t(piece));
        at += int32_t(piece);
        from += int32_t(piece);
        size -= piece;
        // Raised per piece because a wrapped copy ends at a small offset: in the example above the
        // first piece already marks all 10 bytes used, while the final offset is only 5.
        if (owner)
            owner->usedSize = std::max(owner->usedSize, std::min(at, owner->size));
    }
    return at;
}

// The source range after clamping; false when nothing can be copied.
bool ClampSource(int32_t sourceLength, int32_t* sourceOffset, int64_t* size, bool sourceWraps)
{
    // A negative size asks for as many bytes as the source has. A source that doesn't wrap then
    // loses those before its offset.
    if (*size < 0)
        *size = sourceLength;
    // A wrapping source keeps the full size, even one above its length, and repeats. Otherwise an
    // offset past the end moves to the last byte: offset 25, size 4 in a source of 10 becomes
    // offset 9, size 1.
    if (sourceWraps) {
        *sourceOffset = Modulo(*sourceOffset, sourceLength);
        return true;
    }
    *sourceOffset = std::clamp(*sourceOffset, 0, sourceLength - 1);
    *size = std::min<int64_t>(*size, sourceLength - *sourceOffset);
    return true;
}

// The destination range after clamping; false when there is no room.
bool ClampDestination(int32_t destinationLength, int32_t* destinationOffset, int64_t* size, bool destinationWraps)
{
    // Also keeps the remainder below from dividing by zero.
    if (destinationLength <= 0)
        return false;
    // Both callers have raised the offset to at least 0, so a plain remainder is enough here.
    if (destinationWraps) {
        *destinationOffset %= destinationLength;
        return true;
    }
    // A destination offset past the end is refused, while a source offset is pulled back to the
    // last byte.
    if (*destinationOffset >= destinationLength)
        return false;
    *size = std::min<int64_t>(*size, destinationLength - *destinationOffset);
    return true;
}

}  // namespace

int32_t IBuffer::CopyMemoryToBuffer(IBuffer* buffer, const uint8_t* source, int32_t sourceLength, int32_t sourceOffset,
                                    int32_t size, int32_t destinationOffset, bool mayGrow, bool destinationWraps,
                                    bool sourceWraps)
{
    if (!buffer || !source || sourceLength < 1)
        return -1;
    // Widened so that offset plus length can't overflow when the growth is worked out.
    int64_t length = size;
    ClampSource(sourceLength, &sourceOffset, &length, sourceWraps);
    destinationOffset = std::max(destinationOffset, 0);
    // Runs after the source is clamped, so growth follows the bytes really available, and before
    // the destination is clamped, so that sees the new size. Offset 6 with 5 bytes needs 11, and a
    // buffer of 4 is resized to 11.
    if (mayGrow && buffer->type == BUFFER_GROW) {
        const int64_t end = int64_t(destinationOffset) + length;
        if (end > BUFFER_MAX_SIZE)
            return -1;
        if (end > buffer->size)
            buffer->Resize(int32_t(end));
    }
    if (!ClampDestination(buffer->size, &destinationOffset, &length, destinationWraps))
        return -1;
    // data and size are read only now, since Resize may have replaced the memory.
    return CopyPieces(buffer->data, buffer->size, destinationOffset, destinationWraps, source, sourceLength,
                      sourceOffset, sourceWraps, length, buffer);
}

// The same copy between plain memory blocks: nothing grows and no used size is kept. Returns the
// offset after the last byte, or -1 when nothing could be placed.
int32_t Buffer_CopyMemoryRing(uint8_t* destination, int32_t destinationLength, const uint8_t* source,
                              int32_t sourceLength, int32_t sourceOffset, int32_t size, int32_t destinationOffset,
                              bool destinationWraps, bool sourceWraps)
{
    if (!destination || !source || sourceLength < 1)
        return -1;
    int64_t length = size;
    ClampSource(sourceLength, &sourceOffset, &length, sourceWraps);
    destinationOffset = std::max(destinationOffset, 0);
    if (!ClampDestination(destinationLength, &destinationOffset, &length, destinationWraps))
        return -1;
    return CopyPieces(destination, destinationLength, destinationOffset, destinationWraps, source, sourceLength,
                      sourceOffset, sourceWraps, length, nullptr);
}

void IBuffer::CopyTo(int32_t sourceOffset, int32_t length, IBuffer* destination, int32_t destinationOffset)
{
    if (!destination || size <= 0)
        return;
    const bool mayGrow = destination->type == BUFFER_GROW || destination->size == 0;
    if (destination != this) {
        CopyMemoryToBuffer(destination, data, size, sourceOffset, length, destinationOffset, mayGrow,
                           destination->type == BUFFER_WRAP, type == BUFFER_WRAP);
        return;
    }
    // Growing would move the bytes being copied: copy from a snapshot.
    auto* snapshot = static_cast<uint8_t*>(LX_ALLOC(uint64_t(size), false));
    // Takes the whole buffer, not just the range, so the source offset and wrapping keep their
    // meaning in the snapshot.
    memcpy(snapshot, data, size_t(size));
    CopyMemoryToBuffer(this, snapshot, size, sourceOffset, length, destinationOffset, mayGrow, type == BUFFER_WRAP,
                       type == BUFFER_WRAP);
    MemoryManager_Free(snapshot);
}

void IBuffer::Fill(int32_t offset, int32_t length, int32_t dataType, const RValue* value, int32_t stride, bool zeroGaps)
{
    if (size <= 0 || dataType < BUFFER_U8 || dataType > BUFFER_TEXT)
        return;
    // The 16- and 32-bit types take the value through the signed getter.
    RValue converted;
    const RValue* source = value;
    if (dataType == BUFFER_U16 || dataType == BUFFER_U32) {
        converted.v64 = 0;
        converted.v32 = Arg_GetInt32(value, 0);
        converted.flags = 0;
        converted.kind = VALUE_INT32;
        source = &converted;
    }
    // One value written through a scratch buffer gives its bytes.
    Buffer_Standard encoder(0, BUFFER_GROW, 1);
    // Alignment 1 keeps padding out of the bytes. A value that can't be written as this type
    // leaves the target untouched.
    if (encoder.Write(dataType, source) != BUFFER_OK)
        return;
    const uint8_t* bytes = encoder.data;
    int64_t valueLength = encoder.usedSize;
    // A stride shorter than the value cuts it: a 4-byte value with stride 2 puts down only its
    // first two bytes each time.
    if (stride > 0)
        valueLength = std::min<int64_t>(valueLength, stride);
    if (valueLength <= 0)
        return;
    if (length < 0)
        length = size;
    // A wrapping buffer accepts any offset and keeps a length beyond its size, so later values
    // overwrite earlier ones. Others refuse an offset outside the buffer and cut the length to
    // what is left.
    if (type == BUFFER_WRAP) {
        offset = Modulo(offset, size);
    } else {
        if (offset < 0 || offset >= size)
            return;
        length = std::min(length, size - offset);
    }
    // Positions run on past the size and are reduced only when a byte is stored: size 10, offset
    // 8, length 4 gives end 12, and positions 8 to 11 land at 8, 9, 0 and 1.
    const int64_t end = int64_t(offset) + length;
    int64_t position = offset;
    int64_t gapStart = offset;
    int64_t written = -1;
    for (;;) {
        int64_t at = position;
        // Without a stride each value starts at the next multiple of alignment, which must be a
        // power of two for this mask: with alignment 4, position 1 moves to 4.
        if (stride <= 0)
            at = (position + alignment - 1) & ~int64_t(alignment - 1);
        // Only whole values are written; a tail too short for one keeps its old bytes, even with
        // zeroGaps.
        if (at + valueLength > end)
            break;
        for (int64_t i = gapStart; zeroGaps && i < at; ++i)
            data[i % size] = 0;
        for (int64_t i = 0; i < valueLength; ++i)
            data[(at + i) % size] = bytes[i];
        written = at + valueLength;
        gapStart = written;
        position = stride > 0 ? at + stride : written;
    }
    // written stays -1 when not one value fitted. The used size is only ever raised, and is capped
    // because wrapped positions can lie past size.
    if (written >= 0)
        usedSize = int32_t(std::max<int64_t>(usedSize, std::min<int64_t>(written, size)));
}

bool IBuffer::Load(const char* fileName, int32_t sourceOffset, int32_t length, int32_t destinationOffset)
{
    if (!fileName || strncmp(fileName, "http://", 7) == 0 || strncmp(fileName, "https://", 8) == 0)
        return false;
    int32_t fileSize = 0;
    uint8_t* block = LoadSave_SaveFileExists(fileName) ? LoadSave_ReadSaveFile(fileName, &fileSize)
                                                       : LoadSave_ReadBundleFile(fileName, &fileSize);
    if (!block)
        return false;
    const bool mayGrow = type == BUFFER_GROW || size == 0;
    // An empty file copies nothing but still counts as loaded.
    if (fileSize > 0) {
        sourceOffset = std::clamp(sourceOffset, 0, fileSize - 1);
        CopyMemoryToBuffer(this, block, fileSize, sourceOffset, length, destinationOffset, mayGrow, type == BUFFER_WRAP,
                           false);
    }
    MemoryManager_Free(block);
    return true;
}
