/*
 * Formats each piece into a stack array, then copies it to the end of a malloc'd block that
 * Reserve replaces when room runs short. A zeroed TextBuffer is a valid empty one, and Free
 * returns it to that state.
 */
#include "Platform/TextBuffer.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kPieceBytes = 4096;

}  // namespace

bool TextBuffer_Reserve(TextBuffer* buffer, int32_t n)
{
    if (n < 0)
        return false;
    // Computed in 64 bits so the INT32_MAX check sees the true size. With capacity 15, length 10
    // and n 11, growth gives 22 but the need gives 31, so 31 wins.
    int64_t capacity = int64_t(buffer->capacity ? buffer->capacity : n) * 3 / 2;
    const int64_t needed = (int64_t(buffer->length) + n) * 3 / 2;
    if (needed > capacity)
        capacity = needed;
    if (capacity > INT32_MAX)
        return false;
    char* text = static_cast<char*>(malloc(size_t(capacity)));
    if (!text)
        return false;
    if (buffer->text)
        memcpy(text, buffer->text, size_t(buffer->length));
    // The copy above leaves out the old terminator, so it is written again here.
    if (capacity > buffer->length)
        text[buffer->length] = '\0';
    free(buffer->text);
    buffer->text = text;
    buffer->capacity = int32_t(capacity);
    return true;
}

bool TextBuffer_Append(TextBuffer* buffer, const char* format, ...)
{
    char piece[kPieceBytes];
    va_list args;
    va_start(args, format);
    const int written = vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    if (written < 0)
        return false;
    // vsnprintf returns the untruncated length, so a result of 5000 must become the 4095
    // characters actually stored.
    const int32_t len = written < kPieceBytes ? written : kPieceBytes - 1;
    if (buffer->capacity - buffer->length - 1 < len + 1 && !TextBuffer_Reserve(buffer, len + 1))
        return false;
    memcpy(buffer->text + buffer->length, piece, size_t(len) + 1);
    buffer->length += len;
    return true;
}

void TextBuffer_Free(TextBuffer* buffer)
{
    free(buffer->text);
    *buffer = {};
}
