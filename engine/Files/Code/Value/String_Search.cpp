/*
 * Searches UTF-8 texts by making one comparison at successive code point boundaries, forward for
 * the first match or a count, backward for the last. A position counter moves in step with the
 * pointer, so a match needs no recount. Skipping and measuring go through the text's record where
 * one is given.
 */
#include "Files/Code/Value/String_Search.h"

#include <cstring>

#include "Files/Base/UTF8.h"
#include "Files/Code/Value/String_Text.h"
#include "Files/Code/Value/String_Walk.h"

namespace {

bool MatchesAt(const char* p, const char* sub, int32_t subLength)
{
    return UTF8_CompareN(p, sub, subLength) == 0;
}

// Tests each position from p on; the 1-based position of the first match, or 0.
int32_t FirstMatchFrom(const char* p, int32_t position, const char* sub)
{
    const int32_t subLength = UTF8_Length(sub);
    for (; *p; UTF8_GetChar(&p), ++position) {
        if (MatchesAt(p, sub, subLength))
            return position;
    }
    return 0;
}

}  // namespace

int64_t String_OrdAt(const char* text, RefString* record, int64_t position)
{
    const int64_t index = position - 1 < 0 ? 0 : position - 1;
    const char* p = String_SkipChars(text, record, index);
    if (!*p)
        return -1;
    return UTF8_GetChar(&p);
}

int32_t String_ByteAt(const char* text, RefString* record, int64_t position)
{
    const auto length = int64_t(String_ByteCount(text, record));
    if (length == 0)
        return 0;
    int64_t index = position - 1;
    if (index < 0)
        index = 0;
    if (index >= length)
        index = length - 1;
    return static_cast<unsigned char>(text[index]);
}

int32_t String_Pos(const char* sub, const char* text)
{
    if (!*sub || !*text)
        return 0;
    return FirstMatchFrom(text, 1, sub);
}

// The start is a number of code points to skip: with start 2 the first position tested is 3, so a
// match at 2 itself is passed over.
int32_t String_PosExt(const char* sub, const char* text, RefString* record, int32_t start)
{
    if (!*text || start < 0)
        return 0;
    // Past the end nothing is tested, so the wrapped position of INT32_MAX is never returned.
    return FirstMatchFrom(String_SkipChars(text, record, start), int32_t(int64_t(start) + 1), sub);
}

int32_t String_LastPos(const char* sub, const char* text, RefString* record)
{
    if (!*text)
        return 0;
    const int32_t subLength = UTF8_Length(sub);
    // The count is also the position of the last code point, where p begins: 3 for the "c" of
    // "abc".
    int32_t position = String_CountChars(text, record);
    const char* p = UTF8_StepBack(text, text + String_ByteCount(text, record));
    for (;;) {
        if (MatchesAt(p, sub, subLength))
            return position;
        if (p == text)
            return 0;
        p = UTF8_StepBack(text, p);
        --position;
    }
}

int32_t String_LastPosExt(const char* sub, const char* text, RefString* record, int32_t start)
{
    const int32_t subLength = UTF8_Length(sub);
    const int32_t textLength = String_CountChars(text, record);
    if (start < 0 || subLength > textLength)
        return 0;
    // In "ababa" a match of "ab" can begin no later than 5 - 2 + 1 = 4, so start 5 tests 4, then
    // matches at 3.
    const int32_t last = textLength - subLength + 1;
    int32_t candidate = start < last ? start : last;
    const char* p = String_SkipChars(text, record, int64_t(candidate) - 1);
    for (;;) {
        if (MatchesAt(p, sub, subLength))
            return candidate;
        // Lowered before the test for the text's start: a failed search from 1 or later ends at 0,
        // while one from 0, which still tests the first code point, ends at -1.
        --candidate;
        if (p == text)
            return candidate;
        p = UTF8_StepBack(text, p);
    }
}

int32_t String_Count(const char* sub, const char* text)
{
    const int32_t subLength = UTF8_Length(sub);
    int32_t count = 0;
    // Moving one code point even after a match finds "aa" three times in "aaaa".
    for (const char* p = text; *p; UTF8_GetChar(&p)) {
        if (MatchesAt(p, sub, subLength))
            ++count;
    }
    return count;
}
