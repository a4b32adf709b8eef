// The growable text buffer behind the string builders, with the one size
// limit every builder checks before it allocates.
#pragma once

#include <cstdint>

// String records keep a 32-bit length: no text may be longer than this.
constexpr uint64_t STRING_MAX_BYTES = 0x7FFFFFFE;

// Bytes a rebuilt text may need beyond its source: re-encoding a sequence cut
// short by the terminator can write up to three bytes more than it read.
constexpr uint64_t STRING_REENCODE_SLACK = 4;

// True when a text of that many bytes may be made; otherwise reports
// "<builtin> :: ..." (the running builtin's name) and returns false.
bool String_CheckSize(uint64_t bytes);

// A zero-terminated text that grows by half as it is appended to. Its block
// is freed when the buffer goes out of scope unless Release took it.
class StringBuffer {
public:
    StringBuffer() = default;
    ~StringBuffer();
    StringBuffer(const StringBuffer&) = delete;
    StringBuffer& operator=(const StringBuffer&) = delete;

    // Room for that many more bytes and the terminator; false (reported) past the limit.
    bool Reserve(uint64_t extra);
    bool Append(const char* bytes, uint64_t count);
    bool AppendChar(uint32_t code);
    // The text, given up by the buffer; the caller frees it.
    char* Release();

    uint64_t Length() const { return m_length; }

private:
    char* m_data = nullptr;
    uint64_t m_length = 0;
    uint64_t m_capacity = 0;
};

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
