#include "Files/Code/Value/String_Walk.h"

#include <cstring>

#include "Files/Base/UTF8.h"
#include "Files/Code/Value/RValue.h"
#include "Files/Code/Value/String_Text.h"

namespace {

// Reads the whole text once: a terminator anywhere but at length makes it
// irregular; otherwise any byte past 0x7F makes it wide.
StringWalkKind Classify(const RefString* record)
{
    if (strlen(record->text) != size_t(record->length))
        return STRING_WALK_IRREGULAR;
    const auto* bytes = reinterpret_cast<const unsigned char*>(record->text);
    unsigned char any = 0;
    // No early exit, so the loop runs many bytes at a time.
    for (int32_t i = 0; i < record->length; ++i)
        any |= bytes[i];
    return any & 0x80 ? STRING_WALK_WIDE : STRING_WALK_ASCII;
}

StringWalkKind KindOf(RefString* record)
{
    if (record->walkKind == STRING_WALK_UNTESTED)
        record->walkKind = Classify(record);
    return StringWalkKind(record->walkKind);
}

void ForgetPosition(RefString* record)
{
    record->walkChar = 0;
    record->walkByte = 0;
}

// The kind of a record whose own text is text, else irregular: such texts
// are walked from their start.
StringWalkKind KindFor(const char* text, RefString* record)
{
    return record && record->text == text ? KindOf(record) : STRING_WALK_IRREGULAR;
}

}  // namespace

bool String_WalkRegular(RefString* record)
{
    return record->text && KindOf(record) != STRING_WALK_IRREGULAR;
}

const char* String_SkipChars(const char* text, RefString* record, int64_t n)
{
    switch (KindFor(text, record)) {
    case STRING_WALK_ASCII:
        return n <= 0 ? text : n < record->length ? text + n : text + record->length;
    case STRING_WALK_WIDE:
        break;
    default:
        return UTF8_Skip(text, n);
    }
    if (n <= 0)
        return text;
    // A walk from the start passes the kept position on its way to n.
    const bool ahead = int64_t(record->walkChar) <= n;
    int64_t at = ahead ? int64_t(record->walkChar) : 0;
    const char* p = text + (ahead ? record->walkByte : 0);
    for (; at < n && *p; ++at)
        UTF8_GetChar(&p);
    record->walkChar = uint64_t(at);
    record->walkByte = uint64_t(p - text);
    return p;
}

int32_t String_CountChars(const char* text, RefString* record)
{
    switch (KindFor(text, record)) {
    case STRING_WALK_ASCII:
        return record->length;
    case STRING_WALK_WIDE:
        return int32_t(record->walkChar) + UTF8_Length(text + record->walkByte);
    default:
        return UTF8_Length(text);
    }
}

size_t String_ByteCount(const char* text, RefString* record)
{
    return KindFor(text, record) == STRING_WALK_IRREGULAR ? strlen(text) : size_t(record->length);
}

void String_WalkAppended(RefString* record, const char* bytes, size_t count, int32_t oldLength)
{
    unsigned char any = 0;
    for (size_t i = 0; i < count; ++i)
        any |= static_cast<unsigned char>(bytes[i]);
    if (record->walkKind == STRING_WALK_ASCII && !(any & 0x80))
        return;
    record->walkKind = STRING_WALK_WIDE;
    // A kept position before the old terminator was reached without reading
    // it; one at it may have ended a sequence the new bytes now continue.
    if (int64_t(record->walkByte) >= oldLength)
        ForgetPosition(record);
}
