/*
 * Gives the string builders their size check, their memory and two code point walks. Plain blocks
 * pass the size check before they are allocated, and a failure is reported under the running
 * builtin's name and returned as null. A record is made first, filled by its builder, then ended,
 * which sets its length.
 */
#include "Files/Code/Value/String_Text.h"

#include <cstring>

#include "Files/Base/UTF8.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value/RValue.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

const char* StringText_BuiltinName()
{
    return g_pCurrentBuiltin ? g_pCurrentBuiltin->name : "string";
}

void ReportNoMemory(uint64_t bytes)
{
    Error_Print("%s :: unable to allocate a string of %llu bytes", StringText_BuiltinName(),
                static_cast<unsigned long long>(bytes));
}

}  // namespace

bool String_CheckSize(uint64_t bytes)
{
    if (bytes <= STRING_MAX_BYTES)
        return true;
    Error_Print("%s :: resulting string of %llu bytes is longer than the limit of %llu bytes", StringText_BuiltinName(),
                static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(STRING_MAX_BYTES));
    return false;
}

RefString* String_NewRecord(uint64_t length)
{
    return RefString::Make(length);
}

void String_EndRecord(RefString* record, char* end)
{
    *end = '\0';
    record->length = int32_t(strlen(record->text));
}

char* String_AllocText(uint64_t length, uint64_t slack)
{
    // Checked before the sum below, so that adding the terminator cannot wrap; slack does not
    // count towards the limit.
    if (!String_CheckSize(length))
        return nullptr;
    auto* text = static_cast<char*>(LX_ALLOC(length + 1 + slack, false));
    if (!text)
        ReportNoMemory(length + 1 + slack);
    return text;
}

char* String_CopyBytes(const char* bytes, uint64_t count)
{
    char* text = String_AllocText(count, 0);
    if (!text)
        return nullptr;
    memcpy(text, bytes, count);
    text[count] = '\0';
    return text;
}

const char* UTF8_StepBack(const char* text, const char* p)
{
    if (p <= text)
        return text;
    --p;
    // Continuation bytes 0x80 to 0xBF are -128 to -65 when signed, so they are stepped over; a
    // lead byte such as 0xC3 is -61 and ends the loop.
    while (p > text && static_cast<signed char>(*p) < -64)
        --p;
    return p;
}

const char* UTF8_Skip(const char* text, int64_t n)
{
    for (int64_t i = 0; i < n && *text; ++i)
        UTF8_GetChar(&text);
    return text;
}
