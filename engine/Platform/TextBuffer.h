// Growable text built from formatted pieces (the bytecode listing). It lives
// on the C run-time heap and grows by half again as much.
#pragma once

#include <cstdint>

struct TextBuffer {
    char* text;
    int32_t capacity;
    int32_t length;
};

// Makes room for n more bytes. False when the block cannot be had.
bool TextBuffer_Reserve(TextBuffer* buffer, int32_t n);
// Appends one formatted piece of at most 4095 characters (longer pieces are cut).
bool TextBuffer_Append(TextBuffer* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
void TextBuffer_Free(TextBuffer* buffer);
