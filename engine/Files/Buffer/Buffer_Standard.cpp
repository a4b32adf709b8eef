/*
 * Manages a buffer's memory, its cursor and the raw transfer of bytes. Reads and writes go through
 * data, which may lie some way inside the block, while rawAllocation keeps the address to free.
 * Writes raise usedSize, the mark that limits what Save puts out. In a wrap buffer, AdvanceWrap
 * and relative seeks keep wrapPhase in step with the laps made, and AlignCursor relies on it.
 * Growing and resizing replace the block, so a pointer taken from data must not be kept across
 * them.
 */
#include "Files/Buffer/Buffer_Standard.h"

#include <algorithm>
#include <cstring>

#include "Files/IO/Files/LoadSave.h"
#include "Platform/MemoryManager.h"

namespace {

// Room kept below the 32-bit limit so that size + alignment never overflows.
constexpr int64_t kMaxSize = INT32_MAX - 2048;

// Needs a power of two, as the mask shows. The address moves up by at most alignment - 1 bytes
// (0x1003 at 16 becomes 0x1010), which is why blocks are allocated with alignment bytes to spare.
uint8_t* AlignUp(uint8_t* block, int32_t alignment)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    return reinterpret_cast<uint8_t*>((address + uintptr_t(alignment) - 1) & ~uintptr_t(alignment - 1));
}

// Each lap shifts the buffer's start by size within the alignment grid. With size 10 and alignment
// 4, one wrap takes phase 0 to 2 and a second back to 0. Backward wraps are negative, and the
// second modulo brings the result back into 0 to alignment - 1.
int32_t PhaseAfter(int32_t phase, int64_t wraps, int32_t size, int32_t alignment)
{
    const int64_t step = (wraps % alignment) * (size % alignment) % alignment;
    return int32_t(((phase + step) % alignment + alignment) % alignment);
}

}  // namespace

int32_t Buffer_TypeSize(int32_t dataType)
{
    // Indexed by the data type itself; entry 0 is a filler, as the types start at 1.
    static const int32_t kSizes[] = {0, 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8, 0};
    return dataType >= 1 && dataType <= BUFFER_TEXT ? kSizes[dataType] : 0;
}

int32_t Buffer_RoundAlignment(int32_t alignment)
{
    // 3 becomes 4, 5000 stops at 1024, and zero or a negative request gives 1.
    int32_t rounded = 1;
    while (rounded < alignment && rounded < 1024)
        rounded *= 2;
    return rounded;
}

IBuffer::IBuffer(int32_t bufferSize, int32_t bufferType, int32_t bufferAlignment)
    : alignment(Buffer_RoundAlignment(bufferAlignment)), type(bufferType)
{
    size = int32_t(std::clamp<int64_t>(bufferSize, 0, kMaxSize));
    allocationSize = size + alignment;
    rawAllocation = static_cast<uint8_t*>(LX_ALLOC(uint64_t(allocationSize), true));
    data = AlignUp(rawAllocation, alignment);
}

IBuffer::~IBuffer()
{
    FreeBlock();
}

void IBuffer::FreeBlock()
{
    if (ownsMemory)
        MemoryManager_Free(rawAllocation);
    rawAllocation = nullptr;
    data = nullptr;
    allocationSize = 0;
    size = 0;
}

void IBuffer::InitFromMemory(uint8_t* block, int32_t blockSize, int32_t bufferType, int32_t bufferAlignment, bool owns)
{
    // Has to come before ownsMemory is overwritten, because the old flag decides whether the old
    // block is freed.
    FreeBlock();
    rawAllocation = block;
    data = block;
    size = std::max(blockSize, 0);
    alignment = Buffer_RoundAlignment(bufferAlignment);
    // With exactly this figure, a write that extends a grow buffer finds no spare room and moves
    // to a block of its own, so it does not run past the one given.
    allocationSize = size + alignment;
    type = bufferType;
    ownsMemory = owns;
    cursor = 0;
    usedSize = 0;
    wrapPhase = 0;
}

void IBuffer::Reallocate(int32_t newSize, int64_t capacity)
{
    const int32_t kept = std::min(size, newSize);
    const uint64_t bytes = uint64_t(std::clamp<int64_t>(capacity, newSize, kMaxSize)) + uint64_t(alignment);
    auto* block = static_cast<uint8_t*>(LX_ALLOC(bytes, true));
    uint8_t* aligned = AlignUp(block, alignment);
    if (kept > 0)
        memcpy(aligned, data, size_t(kept));
    if (ownsMemory)
        MemoryManager_Free(rawAllocation);
    rawAllocation = block;
    data = aligned;
    // The new block belongs to the buffer even when the one it replaces was borrowed.
    ownsMemory = true;
    allocationSize = int32_t(bytes);
    size = newSize;
}

int32_t IBuffer::Resize(int32_t newSize)
{
    // A wrap buffer needs somewhere to wrap to.
    if (newSize < 0 || (newSize == 0 && type == BUFFER_WRAP))
        return usedSize;
    Reallocate(std::min(newSize, BUFFER_MAX_SIZE), 0);
    // A cursor left at or past the new end returns to the start: shrinking from 100 to 40 with the
    // cursor at 60 gives cursor 0 and at most 40 used bytes.
    if (cursor >= size) {
        cursor = 0;
        wrapPhase = 0;
    }
    usedSize = std::min(std::max(usedSize, cursor), size);
    return usedSize;
}

