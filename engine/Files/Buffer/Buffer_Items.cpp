/*
 * Reads typed items and zero-terminated strings one after another from a buffer, moving its cursor
 * along. With plain set, strings and 64-bit values come straight from the buffer's memory;
 * otherwise they go through its own Read and ReadString. A failed read clears whole, after which
 * Item gives 0 and the strings null, so a caller can read a run of items and test whole once.
 */
#include "Files/Buffer/Buffer_Items.h"

#include <algorithm>

namespace {

char* CopyText(const char* text, int32_t length)
{
    char* copy = static_cast<char*>(LX_ALLOC(uint64_t(length) + 1, false));
    memcpy(copy, text, size_t(length));
    copy[length] = '\0';
    return copy;
}

}  // namespace

double BufferItemReader::Item(int32_t type)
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

// The cursor stops where a typed read leaves it: aligned.
int32_t BufferItemReader::Spoil(int64_t at)
{
    // Only the first failure moves the cursor.
    if (whole)
        buffer->cursor = int32_t(std::min<int64_t>(at, BUFFER_MAX_SIZE));
    whole = false;
    return 0;
}

uint64_t BufferItemReader::U64()
{
    if (plain)
        return Raw<uint64_t>(BUFFER_U64);
    RValue item;
    RValue_SetUndefined(&item);
    if (!whole || buffer->Read(BUFFER_U64, &item) != BUFFER_OK) {
        whole = false;
        return 0;
    }
    return uint64_t(item.v64);
}

const char* BufferItemReader::Text(int32_t* length)
{
    const int64_t at = Aligned();
    if (!whole || at >= buffer->size) {
        Spoil(at);
        return nullptr;
    }
    const char* start = reinterpret_cast<const char*>(buffer->data + at);
    // Text without a zero runs to the buffer's end, and the cursor still steps one past it: 2
    // bytes left at 8 of 10 put it at 11, where the next Text fails. The pointer returned lies
    // inside the buffer.
    const size_t left = size_t(buffer->size - at);
    const auto* zero = static_cast<const char*>(memchr(start, 0, left));
    *length = int32_t(zero ? zero - start : int64_t(left));
    buffer->cursor = int32_t(at + *length + 1);
    return start;
}

bool BufferItemReader::StringValue(RValue* out)
{
    RValue_SetUndefined(out);
    if (!plain) {
        whole = whole && buffer->Read(BUFFER_STRING, out) == BUFFER_OK;
        return whole;
    }
    int32_t length = 0;
    const char* text = Text(&length);
    if (!text)
        return false;
    // out takes over the block, so it gets a copy and not the pointer into the buffer.
    RValue_SetStringAdopt(out, CopyText(text, length));
    return true;
}

char* BufferItemReader::String()
{
    if (!whole)
        return nullptr;
    if (!plain) {
        char* text = buffer->ReadString();
        whole = text != nullptr;
        return text;
    }
    int32_t length = 0;
    const char* text = Text(&length);
    return text ? CopyText(text, length) : nullptr;
}

void BufferItemReader::SkipString()
{
    if (!plain) {
        // ReadString is the way past a string here, so its copy is made and freed at once.
        MemoryManager_Free(String());
        return;
    }
    int32_t length = 0;
    if (whole)
        Text(&length);
}
