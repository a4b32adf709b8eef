// Measuring and searching UTF-8 texts. Positions count code points from 1;
// a substring matches where all its code points follow in order. A text
// may come with the string record that holds it (or null), whose walks keep
// what they find (String_Walk.h).
#pragma once

#include <cstdint>

struct RefString;

// The code point at a 1-based position (below 1 reads the first), or -1 past the end.
int64_t String_OrdAt(const char* text, RefString* record, int64_t position);
// The byte at a 1-based byte position, clamped into the text; 0 for an empty text.
int32_t String_ByteAt(const char* text, RefString* record, int64_t position);

// 1-based position of the first match, or 0; an empty text or substring gives 0.
int32_t String_Pos(const char* sub, const char* text);
// The first match after position start, counted from the start of the text, or 0.
int32_t String_PosExt(const char* sub, const char* text, RefString* record, int32_t start);
// 1-based position of the last match, or 0.
int32_t String_LastPos(const char* sub, const char* text, RefString* record);
// The last match beginning at or before position start: 0 or -1 when none (see the tests).
int32_t String_LastPosExt(const char* sub, const char* text, RefString* record, int32_t start);
// Matches, overlapping ones included; an empty substring counts the code points.
int32_t String_Count(const char* sub, const char* text);
