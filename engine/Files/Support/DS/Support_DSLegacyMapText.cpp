// The older textual map format: entries "f:key,value" where the flag digit
// says which fields are strings; a real field is the double's bits in hex,
// most significant first, a string field its bytes in hex.
#include <cstring>

#include "Files/Support/DS/Support_DSMap.h"
#include "Files/Support/DS/Support_DSText.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int kRealDigits = 16;

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool EndsField(char c)
{
    return c == ':' || c == ',' || c == '\0';
}

// Up to 16 digits, left-aligned in the 64 bits: missing low digits are 0.
bool ReadRealField(const char** cursor, RValue* out)
{
    const char* p = *cursor;
    uint64_t bits = 0;
    int digits = 0;
    for (; !EndsField(*p); ++p, ++digits) {
        const int digit = HexDigit(*p);
        if (digit < 0 || digits == kRealDigits)
            return false;
        bits |= uint64_t(digit) << (60 - 4 * digits);
    }
    double real;
    memcpy(&real, &bits, sizeof(real));
    RValue_SetReal(out, real);
    *cursor = p;
    return true;
}

bool ReadField(const char** cursor, bool isString, RValue* out)
{
    if (!isString)
        return ReadRealField(cursor, out);
    char* text = DS_ReadHexField(cursor);
    if (!text)
        return false;
    RValue_SetStringAdopt(out, text);
    return true;
}

}  // namespace

char* DS_ReadHexField(const char** cursor)
{
    const char* start = *cursor;
    const char* end = start;
    while (!EndsField(*end)) {
        if (HexDigit(*end) < 0)
            return nullptr;
        ++end;
    }
    const size_t pairs = size_t(end - start) / 2;
    auto* text = static_cast<char*>(LX_ALLOC(pairs + 1, true));
    if (!text)
        return nullptr;
    for (size_t i = 0; i < pairs; ++i)
        text[i] = char(HexDigit(start[2 * i]) << 4 | HexDigit(start[2 * i + 1]));
    *cursor = end;
    return text;
}

bool DsText_IsLegacyMapText(const char* text)
{
    return text && text[0] && text[1] == ':';
}

bool DsText_ReadLegacyMap(CDS_Map* map, const char* text)
{
    const char* p = text;
    for (;;) {
        const char flag = p[0];
        if (!flag || p[1] != ':')
            return false;
        p += 2;
        RValue key;
        RValue value;
        RValue_SetUndefined(&key);
        RValue_SetUndefined(&value);
        bool whole = ReadField(&p, flag & 1, &key);
        // An entry that ends after its key field is refused.
        if (whole && *p != '\0') {
            ++p;
            whole = ReadField(&p, flag & 2, &value);
        } else {
            whole = false;
        }
        if (whole)
            map->Append(DsMap_KeyHash(&key), &key, &value);
        RValue_Free(&key);
        RValue_Free(&value);
        if (!whole)
            return false;
        if (*p == '\0')
            return true;
        ++p;
    }
}
