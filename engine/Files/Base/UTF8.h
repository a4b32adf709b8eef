// Reading and writing zero-terminated UTF-8 text one code point at a time.
// Only the well-formed reads validate: elsewhere malformed text is walked by
// the same lead-byte rule as well-formed text. A sequence cut short by the terminator ends at the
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

// The second byte each lead byte takes in well-formed UTF-8: the ranges leave
// out the overlong forms, the surrogates and the code points past U+10FFFF.
// Bytes that start no sequence have length 0.
struct UTF8_LeadForm {
    int32_t length;
    unsigned char low;
    unsigned char high;
};

inline UTF8_LeadForm UTF8_FormOf(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return {2, 0x80, 0xBF};
    if (lead == 0xE0)
        return {3, 0xA0, 0xBF};
    if (lead == 0xED)
        return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF)
        return {3, 0x80, 0xBF};
    if (lead == 0xF0)
        return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3)
        return {4, 0x80, 0xBF};
    if (lead == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0xFF, 0x00};
}

// The length of the well-formed sequence at p (1 for ASCII, NUL included)
// with its code point in code; 0 when p starts none: a stray continuation, an
// overlong form, a surrogate, a code point past U+10FFFF, or a sequence cut
// short by end (null: by the NUL).
inline int32_t UTF8_WellFormed(const char* p, const char* end, uint32_t* code)
{
    const auto lead = static_cast<unsigned char>(*p);
    if (lead < 0x80) {
        *code = lead;
        return 1;
    }
    const UTF8_LeadForm form = UTF8_FormOf(lead);
    const auto at = [p](int32_t n) { return static_cast<unsigned char>(p[n]); };
    const auto has = [p, end](int32_t n) { return !end || p + n < end; };
    if (form.length == 0 || !has(1) || at(1) < form.low || at(1) > form.high)
        return 0;
    uint32_t c = (uint32_t(lead) & (0x7Fu >> form.length)) << 6 | (at(1) & 0x3Fu);
    for (int32_t n = 2; n < form.length; ++n) {
        if (!has(n) || (at(n) & 0xC0) != 0x80)
            return 0;
        c = c << 6 | (at(n) & 0x3Fu);
    }
    *code = c;
    return form.length;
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
