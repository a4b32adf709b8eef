/*
 * Decodes, encodes, counts and searches UTF-8 text through a moving cursor. UTF8_Length and
 * UTF8_CompareN take a sequence's length from its lead byte, whereas UTF8_GetValidChar asks
 * UTF8_WellFormed and replaces what fails. UTF8_GetChar steps over a terminator it is called on,
 * so the loops here test for zero first.
 */
#include "Files/Base/UTF8.h"

namespace {

int SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    // 0xE2 has bit 0x20 set and gives 3, 0xC3 has not and gives 2; a stray continuation byte goes
    // through the same test.
    return (lead & 0x20) ? 3 : 2;
}

bool IsContinuation(char byte)
{
    // As signed values 0x80 to 0xBF are -128 to -65, so one comparison covers the range.
    return static_cast<signed char>(byte) < -64;
}

// The code point at p without moving.
uint32_t PeekChar(const char* p)
{
    return UTF8_GetChar(&p);
}

}  // namespace

uint32_t UTF8_GetMultiByteChar(const char** cursor)
{
    const auto* p = reinterpret_cast<const unsigned char*>(*cursor);
    const unsigned char lead = *p++;
    const int length = SequenceLength(lead);
    static constexpr unsigned char kLeadMask[5] = {0, 0xFF, 0x1F, 0x0F, 0x07};
    // For E2 82 AC the lead leaves 2, the second byte makes it 0x82 and the third 0x20AC.
    uint32_t code = lead & kLeadMask[length];
    for (int i = 1; i < length; ++i) {
        // A cut sequence: the missing bytes count as 0 and the cursor stays on the terminator.
        const unsigned char next = *p;
        if (next != 0)
            ++p;
        code = (code << 6) | (next & 0x3F);
    }
    *cursor = reinterpret_cast<const char*>(p);
    return code;
}

uint32_t UTF8_GetValidChar(const char** cursor, bool* valid)
{
    uint32_t code = 0;
    const int32_t length = UTF8_WellFormed(*cursor, nullptr, &code);
    *valid = length > 0;
    if (!*valid) {
        // The terminator counts as well-formed, so the byte skipped here is never it.
        ++*cursor;
        return 0xFFFD;
    }
    if (code != 0)
        *cursor += length;
    return code;
}

void UTF8_PutChar(char** cursor, uint32_t code)
{
    auto* p = reinterpret_cast<unsigned char*>(*cursor);
    if (code < 0x80) {
        *p++ = static_cast<unsigned char>(code);
    } else if (code < 0x800) {
        *p++ = static_cast<unsigned char>(0xC0 | ((code >> 6) & 0x1F));
        *p++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *p++ = static_cast<unsigned char>(0xE0 | ((code >> 12) & 0x0F));
        *p++ = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
        *p++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
    } else {
        *p++ = static_cast<unsigned char>(0xF0 | ((code >> 18) & 0x07));
        *p++ = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
        *p++ = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
        *p++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
    }
    *cursor = reinterpret_cast<char*>(p);
}

int32_t UTF8_Length(const char* text)
{
    int32_t count = 0;
    while (*text) {
        UTF8_GetChar(&text);
        ++count;
    }
    return count;
}

int32_t UTF8_CompareN(const char* a, const char* b, int32_t n)
{
    int32_t compared = 0;
    while (*a && *b && compared < n) {
        const uint32_t ca = UTF8_GetChar(&a);
        const uint32_t cb = UTF8_GetChar(&b);
        if (ca != cb)
            return int32_t(ca - cb);
        ++compared;
    }
    // Tested before peeking, so code points beyond the first n cannot decide.
    if (compared >= n)
        return 0;
    // One text ended first; an ended text counts as 0.
    return int32_t(PeekChar(a) - PeekChar(b));
}

const char* UTF8_FindLastOf(const char* text, int32_t c1, int32_t c2)
{
    const char* p = text;
    while (*p)
        ++p;
    for (;;) {
        // The first pass looks at the terminator itself, so a c1 or c2 of 0 matches there.
        const int32_t code = int32_t(PeekChar(p));
        if (code == c1 || code == c2)
            return p;
        if (p == text)
            return nullptr;
        --p;
        while (p > text && IsContinuation(*p))
            --p;
    }
}