void IBuffer::InitEmpty()
{
    FreeBlock();
    alignment = 1;
    type = BUFFER_GROW;
    ownsMemory = true;
    cursor = 0;
    usedSize = 0;
    wrapPhase = 0;
}

void IBuffer::AlignCursor()
{
    // With alignment 4, phase 2 and cursor 0 this gives 4 - 2 = 2. In a buffer of 10 bytes wrapped
    // once, that is byte 12 of the whole run, a multiple of 4.
    const int64_t aligned = (int64_t(cursor) + wrapPhase + alignment - 1) & ~int64_t(alignment - 1);
    cursor = int32_t(std::min<int64_t>(aligned - wrapPhase, kMaxSize));
}

void IBuffer::UsedRange(int32_t* offset, int32_t* length) const
{
    *offset = std::clamp(*offset, 0, std::max(usedSize - 1, 0));
    // With 10 bytes used, offset 7 and length -1 give 3 bytes; offset 50 is pulled back to 9 and
    // leaves 1. Nothing used gives offset 0 and length 0.
    const int32_t available = std::max(usedSize - *offset, 0);
    *length = *length < 0 ? available : std::min(*length, available);
}

void IBuffer::AdvanceWrap()
{
    if (cursor < size || size <= 0)
        return;
    // A cursor of 23 in 10 bytes has made 2 laps and comes back to 3.
    const int64_t wraps = cursor / size;
    cursor = int32_t(cursor - wraps * size);
    wrapPhase = PhaseAfter(wrapPhase, wraps, size, alignment);
}

int32_t IBuffer::Seek(int32_t base, int32_t offset)
{
    switch (base) {
    case BUFFER_SEEK_START:
        cursor = std::max(offset, 0);
        wrapPhase = 0;
        break;
    case BUFFER_SEEK_RELATIVE: {
        int64_t target = int64_t(cursor) + offset;
        if (type == BUFFER_WRAP && size > 0) {
            int64_t wraps = 0;
            // Rounds the laps up so that the target lands inside: size 10, cursor 3 and offset -25
            // give -22, hence -3 laps and a cursor of 8.
            if (target < 0)
                wraps = -((-target + size - 1) / size);
            else if (target >= size)
                wraps = target / size;
            target -= wraps * size;
            wrapPhase = PhaseAfter(wrapPhase, wraps, size, alignment);
        }
        cursor = int32_t(std::clamp<int64_t>(target, 0, kMaxSize));
        break;
    }
    case BUFFER_SEEK_END:
        cursor = size - std::min(std::max(offset, 0), size);
        wrapPhase = 0;
        break;
    default:
        break;
    }
    return cursor;
}

int32_t IBuffer::WriteBytes(const void* bytes, int32_t elementSize, int32_t count)
{
    int64_t length = int64_t(elementSize) * count;
    if (length <= 0)
        return 0;
    const auto* source = static_cast<const uint8_t*>(bytes);
    if (type == BUFFER_WRAP) {
        if (size == 0)
            return 0;
        for (int64_t i = 0; i < length; ++i) {
            // Wrapping comes before each byte, not after, so a write ending exactly at the end
            // leaves the cursor there. With size 8 and cursor 6, four bytes land at 6, 7, 0 and 1.
            AdvanceWrap();
            data[cursor++] = source[i];
            usedSize = std::max(usedSize, cursor);
        }
        return int32_t(length);
    }
    if (type == BUFFER_GROW) {
        const int64_t end = cursor + length;
        // A grow buffer refuses an oversized write whole, whereas the fixed kinds below cut it to
        // what fits.
        if (end > kMaxSize)
            return 0;
        // The size grows to exactly the end written; the block keeps room to
        // spare so that a run of small writes does not copy the whole buffer
        // each time. Bytes past the size are always zero.
        if (end > size && end + alignment > allocationSize)
            Reallocate(size, std::max<int64_t>(end, int64_t(size) * 2));
        if (end > size) {
            usedSize = std::min(std::max(usedSize, cursor), int32_t(end));
            size = int32_t(end);
        }
    } else {
        if (cursor >= size)
            return 0;
        length = std::min<int64_t>(length, size - cursor);
    }
    memcpy(data + cursor, source, size_t(length));
    cursor += int32_t(length);
    usedSize = std::min(std::max(usedSize, cursor), size);
    return int32_t(length);
}

int32_t IBuffer::ReadBytes(void* destination, int32_t elementSize, int32_t count)
{
    int64_t length = int64_t(elementSize) * count;
    if (length <= 0)
        return 0;
    auto* target = static_cast<uint8_t*>(destination);
    if (type == BUFFER_WRAP) {
        if (size == 0)
            return 0;
        for (int64_t i = 0; i < length; ++i) {
            if (cursor >= size)
                cursor %= size;
            target[i] = data[cursor++];
        }
        return int32_t(length);
    }
    if (cursor >= size)
        return 0;
    // The limit is size, not usedSize, so bytes never written can be read. Ten bytes with the
    // cursor at 8 give 2 of 4 requested, and the result tells the caller so.
    length = std::min<int64_t>(length, size - cursor);
    memcpy(target, data + cursor, size_t(length));
    cursor += int32_t(length);
    return int32_t(length);
}

bool IBuffer::Save(const char* fileName, int32_t offset, int32_t length)
{
    UsedRange(&offset, &length);
    // An empty buffer may have no block, and the offset is then not added to a null pointer.
    return LoadSave_WriteFile(fileName, data ? data + offset : nullptr, length);
}
