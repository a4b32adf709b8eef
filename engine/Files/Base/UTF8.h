// Reading and writing zero-terminated UTF-8 text one code point at a time.
// Nothing here validates: malformed text is walked by the same lead-byte rule
// as well-formed text. A sequence cut short by the terminator ends at the
// terminator, so no walk ever steps past the end of a text.
#pragma once

#include <cstdint>

// UTF8_GetChar for a lead byte past ASCII.
uint32_t UTF8_GetMultiByteChar(const char** cursor);
// The code point at the cursor; the cursor moves past it. An ASCII byte,
// the terminator included, needs no decoding.
inline uint32_t UTF8_GetChar(const char** cursor)
{
    const auto lead = static_cast<unsigned char>(**cursor);
    if (lead >= 0x80)
        return UTF8_GetMultiByteChar(cursor);
    ++*cursor;
    return lead;
}
// The code point of a well-formed sequence at the cursor, which moves past it
// (the terminator is 0 and stays put). A byte that starts no well-formed
// sequence (a stray continuation, an overlong form, a surrogate, a code point
// past U+10FFFF, a cut sequence) gives U+FFFD with valid false, and the cursor
// moves past that one byte.
uint32_t UTF8_GetValidChar(const char** cursor, bool* valid);
// The code point itself when UTF-8 can hold it, else U+FFFD (surrogates and
// numbers past U+10FFFF).
inline uint32_t UTF8_Encodable(uint32_t code)
{
    return code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ? 0xFFFD : code;
}
// Writes the code point's 1 to 4 bytes at the cursor and moves past them; no terminator.
void UTF8_PutChar(char** cursor, uint32_t code);
// Code points before the terminator.
int32_t UTF8_Length(const char* text);
// 0 when the first n code points are equal, else the difference of the first differing ones.
int32_t UTF8_CompareN(const char* a, const char* b, int32_t n);
// The last code point equal to c1 or c2 (the terminator included), or null.
const char* UTF8_FindLastOf(const char* text, int32_t c1, int32_t c2);
