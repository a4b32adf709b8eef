// Making new UTF-8 texts from old ones. Every routine returns a new block the
// caller frees, or a new string record with its text in its own block, or
// null after reporting a text that would be too long. Positions and counts
// are code points, the first at 1. A text may come with the string record
// that holds it (or null), whose walks keep what they find (String_Walk.h).
#pragma once

#include <cstdint>
#include <string_view>

struct RefString;

// The bytes of count code points from index, within the text itself.
std::string_view String_CopySpan(const char* text, RefString* record, int64_t index, int64_t count);
// Writes the code point at a 1-based position (below 1 the first) in UTF-8
// and returns its byte count; none past the end.
uint32_t String_CharAtBytes(const char* text, RefString* record, int64_t position, char out[4]);
// The text with the byte at a 1-based byte position, which lies within it, replaced.
char* String_SetByteAt(const char* text, int64_t position, uint8_t byte);
// The text without count code points from index; the code points after
// them are re-encoded.
RefString* String_Delete(const char* text, RefString* record, int64_t index, int64_t count);
// The text with sub inserted before index (clamped into the text).
RefString* String_Insert(const char* sub, const char* text, RefString* record, int64_t index);
// The text with the first (or every) occurrence of sub replaced.
RefString* String_Replace(const char* text, const char* sub, const char* replacement, bool all);
// The text count times; empty for a count below 1.
RefString* String_Repeat(const char* text, int64_t count);

enum StringFilter : uint32_t {
    STRING_FILTER_LETTERS = 1,
    STRING_FILTER_DIGITS = 2,
};
// Only the ASCII letters and/or digits of the text.
RefString* String_Filter(const char* text, uint32_t keep);
// Each "#" not preceded by a backslash becomes a carriage return and a line feed.
RefString* String_HashToNewline(const char* text);
// Writes a code point as one UTF-8 character and returns its byte count:
// values up to 127 (negative ones too) keep their low 7 bits; 0 writes none.
uint32_t String_EncodeCodePoint(int32_t code, char out[4]);
// The value written by printf's "%<width>.<decimals>f", width being
// total + decimals (+1 for the point); negative counts act as 0. Null after
// the report when the text would pass the limit.
RefString* String_FormatFixed(double value, int32_t total, int32_t decimals);
