#include "Files/Code/Value/String_Build.h"

#include <cstdio>
#include <cstring>

#include "Files/Base/UTF8.h"
#include "Files/Code/Value/String_Search.h"
#include "Files/Code/Value/String_Text.h"
#include "Platform/ErrorPrint.h"

namespace {

// Appends the code points of [p, end) re-encoded, end being a code point boundary of the walk.
bool AppendReencoded(StringBuffer& out, const char* p, const char* end)
{
    while (p < end && *p) {
        if (!out.AppendChar(UTF8_GetChar(&p)))
            return false;
    }
    return true;
}

bool AppendRest(StringBuffer& out, const char* p)
{
    return out.Append(p, strlen(p));
}

bool IsKept(uint32_t code, uint32_t keep)
{
    const bool letter = (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
    const bool digit = code >= '0' && code <= '9';
    return ((keep & STRING_FILTER_LETTERS) && letter) || ((keep & STRING_FILTER_DIGITS) && digit);
}

}  // namespace

std::string_view String_CopySpan(const char* text, int64_t index, int64_t count)
{
    const char* start = UTF8_Skip(text, index - 1);
    const char* end = UTF8_Skip(start, count);
    return {start, size_t(end - start)};
}

uint32_t String_CharAtBytes(const char* text, int64_t position, char out[4])
{
    const int64_t code = String_OrdAt(text, position);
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

void UTF8_DeleteRange(char* text, int64_t index, int64_t count)
{
    const int64_t length = UTF8_Length(text);
    if (count <= 0 || index <= 0 || index - 1 >= length)
        return;
    const int64_t start = index - 1;
    const int64_t removed = length - start < count ? length - start : count;
    char* write = const_cast<char*>(UTF8_Skip(text, start));
    const char* read = UTF8_Skip(write, removed);
    while (*read)
        UTF8_PutChar(&write, UTF8_GetChar(&read));
    *write = '\0';
}

char* String_Delete(const char* text, int64_t index, int64_t count)
{
    const uint64_t length = strlen(text);
    char* copy = String_AllocText(length, STRING_REENCODE_SLACK);
    if (!copy)
        return nullptr;
    memcpy(copy, text, length + 1);
    UTF8_DeleteRange(copy, index, count);
    return copy;
}

char* String_Insert(const char* sub, const char* text, int64_t index)
{
    const int64_t length = UTF8_Length(text);
    int64_t kept = index - 1;
    kept = kept < 0 ? 0 : kept > length ? length : kept;
    const uint64_t subBytes = strlen(sub);
    StringBuffer out;
    if (!out.Reserve(subBytes + strlen(text) + STRING_REENCODE_SLACK))
        return nullptr;
    const char* split = UTF8_Skip(text, kept);
    if (!AppendReencoded(out, text, split) || !out.Append(sub, subBytes) ||
        !AppendReencoded(out, split, split + strlen(split)))
        return nullptr;
    return out.Release();
}

char* String_Replace(const char* text, const char* sub, const char* replacement, bool all)
{
    const uint64_t subBytes = strlen(sub);
    if (subBytes == 0)
        return String_CopyBytes(text, strlen(text));
    const uint64_t replacementBytes = strlen(replacement);
    StringBuffer out;
    if (!out.Reserve(strlen(text) + STRING_REENCODE_SLACK))
        return nullptr;
    const char* p = text;
    while (*p) {
        if (*p == *sub && strncmp(p, sub, subBytes) == 0) {
            if (!out.Append(replacement, replacementBytes))
                return nullptr;
            p += subBytes;
            if (!all)
                return AppendRest(out, p) ? out.Release() : nullptr;
            continue;
        }
        if (!out.AppendChar(UTF8_GetChar(&p)))
            return nullptr;
    }
    return out.Release();
}

char* String_Repeat(const char* text, int64_t count)
{
    const uint64_t length = strlen(text);
    if (count <= 0 || length == 0)
        return String_CopyBytes("", 0);
    const uint64_t times = uint64_t(count);
    if (times > STRING_MAX_BYTES / length) {
        String_CheckSize(times > UINT64_MAX / length ? UINT64_MAX : times * length);
        return nullptr;
    }
    const uint64_t total = times * length;
    char* grown = String_AllocText(total, 0);
    if (!grown)
        return nullptr;
    memcpy(grown, text, length);
    // Doubling copies: each pass copies what is already there.
    uint64_t filled = length;
    while (filled < total) {
        const uint64_t chunk = filled < total - filled ? filled : total - filled;
        memcpy(grown + filled, grown, chunk);
        filled += chunk;
    }
    grown[total] = '\0';
    return grown;
}

char* String_Filter(const char* text, uint32_t keep)
{
    StringBuffer out;
    if (!out.Reserve(strlen(text)))
        return nullptr;
    for (const char* p = text; *p;) {
        const uint32_t code = UTF8_GetChar(&p);
        if (IsKept(code, keep)) {
            const char byte = char(code);
            out.Append(&byte, 1);
        }
    }
    return out.Release();
}

char* String_HashToNewline(const char* text)
{
    StringBuffer out;
    if (!out.Reserve(strlen(text) + STRING_REENCODE_SLACK))
        return nullptr;
    bool afterBackslash = false;
    for (const char* p = text; *p;) {
        const uint32_t code = UTF8_GetChar(&p);
        bool appended;
        if (code == '#') {
            appended = afterBackslash ? out.Append("#", 1) : out.Append("\r\n", 2);
            afterBackslash = false;
        } else {
            appended = out.AppendChar(code);
            afterBackslash = code == '\\';
        }
        if (!appended)
            return nullptr;
    }
    return out.Release();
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

char* String_FormatFixed(double value, int32_t total, int32_t decimals)
{
    if (total < 0)
        total = 0;
    if (decimals < 0)
        decimals = 0;
    const int64_t width = int64_t(total) + decimals + (decimals > 0 ? 1 : 0);
    if (!String_CheckSize(uint64_t(width)))
        return nullptr;
    const int length = snprintf(nullptr, 0, "%*.*f", int(width), int(decimals), value);
    if (length < 0) {
        Error_Print("string_format :: unable to format %d decimals in a width of %lld", int(decimals),
                    static_cast<long long>(width));
        return nullptr;
    }
    char* text = String_AllocText(uint64_t(length), 0);
    if (!text)
        return nullptr;
    snprintf(text, size_t(length) + 1, "%*.*f", int(width), int(decimals), value);
    return text;
}
