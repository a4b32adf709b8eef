// Comparing texts with the case of A to Z ignored, byte by byte: every
// other byte, those of UTF-8 sequences included, compares as it is, and no
// locale is consulted.
#pragma once

#include <cstddef>
#include <cstdint>

// 0 when the texts are equal ignoring the case of A to Z; else the difference
// of the first differing bytes, taken unsigned, with A to Z as a to z.
int32_t Text_CompareNoCase(const char* a, const char* b);
// The same over at most the first n bytes of each.
int32_t Text_CompareNoCaseN(const char* a, const char* b, size_t n);
