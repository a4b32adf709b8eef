#include "Files/Code/Value/String_Build.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Files/Base/UTF8.h"
#include "Files/Code/Value/RValue.h"
#include "Files/Code/Value/String_Search.h"
#include "Files/Code/Value/String_Text.h"
#include "Files/Code/Value/String_Walk.h"
#include "Platform/ErrorPrint.h"

namespace {

// A double's fraction ends within 1074 binary places, so its decimal
// expansion ends within 1074 decimal places.
constexpr int32_t kExactDecimals = 1074;
// A sign, 309 integer digits, the point and those decimals, with room to spare.
constexpr size_t kFixedHeadBytes = 1400;

// True for the byte of a one-byte code point other than the terminator: it
// re-encodes as itself, so a run of such bytes is appended as it stands.
bool IsAsciiByte(char c)
{
    return uint8_t(c) - 1u < 0x7Fu;
}

// Past the bytes from p, before end, that carry on a run of such bytes
// other than stop: eight bytes a step once the run is long.
const char* AsciiRunRest(const char* p, const char* end, char stop)
{
    // A byte at a time first: the runs between the words of another script are short.
    for (int i = 0; i < 8; ++i, ++p) {
        if (p == end || !IsAsciiByte(*p) || *p == stop)
            return p;
    }
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHighs = kOnes << 7;
    // No byte of a word is 0 or past 0x7F when subtracting 1 from each sets
    // no high bit, nor does the word itself; a byte equal to stop is 0 once
    // the word is xored with stops.
    const uint64_t stops = kOnes * uint8_t(IsAsciiByte(stop) ? stop : 0);
    const auto inRun = [](uint64_t word) { return !((word | (word - kOnes)) & kHighs); };
    for (uint64_t word; end - p >= 8; p += 8) {
        memcpy(&word, p, 8);
        if (!inRun(word) || !inRun(word ^ stops))
            break;
    }
    while (p < end && IsAsciiByte(*p) && *p != stop)
        ++p;
    return p;
}

// Past the run of such bytes from p that are not stop; p itself where none
// starts there, as at most code points of a text in another script, which
// then cost one test.
[[gnu::always_inline]] inline const char* AsciiRunEnd(const char* p, const char* end, char stop)
{
    if (p == end || !IsAsciiByte(*p) || *p == stop)
        return p;
    return AsciiRunRest(p + 1, end, stop);
}

// Appends the code points of [p, end) re-encoded, end being a code point boundary of the walk.
template <typename Sink>
void AppendReencoded(Sink& out, const char* p, const char* end)
{
    while (p < end && *p) {
        const char* run = AsciiRunEnd(p, end, '\0');
        if (run == p) {
            out.AppendChar(UTF8_GetChar(&p));
            continue;
        }
        out.Append(p, uint64_t(run - p));
        p = run;
    }
}

// Counts the bytes a text would take, past the limit too, so that the limit
// is checked once against the true size and a record of the exact length
// can be made before the text is written.
class StringMeasure {
public:
    void Append(const char*, uint64_t count) { m_length += count; }
    void AppendChar(uint32_t code)
    {
        char encoded[4];
        char* end = encoded;
        UTF8_PutChar(&end, code);
        m_length += uint64_t(end - encoded);
    }
    uint64_t Length() const { return m_length; }

private:
    uint64_t m_length = 0;
};

// Writes into a record made for the length a StringMeasure found.
class RecordWriter {
public:
    explicit RecordWriter(RefString* record) : m_cursor(record->text) { }
    void Append(const char* bytes, uint64_t count)
    {
        memcpy(m_cursor, bytes, count);
        m_cursor += count;
    }
    void AppendChar(uint32_t code) { UTF8_PutChar(&m_cursor, code); }
    char* End() const { return m_cursor; }

private:
    char* m_cursor;
};

// Runs build once to measure its text and once to write it into a record
// of that length; null when the text would pass the limit (reported with
// its whole size).
template <typename Build>
RefString* BuildRecord(Build build)
{
    StringMeasure measure;
    build(measure);
    RefString* record = String_NewRecord(measure.Length());
    if (!record)
        return nullptr;
    RecordWriter writer(record);
    build(writer);
    String_EndRecord(record, writer.End());
    return record;
}

template <typename Sink>
void ReplaceInto(Sink& out, const char* text, std::string_view sub, std::string_view replacement, bool all)
{
    const char* p = text;
    const char* const end = text + strlen(text);
    while (*p) {
        if (*p == sub[0] && strncmp(p, sub.data(), sub.size()) == 0) {
            out.Append(replacement.data(), replacement.size());
            p += sub.size();
            if (!all) {
                out.Append(p, uint64_t(end - p));
                return;
            }
            continue;
        }
        // No match starts inside a run without the substring's first byte.
        const char* run = AsciiRunEnd(p, end, sub[0]);
        if (run == p) {
            out.AppendChar(UTF8_GetChar(&p));
            continue;
        }
        out.Append(p, uint64_t(run - p));
        p = run;
    }
}

template <typename Sink>
void HashToNewlineInto(Sink& out, const char* text)
{
    bool afterBackslash = false;
    const char* const end = text + strlen(text);
    for (const char* p = text; *p;) {
        const char* run = AsciiRunEnd(p, end, '#');
        if (run != p) {
            out.Append(p, uint64_t(run - p));
            afterBackslash = run[-1] == '\\';
            p = run;
            continue;
        }
        const uint32_t code = UTF8_GetChar(&p);
        if (code == '#') {
            if (afterBackslash)
                out.Append("#", 1);
            else
                out.Append("\r\n", 2);
            afterBackslash = false;
        } else {
            out.AppendChar(code);
            afterBackslash = code == '\\';
        }
    }
}

// The bytes of the code points from p to the terminator, re-encoded.
uint64_t ReencodedBytes(const char* p)
{
    uint64_t bytes = 0;
    while (*p) {
        char encoded[4];
        char* end = encoded;
        UTF8_PutChar(&end, UTF8_GetChar(&p));
        bytes += uint64_t(end - encoded);
    }
    return bytes;
}

bool IsKept(uint32_t code, uint32_t keep)
{
    const bool letter = (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
    const bool digit = code >= '0' && code <= '9';
    return ((keep & STRING_FILTER_LETTERS) && letter) || ((keep & STRING_FILTER_DIGITS) && digit);
}

}  // namespace

std::string_view String_CopySpan(const char* text, RefString* record, int64_t index, int64_t count)
{
    // Both ends from the start of the text, so that a record serves each.
    const int64_t skipped = index - 1 < 0 ? 0 : index - 1;
    const char* start = String_SkipChars(text, record, skipped);
    const char* end = count <= 0 ? start : String_SkipChars(text, record, skipped + count);
    return {start, size_t(end - start)};
}

uint32_t String_CharAtBytes(const char* text, RefString* record, int64_t position, char out[4])
{
    const int64_t code = String_OrdAt(text, record, position);
    if (code < 0)
        return 0;
    char* cursor = out;
    UTF8_PutChar(&cursor, uint32_t(code));
    return uint32_t(cursor - out);
}

char* String_SetByteAt(const char* text, int64_t position, uint8_t byte)
{
    char* copy = String_CopyBytes(text, strlen(text));
    if (copy)
        copy[position - 1] = char(byte);
    return copy;
}

RefString* String_Delete(const char* text, RefString* record, int64_t index, int64_t count)
{
    const int64_t length = String_CountChars(text, record);
    if (count <= 0 || index <= 0 || index - 1 >= length)
        return RefString::Copy(text, strlen(text));
    const int64_t start = index - 1;
    const int64_t removed = length - start < count ? length - start : count;
    const char* cut = String_SkipChars(text, record, start);
    const char* rest = String_SkipChars(text, record, start + removed);
    const auto kept = uint64_t(cut - text);
    RefString* result = String_NewRecord(kept + ReencodedBytes(rest));
    if (!result)
        return nullptr;
    memcpy(result->text, text, kept);
    char* write = result->text + kept;
    while (*rest)
        UTF8_PutChar(&write, UTF8_GetChar(&rest));
    String_EndRecord(result, write);
    return result;
}

RefString* String_Insert(const char* sub, const char* text, RefString* record, int64_t index)
{
    const int64_t length = String_CountChars(text, record);
    int64_t kept = index - 1;
    kept = kept < 0 ? 0 : kept > length ? length : kept;
    const uint64_t subBytes = strlen(sub);
    const char* split = String_SkipChars(text, record, kept);
    return BuildRecord([&](auto& out) {
        AppendReencoded(out, text, split);
        out.Append(sub, subBytes);
        AppendReencoded(out, split, split + strlen(split));
    });
}

RefString* String_Replace(const char* text, const char* sub, const char* replacement, bool all)
{
    if (!*sub)
        return RefString::Copy(text, strlen(text));
    return BuildRecord([&](auto& out) { ReplaceInto(out, text, sub, replacement, all); });
}

RefString* String_Repeat(const char* text, int64_t count)
{
    const uint64_t length = strlen(text);
    if (count <= 0 || length == 0)
        return RefString::Copy("", 0);
    const uint64_t times = uint64_t(count);
    if (times > STRING_MAX_BYTES / length) {
        String_CheckSize(times > UINT64_MAX / length ? UINT64_MAX : times * length);
        return nullptr;
    }
    const uint64_t total = times * length;
    RefString* record = String_NewRecord(total);
    if (!record)
        return nullptr;
    char* grown = record->text;
    memcpy(grown, text, length);
    // Doubling copies: each pass copies what is already there.
    uint64_t filled = length;
    while (filled < total) {
        const uint64_t chunk = filled < total - filled ? filled : total - filled;
        memcpy(grown + filled, grown, chunk);
        filled += chunk;
    }
    grown[total] = '\0';
    return record;
}

RefString* String_Filter(const char* text, uint32_t keep)
{
    uint64_t kept = 0;
    for (const char* p = text; *p;)
        kept += IsKept(UTF8_GetChar(&p), keep) ? 1 : 0;
    RefString* record = String_NewRecord(kept);
    if (!record)
        return nullptr;
    char* write = record->text;
    for (const char* p = text; *p;) {
        const uint32_t code = UTF8_GetChar(&p);
        if (IsKept(code, keep))
            *write++ = char(code);
    }
    *write = '\0';
    return record;
}

RefString* String_HashToNewline(const char* text)
{
    return BuildRecord([&](auto& out) { HashToNewlineInto(out, text); });
}

uint32_t String_EncodeCodePoint(int32_t code, char out[4])
{
    char* cursor = out;
    if (code <= 127) {
        const char byte = char(code & 0x7F);
        if (byte)
            *cursor++ = byte;
    } else {
        UTF8_PutChar(&cursor, uint32_t(code));
    }
    return uint32_t(cursor - out);
}

RefString* String_FormatFixed(double value, int32_t total, int32_t decimals)
{
    if (total < 0)
        total = 0;
    if (decimals < 0)
        decimals = 0;
    const uint64_t width = uint64_t(total) + uint64_t(decimals) + (decimals > 0 ? 1 : 0);
    // The C library is asked for the digits a double can hold; past them
    // every digit is 0 and is written here, so no precision costs more than
    // the text it makes.
    const int32_t asked = std::min(decimals, kExactDecimals);
    char head[kFixedHeadBytes];
    const int headLength = snprintf(head, sizeof(head), "%.*f", int(asked), value);
    if (headLength < 0 || size_t(headLength) >= sizeof(head)) {
        Error_Print("string_format :: unable to format %d decimals", int(decimals));
        return nullptr;
    }
    // Infinities and NaN take no digits after a point.
    const uint64_t zeros = std::isfinite(value) ? uint64_t(decimals - asked) : 0;
    const uint64_t body = uint64_t(headLength) + zeros;
    const uint64_t length = std::max(width, body);
    RefString* record = String_NewRecord(length);
    if (!record)
        return nullptr;
    char* write = record->text;
    memset(write, ' ', length - body);
    write += length - body;
    memcpy(write, head, size_t(headLength));
    write += headLength;
    memset(write, '0', zeros);
    write[zeros] = '\0';
    return record;
}
