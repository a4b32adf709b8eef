// The JSON reader: a state machine over the text, one UTF-8 code point at a
// time, with a stack of 128 levels. Beyond strict JSON it takes strings and
// keys between apostrophes, comments, a comma before a closing bracket or
// brace, and the literals in any letter case; it stops after the first
// complete value.
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "Files/Base/UTF8.h"
#include "Files/Support/Json/Support_Json.h"
#include "Files/Support/Json/Support_JsonArena.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

// The reader's states and the levels of its stack; json_tokener holds them,
// so they are not file-local.
enum class JsonTokenerState : int32_t {
    EatWhitespace,
    Start,
    Finish,
    Null,
    CommentStart,
    Comment,
    CommentEol,
    CommentEnd,
    String,
    StringEscape,
    EscapeUnicode,
    // After the high half of a surrogate pair: the backslash, then the 'u',
    // of the low half's escape.
    EscapeLowBackslash,
    EscapeLowU,
    Boolean,
    Number,
    Array,
    ArrayAdd,
    ArraySep,
    ObjectFieldStart,
    ObjectField,
    ObjectFieldEnd,
    ObjectValue,
    ObjectValueAdd,
    ObjectSep,
};

struct JsonTokenerLevel {
    JsonTokenerState state;
    JsonTokenerState savedState;
    json_value* current;
    char* key;
    // An object's first member among the tokener's pending ones.
    int32_t firstMember;
};

namespace {

const char* const kErrorTexts[] = {
    "success",
    "continue",
    "nesting to deep",
    "unexpected end of data",
    "unexpected character",
    "null expected",
    "boolean expected",
    "number expected",
    "array value separator ',' expected",
    "quoted object property name expected",
    "object property name separator ':' expected",
    "object value separator ',' expected",
    "invalid string sequence",
    "expected comment",
    "out of memory",
};

// White space as the C library counts it in its own locale.
bool IsSpace(uint32_t c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Whether the code point at position `at` of a literal spelt in any letter
// case goes on matching it; past its end everything does.
bool LiteralGoesOn(const char* literal, int32_t at, uint32_t c)
{
    if (literal[at] == '\0')
        return true;
    const uint32_t lower = c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    return lower == uint32_t(static_cast<unsigned char>(literal[at]));
}

bool IsNumberChar(uint32_t c)
{
    return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
}

int HexValue(uint32_t c)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'a' && c <= 'f')
        return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return int(c - 'A' + 10);
    return -1;
}

}  // namespace

struct json_tokener {
    json_textbuf* text;
    // Where the values and keys are made; the tokener's hold goes with it.
    JsonArena* arena;
    int32_t depth;
    bool isDouble;
    int32_t counter;
    // The boolean being read is spelt "true" (else "false").
    bool literalTrue;
    int32_t offset;
    int32_t error;
    uint32_t codePoint;
    // The high half of a surrogate pair whose low half is due; 0 when none.
    uint32_t highSurrogate;
    uint32_t quote;
    // The members of the objects being read, innermost last: each object
    // takes its own when it closes, in one block of the size it needs.
    JsonMember* members;
    int32_t memberCount;
    int32_t memberCapacity;
    JsonTokenerLevel stack[JSON_TOKENER_MAX_DEPTH];
};

