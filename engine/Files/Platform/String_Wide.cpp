/*
 * Wraps vswprintf with a buffer check and a defined result on failure.
 */
#include "Files/Platform/String_Wide.h"

#include <cstdarg>
#include <cwchar>

int String_FormatWide(wchar_t* buffer, size_t size, const wchar_t* format, ...)
{
    if (!buffer || size == 0)
        return -1;
    va_list args;
    va_start(args, format);
    const int written = vswprintf(buffer, size, format, args);
    va_end(args);
    // A failed call may leave part of the text behind.
    if (written < 0)
        buffer[0] = L'\0';
    return written;
}
