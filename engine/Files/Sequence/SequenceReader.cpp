/*
 * Reads words, text and counts out of the game file image, checking the bounds before the bytes
 * are used. Word goes through Take, which moves the caller's cursor; CopyText goes through Text,
 * which leaves cursors alone. A failed check ends in Fail, which does not return, so callers need
 * no error path.
 */
#include "Files/Sequence/SequenceReader.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Files/Code/Value/RValue.h"
#include "Lumbrix/GameData.h"

void SequenceReader::Fail(const char* format, ...) const
{
    char what[512];
    va_list args;
    va_start(args, format);
    // A message longer than 511 characters is cut to fit.
    vsnprintf(what, sizeof(what), format, args);
    va_end(args);
    GameData_Fail("%s: %s", owner.c_str(), what);
}

uint8_t* SequenceReader::Take(uint8_t*& at, uint64_t bytes, const char* what) const
{
    if (!GameData_Contains(at, bytes))
        Fail("%s outside the file", what);
    uint8_t* start = at;
    at += bytes;
    return start;
}

uint32_t SequenceReader::Word(uint8_t*& at, const char* what) const
{
    return GameData_ReadU32(Take(at, 4, what));
}

void SequenceReader::CheckCount(const uint8_t* at, int32_t count, uint32_t itemBytes, const char* what) const
{
    // A stored word of 2^31 or more reads as a negative count: taken as the
    // word, it is more entries than any file holds.
    const uint32_t entries = uint32_t(count);
    // Multiplied in 64 bits: 2^30 entries of 4 bytes would wrap to 0 in 32 bits and pass the
    // check.
    if (!GameData_Contains(at, uint64_t(entries) * itemBytes))
        Fail("%s: %u entries run past the end of the file", what, entries);
}

const char* SequenceReader::Text(uint32_t offset, const char* what) const
{
    if (offset == 0)
        return nullptr;
    const uint64_t size = uint64_t(g_pWadEnd - image);
    const uint8_t* text = offset < size ? image + offset : nullptr;
    // The search for the NUL stops at the end of the file, so unterminated text fails here instead
    // of being read past it.
    if (!text || !memchr(text, 0, size_t(size - offset)))
        Fail("%s: text at %u does not end inside the file", what, offset);
    return reinterpret_cast<const char*>(text);
}

char* SequenceReader::CopyText(uint32_t offset, const char* what) const
{
    const char* text = Text(offset, what);
    return text ? String_Duplicate(text) : nullptr;
}
