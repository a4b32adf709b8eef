// Numbers to text with the shortest round-trip digits, and the predicates
// that text-to-number conversions use.
#pragma once

#include <cstddef>

// digits <= 0: the shortest digits that read back to the same double; else that
// many significant digits. Returns the terminator, or null when the buffer is too small.
char* Number_Format(char* buffer, const double* value, int digits, size_t bufferSize);
bool Number_IsHexDigit(char c, int n);
bool Number_IsWhitespace(int codePoint);
bool Double_IsNonFinite(const double* value);
