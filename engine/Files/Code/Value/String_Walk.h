// Character positions in a string record's text without a walk from its
// start each time. A record learns, on the first walk that reads it,
// whether its text is all ASCII, where a character is a byte; a text with
// other characters keeps the last position a walk reached and its byte
// offset, from which a later walk forward goes on. Every answer is the one
// a walk from the start by the lead-byte rule gives.
#pragma once

#include <cstddef>
#include <cstdint>

struct RefString;

// The kinds a record's walkKind holds.
enum StringWalkKind : uint8_t {
    STRING_WALK_UNTESTED,
    STRING_WALK_ASCII,
    STRING_WALK_WIDE,  // other characters; the terminator at length
    STRING_WALK_IRREGULAR,  // a zero byte before length, or none at it
};

// True when the record's text ends at its length, with no zero byte before
// it; found on the first call and kept.
bool String_WalkRegular(RefString* record);

// Past n code points of the text, stopping at its terminator (UTF8_Skip).
// Where the text is the record's own, the record answers from what its
// earlier walks found and keeps what this one finds.
const char* String_SkipChars(const char* text, RefString* record, int64_t n);
// The code points of the text (UTF8_Length).
int32_t String_CountChars(const char* text, RefString* record);
// The bytes before the text's terminator (strlen).
size_t String_ByteCount(const char* text, RefString* record);

// Keeps what walks found true after count bytes, none of them zero, were
// written over the terminator of a regular record's text, at oldLength.
void String_WalkAppended(RefString* record, const char* bytes, size_t count, int32_t oldLength);
