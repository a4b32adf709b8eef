// The one size limit every string builder checks before it allocates, and
// the blocks and records the builders make their texts in.
#pragma once

#include <cstdint>

// String records keep a 32-bit length: no text may be longer than this.
constexpr uint64_t STRING_MAX_BYTES = 0x7FFFFFFE;

// True when a text of that many bytes may be made; otherwise reports
// "<builtin> :: ..." (the running builtin's name) and returns false.
bool String_CheckSize(uint64_t bytes);

struct RefString;

// A new string record with room in its own block for a text of that length
// and its terminator; null (reported) past the limit.
RefString* String_NewRecord(uint64_t length);
// Ends a record's text at end, its length what the text reads up to its first
// zero byte, as a text adopted by a record would have.
void String_EndRecord(RefString* record, char* end);

// A new block for a text of that length, its terminator and slack bytes;
// null (reported) past the limit or when memory runs out.
char* String_AllocText(uint64_t length, uint64_t slack);
// A new block holding the bytes and a terminator; null (reported) past the limit.
char* String_CopyBytes(const char* bytes, uint64_t count);

// The first byte of the code point before p, never before text.
const char* UTF8_StepBack(const char* text, const char* p);
// Past n code points, stopping at the terminator.
const char* UTF8_Skip(const char* text, int64_t n);
