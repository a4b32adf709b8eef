// Wide-character text formatting.
#pragma once

#include <cstddef>

// Formats into buffer (size wide characters, terminator included): the
// number of characters written, or -1 when the format fails or the text does
// not fit (the buffer then holds no partial text).
int String_FormatWide(wchar_t* buffer, size_t size, const wchar_t* format, ...);