namespace {

void ResetLevel(json_tokener* tok, int32_t depth)
{
    using enum JsonTokenerState;
    JsonTokenerLevel& level = tok->stack[depth];
    level.state = EatWhitespace;
    level.savedState = Start;
    // The value and the key are the arena's.
    level.current = nullptr;
    level.key = nullptr;
}

// The code point at p and its length in bytes, never reading past the end
// (a NUL, or the given length). Only a whole, well-formed sequence is one
// code point: a byte of anything else (cut short, overlong, a surrogate, a
// byte no sequence starts with) stands for itself, a code point of 0x80 or
// more that nothing compares with. So no byte past 0x7F ends a string or
// starts an escape, and a string of bytes that are no UTF-8 (text from a peer,
// bytes a buffer gave) reads back byte for byte.
uint32_t JsonTokener_Decode(const char* p, const char* end, int32_t* length)
{
    uint32_t code = 0;
    *length = UTF8_WellFormed(p, end, &code);
    if (*length > 0)
        return code;
    *length = 1;
    return static_cast<unsigned char>(*p);
}

// ASCII without a call.
inline uint32_t DecodeAt(const char* p, const char* end, int32_t* length)
{
    const auto lead = static_cast<unsigned char>(*p);
    if (lead < 0x80) {
        *length = 1;
        return lead;
    }
    return JsonTokener_Decode(p, end, length);
}

int AppendUtf8(json_textbuf* text, uint32_t c)
{
    char bytes[4];
    int32_t n;
    if (c < 0x80) {
        bytes[0] = char(c);
        n = 1;
    } else if (c < 0x800) {
        bytes[0] = char(0xC0 | (c >> 6));
        bytes[1] = char(0x80 | (c & 0x3F));
        n = 2;
    } else if (c < 0x10000) {
        bytes[0] = char(0xE0 | (c >> 12));
        bytes[1] = char(0x80 | ((c >> 6) & 0x3F));
        bytes[2] = char(0x80 | (c & 0x3F));
        n = 3;
    } else {
        bytes[0] = char(0xF0 | (c >> 18));
        bytes[1] = char(0x80 | ((c >> 12) & 0x3F));
        bytes[2] = char(0x80 | ((c >> 6) & 0x3F));
        bytes[3] = char(0x80 | (c & 0x3F));
        n = 4;
    }
    return json_textbuf_append(text, bytes, n);
}

// Stands for a surrogate half that has no partner: its own bytes would not
// be UTF-8.
constexpr uint32_t kReplacementCharacter = 0xFFFD;

bool IsHighSurrogate(uint32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(uint32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// A pending high half without its low half becomes the replacement character.
int FlushHighSurrogate(json_tokener* tok)
{
    if (!tok->highSurrogate)
        return 0;
    tok->highSurrogate = 0;
    return AppendUtf8(tok->text, kReplacementCharacter);
}

// The code point of a finished \u escape: a high half waits for its low
// half, the two make one character, and a half without its partner becomes
// the replacement character.
int AppendEscaped(json_tokener* tok, uint32_t c)
{
    if (tok->highSurrogate && IsLowSurrogate(c)) {
        const uint32_t joined = 0x10000 + ((tok->highSurrogate - 0xD800) << 10) + (c - 0xDC00);
        tok->highSurrogate = 0;
        return AppendUtf8(tok->text, joined);
    }
    if (FlushHighSurrogate(tok) < 0)
        return -1;
    if (IsHighSurrogate(c)) {
        tok->highSurrogate = c;
        return 0;
    }
    return AppendUtf8(tok->text, IsLowSurrogate(c) ? kReplacementCharacter : c);
}

// A run that is all of -digits or -digits.digits, short enough to be read
// exactly: at most 15 digits (below 2^53) and, with a fraction, their
// integer divided by a power of ten, which one division rounds as the full
// reader would. False for any other run.
bool ReadPlainNumber(const char* first, const char* last, double* d)
{
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool negative = first < last && *first == '-';
    const char* p = negative ? first + 1 : first;
    uint64_t digits = 0;
    int count = 0;
    int fraction = -1;
    for (; p < last; ++p) {
        if (*p == '.' && fraction < 0 && count > 0) {
            fraction = 0;
            continue;
        }
        if (*p < '0' || *p > '9' || count == 15)
            return false;
        digits = digits * 10 + uint64_t(*p - '0');
        ++count;
        if (fraction >= 0)
            ++fraction;
    }
    if (count == 0 || fraction == 0)
        return false;
    const double value = fraction > 0 ? double(digits) / kPowers[fraction] : double(digits);
    *d = negative ? -value : value;
    return true;
}

// The number's text as a number: an integer in the int range becomes an
// int, any other a double of its value; a double is read as one. The longest
// valid prefix counts. Integers past the 64-bit range are read as doubles.
json_value* ConvertNumber(const json_tokener* tok, const char* first, const char* last, bool* failed)
{
    *failed = false;
    double plain;
    if (ReadPlainNumber(first, last, &plain)) {
        if (!tok->isDouble && plain >= INT32_MIN && plain <= INT32_MAX)
            return JsonValue_NewIntIn(tok->arena, int32_t(plain));
        return JsonValue_NewDoubleIn(tok->arena, plain);
    }
    if (!tok->isDouble) {
        int64_t i = 0;
        const std::from_chars_result read = std::from_chars(first, last, i);
        if (read.ec == std::errc())
            return i >= INT32_MIN && i <= INT32_MAX ? JsonValue_NewIntIn(tok->arena, int32_t(i))
                                                    : JsonValue_NewDoubleIn(tok->arena, double(i));
        if (read.ec != std::errc::result_out_of_range) {
            *failed = true;
            return nullptr;
        }
    }
    double d = 0.0;
    const std::from_chars_result read = std::from_chars(first, last, d);
    if (read.ec == std::errc::invalid_argument) {
        *failed = true;
        return nullptr;
    }
    // Past the double range: infinity or zero with the sign, as the C reader gives.
    if (read.ec == std::errc::result_out_of_range)
        d = strtod(first, nullptr);
    return JsonValue_NewDoubleIn(tok->arena, d);
}

// Moves past the ASCII bytes of a string that only pass into it (not the
// quote, a backslash or a NUL), short of the text's last byte: stepping
// through them one by one would do no more.
const char* SkipPlain(json_tokener* tok, const char* p, const char* end)
{
    const char* q = p;
    const auto quote = char(tok->quote);
    for (;;) {
        if (end && q + 1 >= end)
            break;
        const auto b = static_cast<unsigned char>(*q);
        if (b == 0 || b >= 0x80 || b == '\\' || char(b) == quote)
            break;
        ++q;
    }
    tok->offset += int32_t(q - p);
    return q;
}

// -1 when memory is short.
int AddMember(json_tokener* tok, char* key, json_value* value)
{
    if (tok->memberCount == tok->memberCapacity) {
        const int64_t capacity = tok->memberCapacity ? int64_t(tok->memberCapacity) * 2 : 64;
        if (capacity > INT32_MAX / int64_t(sizeof(JsonMember)))
            return -1;
        auto* grown = static_cast<JsonMember*>(MemAlloc_Realloc(tok->members, size_t(capacity) * sizeof(JsonMember)));
        if (!grown)
            return -1;
        tok->members = grown;
        tok->memberCapacity = int32_t(capacity);
    }
    tok->members[tok->memberCount++] = {key, value};
    return 0;
}

// The closing object takes its pending members.
int CloseObject(json_tokener* tok, JsonTokenerLevel* level)
{
    const int32_t first = level->firstMember;
    const int taken = JsonValue_ObjectTake(level->current, tok->members + first, tok->memberCount - first);
    tok->memberCount = first;
    return taken;
}

// Appends the code point's bytes as they stand in the text.
int AppendRaw(json_textbuf* text, const char* run, const char* end)
{
    return end > run ? json_textbuf_append(text, run, int32_t(end - run)) : 0;
}

}  // namespace

const char* json_tokener_error_text(int32_t error)
{
    if (error < 0 || error >= int32_t(sizeof(kErrorTexts) / sizeof(kErrorTexts[0])))
        return "unknown error";
    return kErrorTexts[error];
}

json_tokener* json_tokener_new()
{
    auto* tok = static_cast<json_tokener*>(MemAlloc_Calloc(1, sizeof(json_tokener)));
    if (!tok)
        return nullptr;
    tok->text = json_textbuf_new();
    tok->arena = JsonArena_New();
    if (!tok->text || !tok->arena) {
        json_textbuf_free(tok->text);
        if (tok->arena)
            JsonArena_Drop(tok->arena);
        MemAlloc_Free(tok);
        return nullptr;
    }
    ResetLevel(tok, 0);
    return tok;
}

void json_tokener_free(json_tokener* tok)
{
    if (!tok)
        return;
    for (int32_t depth = tok->depth; depth >= 0; --depth)
        ResetLevel(tok, depth);
    json_textbuf_free(tok->text);
    JsonArena_Drop(tok->arena);
    MemAlloc_Free(tok->members);
    MemAlloc_Free(tok);
}

int32_t json_tokener_get_error(const json_tokener* tok)
{
    return tok->error;
}

json_value* json_tokener_parse_ex(json_tokener* tok, const char* text, int32_t length)
{
    using enum JsonTokenerState;
    // A missing text (an empty body, say) reads as an empty one.
    if (!text)
        text = "";
    const char* p = text;
    const char* end = length >= 0 ? text + length : nullptr;
    uint32_t c = 1;
    int32_t size = 0;
    json_value* finished = nullptr;
    tok->error = json_tokener_success;

#define LEVEL (tok->stack[tok->depth])
#define FAIL(code)                                                                                                     \
    do {                                                                                                               \
        tok->error = (code);                                                                                           \
        goto out;                                                                                                      \
    } while (0)
#define MADE(value)                                                                                                    \
    do {                                                                                                               \
        if (!((LEVEL.current = (value))))                                                                              \
            FAIL(json_tokener_error_memory);                                                                           \
    } while (0)
// Moves past the code point; false when the text ends there.
#define ADVANCE() (tok->offset += size, p += size, !(end && p >= end) && c != 0)
#define DECODE() DecodeAt(p, end, &size)
// The moves below do what the white-space state would do, without going
// through it when no white space or comment follows: each names the state
// and jumps to its code.
// With the same code point: white space, then the next state.
#define REDO_AFTER_SPACE(next, label)                                                                                  \
    do {                                                                                                               \
        LEVEL.savedState = (next);                                                                                     \
        if (IsSpace(c) || c == '/') {                                                                                  \
            LEVEL.state = EatWhitespace;                                                                               \
            goto redo;                                                                                                 \
        }                                                                                                              \
        LEVEL.state = (next);                                                                                          \
        goto label;                                                                                                    \
    } while (0)
// Past the code point: white space, then the next state.
#define STEP_AFTER_SPACE(next, label)                                                                                  \
    do {                                                                                                               \
        LEVEL.savedState = (next);                                                                                     \
        LEVEL.state = EatWhitespace;                                                                                   \
        if (!ADVANCE())                                                                                                \
            goto out;                                                                                                  \
        c = DECODE();                                                                                                  \
        if (IsSpace(c) || c == '/')                                                                                    \
            goto redo;                                                                                                 \
        LEVEL.state = (next);                                                                                          \
        goto label;                                                                                                    \
    } while (0)
// Past the code point, in the state already set.
#define STEP_TO(label)                                                                                                 \
    do {                                                                                                               \
        if (!ADVANCE())                                                                                                \
            goto out;                                                                                                  \
        c = DECODE();                                                                                                  \
        goto label;                                                                                                    \
    } while (0)

    while (!(end && p >= end)) {
        c = DECODE();
    redo:
        switch (LEVEL.state) {
        case EatWhitespace:
            if (IsSpace(c))
                break;
            if (c == '/') {
                json_textbuf_append(tok->text, "/", 1);
                LEVEL.state = CommentStart;
                break;
            }
            LEVEL.state = LEVEL.savedState;
            goto redo;

        case Start:
        start:
            switch (c) {
            case '{':
                MADE(JsonValue_NewObjectIn(tok->arena));
                // Members left by a text that failed are no one's.
                if (tok->depth == 0)
                    tok->memberCount = 0;
                LEVEL.firstMember = tok->memberCount;
                STEP_AFTER_SPACE(ObjectFieldStart, objectFieldStart);
            case '[':
                MADE(JsonValue_NewArrayIn(tok->arena));
                STEP_AFTER_SPACE(Array, array);
            case 'n':
            case 'N':
                json_textbuf_reset(tok->text);
                tok->counter = 0;
                LEVEL.state = Null;
                goto null;
            case '"':
            case '\'':
                json_textbuf_reset(tok->text);
                tok->highSurrogate = 0;
                tok->quote = c;
                LEVEL.state = String;
                STEP_TO(string);
            case 't':
            case 'T':
            case 'f':
            case 'F':
                json_textbuf_reset(tok->text);
                tok->counter = 0;
                LEVEL.state = Boolean;
                goto boolean;
            default:
                if (c == '-' || (c >= '0' && c <= '9')) {
                    json_textbuf_reset(tok->text);
                    tok->isDouble = false;
                    LEVEL.state = Number;
                    goto number;
                }
                FAIL(json_tokener_error_parse_unexpected);
            }
            break;

        case Finish:
        finish:
            if (tok->depth == 0)
                goto out;
            finished = LEVEL.current;
            ResetLevel(tok, tok->depth);
            --tok->depth;
            if (LEVEL.state == ArrayAdd)
                goto arrayAdd;
            if (LEVEL.state == ObjectValueAdd)
                goto objectValueAdd;
            goto redo;

        case Null:
        null : {
            if (!LiteralGoesOn("null", tok->counter, c))
                FAIL(json_tokener_error_parse_null);
            if (tok->counter == 4) {
                LEVEL.current = nullptr;
                REDO_AFTER_SPACE(Finish, finish);
            }
            ++tok->counter;
            break;
        }

        case Boolean:
        boolean : {
            // The first letter chose the word: "true" and "false" differ there.
            const bool isTrue = tok->counter == 0 ? (c == 't' || c == 'T') : tok->literalTrue;
            tok->literalTrue = isTrue;
            if (isTrue && LiteralGoesOn("true", tok->counter, c)) {
                if (tok->counter == 4) {
                    MADE(JsonValue_NewBooleanIn(tok->arena, 1));
                    REDO_AFTER_SPACE(Finish, finish);
                }
            } else if (!isTrue && LiteralGoesOn("false", tok->counter, c)) {
                if (tok->counter == 5) {
                    MADE(JsonValue_NewBooleanIn(tok->arena, 0));
                    REDO_AFTER_SPACE(Finish, finish);
                }
            } else {
                FAIL(json_tokener_error_parse_boolean);
            }
            ++tok->counter;
            break;
        }

        case CommentStart:
            if (c == '*') {
                LEVEL.state = Comment;
            } else if (c == '/') {
                LEVEL.state = CommentEol;
            } else {
                FAIL(json_tokener_error_parse_comment);
            }
            AppendRaw(tok->text, p, p + size);
            break;

        case Comment: {
            const char* run = p;
            while (c != '*') {
                if (!ADVANCE()) {
                    AppendRaw(tok->text, run, p);
                    goto out;
                }
                c = DECODE();
            }
            AppendRaw(tok->text, run, p + size);
            LEVEL.state = CommentEnd;
            break;
        }

        case CommentEol: {
            const char* run = p;
            while (c != '\n') {
                if (!ADVANCE()) {
                    AppendRaw(tok->text, run, p);
                    goto out;
                }
                c = DECODE();
            }
            AppendRaw(tok->text, run, p + size);
            LEVEL.state = EatWhitespace;
            break;
        }

        case CommentEnd:
            AppendRaw(tok->text, p, p + size);
            LEVEL.state = c == '/' ? EatWhitespace : Comment;
            break;

        case String:
        case ObjectField:
        string : {
            const char* run = p;
            for (;;) {
                if (c == tok->quote) {
                    // Without an escape the text is the run itself, which holds no NUL.
                    const char* first = run;
                    size_t bytes = size_t(p - run);
                    if (tok->text->used > 0) {
                        if (AppendRaw(tok->text, run, p) < 0)
                            FAIL(json_tokener_error_memory);
                        first = tok->text->buf;
                        bytes = size_t(tok->text->used);
                    }
                    if (LEVEL.state == String) {
                        MADE(JsonValue_NewStringIn(tok->arena, first, int32_t(bytes)));
                        STEP_AFTER_SPACE(Finish, finish);
                    }
                    // An escaped NUL ends the key.
                    if (tok->text->used > 0)
                        bytes = strnlen(first, bytes);
                    if (!(LEVEL.key = JsonArena_StrDup(tok->arena, first, bytes)))
                        FAIL(json_tokener_error_memory);
                    STEP_AFTER_SPACE(ObjectFieldEnd, objectFieldEnd);
                }
                if (c == '\\') {
                    if (AppendRaw(tok->text, run, p) < 0)
                        FAIL(json_tokener_error_memory);
                    LEVEL.savedState = LEVEL.state;
                    LEVEL.state = StringEscape;
                    break;
                }
                if (!ADVANCE()) {
                    AppendRaw(tok->text, run, p);
                    goto out;
                }
                p = SkipPlain(tok, p, end);
                c = DECODE();
            }
            break;
        }

        case StringEscape:
            switch (c) {
            case '"':
            case '\\':
            case '/': {
                const char literal = char(c);
                json_textbuf_append(tok->text, &literal, 1);
                LEVEL.state = LEVEL.savedState;
                break;
            }
            case 'b':
                json_textbuf_append(tok->text, "\b", 1);
                LEVEL.state = LEVEL.savedState;
                break;
            case 'f':
                json_textbuf_append(tok->text, "\f", 1);
                LEVEL.state = LEVEL.savedState;
                break;
            case 'n':
                json_textbuf_append(tok->text, "\n", 1);
                LEVEL.state = LEVEL.savedState;
                break;
            case 'r':
                json_textbuf_append(tok->text, "\r", 1);
                LEVEL.state = LEVEL.savedState;
                break;
            case 't':
                json_textbuf_append(tok->text, "\t", 1);
                LEVEL.state = LEVEL.savedState;
                break;
            case 'u':
                tok->codePoint = 0;
                tok->counter = 0;
                LEVEL.state = EscapeUnicode;
                break;
            default:
                FAIL(json_tokener_error_parse_string);
            }
            break;

        case EscapeUnicode: {
            const int digit = HexValue(c);
            if (digit < 0)
                FAIL(json_tokener_error_parse_string);
            tok->codePoint |= uint32_t(digit) << ((3 - tok->counter) * 4);
            if (++tok->counter == 4) {
                if (AppendEscaped(tok, tok->codePoint) < 0)
                    FAIL(json_tokener_error_memory);
                LEVEL.state = tok->highSurrogate ? EscapeLowBackslash : LEVEL.savedState;
            }
            break;
        }

        case EscapeLowBackslash:
            if (c == '\\') {
                LEVEL.state = EscapeLowU;
                break;
            }
            if (FlushHighSurrogate(tok) < 0)
                FAIL(json_tokener_error_memory);
            LEVEL.state = LEVEL.savedState;
            goto redo;

        case EscapeLowU:
            if (c == 'u') {
                tok->codePoint = 0;
                tok->counter = 0;
                LEVEL.state = EscapeUnicode;
                break;
            }
            // Another escape follows the high half.
            if (FlushHighSurrogate(tok) < 0)
                FAIL(json_tokener_error_memory);
            LEVEL.state = StringEscape;
            goto redo;

        case Number:
        number : {
            const char* run = p;
            while (IsNumberChar(c)) {
                if (c == '.' || c == 'e' || c == 'E')
                    tok->isDouble = true;
                if (!ADVANCE()) {
                    AppendRaw(tok->text, run, p);
                    goto out;
                }
                c = DECODE();
            }
            const char* first = run;
            const char* last = p;
            if (tok->text->used > 0) {
                if (AppendRaw(tok->text, run, p) < 0)
                    FAIL(json_tokener_error_memory);
                first = tok->text->buf;
                last = first + tok->text->used;
            }
            bool failed;
            json_value* number = ConvertNumber(tok, first, last, &failed);
            if (failed)
                FAIL(json_tokener_error_parse_number);
            MADE(number);
            REDO_AFTER_SPACE(Finish, finish);
        }

        case Array:
        array:
            if (c == ']')
                STEP_AFTER_SPACE(Finish, finish);
            if (tok->depth >= JSON_TOKENER_MAX_DEPTH - 1)
                FAIL(json_tokener_error_depth);
            LEVEL.state = ArrayAdd;
            ++tok->depth;
            ResetLevel(tok, tok->depth);
            REDO_AFTER_SPACE(Start, start);

        case ArrayAdd:
        arrayAdd:
            if (JsonValue_ArrayPush(LEVEL.current, finished) < 0)
                FAIL(json_tokener_error_memory);
            finished = nullptr;
            REDO_AFTER_SPACE(ArraySep, arraySep);

        case ArraySep:
        arraySep:
            if (c == ']')
                STEP_AFTER_SPACE(Finish, finish);
            if (c == ',')
                STEP_AFTER_SPACE(Array, array);
            FAIL(json_tokener_error_parse_array);

        case ObjectFieldStart:
        objectFieldStart:
            if (c == '"' || c == '\'') {
                tok->quote = c;
                json_textbuf_reset(tok->text);
                tok->highSurrogate = 0;
                LEVEL.state = ObjectField;
                STEP_TO(string);
            }
            if (c == '}') {
                if (CloseObject(tok, &LEVEL) < 0)
                    FAIL(json_tokener_error_memory);
                STEP_AFTER_SPACE(Finish, finish);
            }
            FAIL(json_tokener_error_parse_object_key_name);

        case ObjectFieldEnd:
        objectFieldEnd:
            if (c != ':')
                FAIL(json_tokener_error_parse_object_key_sep);
            STEP_AFTER_SPACE(ObjectValue, objectValue);

        case ObjectValue:
        objectValue:
            if (tok->depth >= JSON_TOKENER_MAX_DEPTH - 1)
                FAIL(json_tokener_error_depth);
            LEVEL.state = ObjectValueAdd;
            ++tok->depth;
            ResetLevel(tok, tok->depth);
            REDO_AFTER_SPACE(Start, start);

        case ObjectValueAdd:
        objectValueAdd : {
            const int added = AddMember(tok, LEVEL.key, finished);
            finished = nullptr;
            LEVEL.key = nullptr;
            if (added < 0)
                FAIL(json_tokener_error_memory);
            REDO_AFTER_SPACE(ObjectSep, objectSep);
        }

        case ObjectSep:
        objectSep:
            if (c == '}') {
                if (CloseObject(tok, &LEVEL) < 0)
                    FAIL(json_tokener_error_memory);
                STEP_AFTER_SPACE(Finish, finish);
            }
            if (c == ',')
                STEP_AFTER_SPACE(ObjectFieldStart, objectFieldStart);
            FAIL(json_tokener_error_parse_object_value_sep);
        }
        if (!ADVANCE())
            goto out;
    }

out:
    if (c == 0 && LEVEL.state != Finish && LEVEL.savedState != Finish)
        tok->error = json_tokener_error_parse_eof;
    if (tok->error == json_tokener_success && end && p >= end && !(LEVEL.state == Finish && tok->depth == 0))
        tok->error = LEVEL.savedState == Finish && LEVEL.state == EatWhitespace && tok->depth == 0
            ? json_tokener_success
            : json_tokener_continue;
    if (tok->error == json_tokener_success)
        return json_value_get(LEVEL.current);
    g_pOutputConsole->Output("json_tokener_parse_ex: error %s at offset %d\n", json_tokener_error_text(tok->error),
                             tok->offset);
    return nullptr;

#undef STEP_TO
#undef STEP_AFTER_SPACE
#undef REDO_AFTER_SPACE
#undef DECODE
#undef ADVANCE
#undef MADE
#undef FAIL
#undef LEVEL
}

json_value* json_tokener_parse(const char* text, int32_t* error)
{
    json_tokener* tok = json_tokener_new();
    if (!tok) {
        *error = json_tokener_error_memory;
        return nullptr;
    }
    json_value* value = json_tokener_parse_ex(tok, text ? text : "", -1);
    *error = tok->error;
    json_tokener_free(tok);
    return value;
}
