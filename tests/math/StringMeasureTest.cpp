#include <functional>
#include <string>

#include "Files/Code/Value/RefStringRoom.h"
#include "tests/support/BuiltinsTestSupport.h"

namespace {

using StringMeasureTest = BuiltinsTest;

// "h", "é" (two bytes), "l", "l", "o"; "aXa" with the two-byte "é" for X; a
// four-byte emoji between "a" and "b".
constexpr const char* kHello = "h\xC3\xA9llo";
constexpr const char* kAXA = "a\xC3\xA9"
                             "a";
constexpr const char* kAEmojiB = "a\xF0\x9F\x98\x80"
                                 "b";

struct NumberCase {
    const char* builtin;
    std::vector<Val> args;
    double expected;
};

TEST_F(StringMeasureTest, NumbersOfTextsCountCodePoints)
{
    const NumberCase cases[] = {
        {"string_length", {Str(kHello)}, 5},
        {"string_length", {Str(kAEmojiB)}, 3},
        {"string_length", {Str("")}, 0},
        {"string_length", {Real(123)}, 3},
        {"string_length", {Real(0.5)}, 4},
        {"string_byte_length", {Str(kHello)}, 6},
        {"string_byte_length", {Str(kAEmojiB)}, 6},
        {"string_byte_at", {Str(kHello), Real(3)}, 169},
        {"string_byte_at", {Str("abc"), Real(100)}, 'c'},
        {"string_byte_at", {Str("abc"), Real(-4)}, 'a'},
        {"string_byte_at", {Str(""), Real(1)}, 0},
        {"string_ord_at", {Str(kHello), Real(2)}, 233},
        {"string_ord_at", {Str(kAEmojiB), Real(2)}, 0x1F600},
        {"string_ord_at", {Str(kAEmojiB), Real(3)}, 'b'},
        {"string_ord_at", {Str(kHello), Real(0)}, 'h'},
        {"string_ord_at", {Str(kHello), Real(6)}, -1},
        {"string_pos", {Str(""), Str("abc")}, 0},
        {"string_pos", {Str("b"), Str("")}, 0},
        {"string_pos", {Str("b"), Str("abc")}, 2},
        {"string_pos", {Str("x"), Str("abc")}, 0},
        {"string_pos", {Str("l"), Str(kHello)}, 3},
        {"string_pos", {Str("b"), Str(kAEmojiB)}, 3},
        {"string_pos", {Str("abcd"), Str("abc")}, 0},
        {"string_pos_ext", {Str("a"), Str(kAXA), Real(1)}, 3},
        {"string_pos_ext", {Str("a"), Str(kAXA), Real(0)}, 1},
        {"string_pos_ext", {Str("a"), Str(kAXA), Real(-1)}, 0},
        {"string_pos_ext", {Str("a"), Str(kAXA), Real(3)}, 0},
        {"string_pos_ext", {Str(""), Str("abc"), Real(1)}, 2},
        {"string_pos_ext", {Str(""), Str("abc"), Real(3)}, 0},
        {"string_pos_ext", {Str("a"), Str("abc"), Real(2147483647)}, 0},
        {"string_last_pos", {Str("a"), Str(kAXA)}, 3},
        {"string_last_pos", {Str("\xC3\xA9"), Str(kAXA)}, 2},
        {"string_last_pos", {Str(""), Str("abc")}, 3},
        {"string_last_pos", {Str("a"), Str("")}, 0},
        {"string_last_pos", {Str("z"), Str("abc")}, 0},
        {"string_last_pos", {Str("lo"), Str(kHello)}, 4},
        {"string_last_pos_ext", {Str("a"), Str(kAXA), Real(2)}, 1},
        {"string_last_pos_ext", {Str("a"), Str(kAXA), Real(0)}, 0},
        {"string_last_pos_ext", {Str("\xC3\xA9"), Str(kAXA), Real(0)}, -1},
        {"string_last_pos_ext", {Str("a"), Str(kAXA), Real(100)}, 3},
        {"string_last_pos_ext", {Str("a"), Str(kAXA), Real(-1)}, 0},
        {"string_last_pos_ext", {Str("aaaa"), Str(kAXA), Real(5)}, 0},
        {"string_last_pos_ext", {Str("b"), Str(kAEmojiB), Real(3)}, 3},
        {"string_count", {Str("aa"), Str("aaaa")}, 3},
        {"string_count", {Str("l"), Str(kHello)}, 2},
        {"string_count", {Str(""), Str(kAEmojiB)}, 3},
        {"string_count", {Str("a"), Str("")}, 0},
    };
    for (const NumberCase& c : cases) {
        std::string shown;
        for (const Val& arg : c.args)
            shown += Show(arg) + " ";
        EXPECT_EQ(Number(Call(c.builtin, c.args)), c.expected) << c.builtin << " " << shown;
    }
    EXPECT_TRUE(m_errors.Messages().empty());
}

TEST_F(StringMeasureTest, CharactersAndBytesAsStrings)
{
    EXPECT_EQ(Text(Call("string_char_at", {Str(kHello), Real(2)})), "\xC3\xA9");
    EXPECT_EQ(Text(Call("string_char_at", {Str(kAEmojiB), Real(2)})), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Text(Call("string_char_at", {Str(kHello), Real(0)})), "h");
    EXPECT_EQ(Text(Call("string_char_at", {Str(kHello), Real(-7)})), "h");
    EXPECT_EQ(Text(Call("string_char_at", {Str(kHello), Real(6)})), "");

    EXPECT_EQ(Text(Call("string_set_byte_at", {Str("abc"), Real(2), Real(0x158)})), "aXc");
    EXPECT_EQ(Text(Call("string_set_byte_at", {Str("abc"), Real(2), Real(0)})), "a");
    EXPECT_EQ(Text(Call("string_set_byte_at", {Str(kHello), Real(3), Real('E')})),
              "h\xC3"
              "Ello");
    EXPECT_TRUE(m_errors.Messages().empty());
    for (double position : {0.0, 4.0}) {
        const Val result = Call("string_set_byte_at", {Str("abc"), Real(position), Real('x')});
        EXPECT_EQ(result.Kind(), VALUE_UNDEFINED);
        EXPECT_EQ(m_errors.Last(), "string_set_byte_at : index beyond end of string");
    }
    // The position is tested before the value is read.
    m_errors.Clear();
    EXPECT_EQ(Call("string_set_byte_at", {Str("abc"), Real(9), Str("x")}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(m_errors.Messages(), std::vector<std::string>{"string_set_byte_at : index beyond end of string"});
}

// A string value of exactly these bytes, zero bytes included, in a record of
// its own that has room to grow.
Val Bytes(const std::string& bytes)
{
    Val text;
    text.v.str = RefString::Copy(bytes.data(), bytes.size());
    text.v.flags = 0;
    text.v.kind = VALUE_STRING;
    return text;
}

std::string Outcome(const Val& result)
{
    return result.Kind() == VALUE_STRING ? "string " + Text(result) : "real " + std::to_string(Number(result));
}

using PositionCall = std::function<Val(const Val& text, double position)>;

// Every builtin that finds a character position, or counts a text, with the
// text and a position.
const std::pair<const char*, PositionCall> kPositionCalls[] = {
    {"string_char_at",
     [](const Val& t, double p) {
         return Call("string_char_at", {t, Real(p)});
     }},
    {"string_ord_at",
     [](const Val& t, double p) {
         return Call("string_ord_at", {t, Real(p)});
     }},
    {"string_byte_at",
     [](const Val& t, double p) {
         return Call("string_byte_at", {t, Real(p)});
     }},
    {"string_copy",
     [](const Val& t, double p) {
         return Call("string_copy", {t, Real(p), Real(2)});
     }},
    {"string_copy to the end",
     [](const Val& t, double p) {
         return Call("string_copy", {t, Real(p), Real(99)});
     }},
    {"string_delete",
     [](const Val& t, double p) {
         return Call("string_delete", {t, Real(p), Real(2)});
     }},
    {"string_insert",
     [](const Val& t, double p) {
         return Call("string_insert", {Str("X"), t, Real(p)});
     }},
    {"string_pos_ext",
     [](const Val& t, double p) {
         return Call("string_pos_ext", {Str("a"), t, Real(p)});
     }},
    {"string_last_pos_ext",
     [](const Val& t, double p) {
         return Call("string_last_pos_ext", {Str("a"), t, Real(p)});
     }},
    {"string_last_pos",
     [](const Val& t, double) {
         return Call("string_last_pos", {Str("a"), t});
     }},
    {"string_length", [](const Val& t, double) { return Call("string_length", {t}); }},
    {"string_byte_length", [](const Val& t, double) { return Call("string_byte_length", {t}); }},
};

// Positions from before the text to past its end, backwards (so that the
// first call after a change reads past what an earlier walk kept), forwards
// and in a scattered order.
std::vector<std::vector<double>> PositionOrders(const std::string& bytes)
{
    const auto last = int(bytes.size()) + 2;
    std::vector<double> forwards;
    for (int p = -1; p <= last; ++p)
        forwards.push_back(p);
    const std::vector<double> backwards(forwards.rbegin(), forwards.rend());
    std::vector<double> scattered;
    for (size_t i = 0; i < 3 * forwards.size(); ++i)
        scattered.push_back(forwards[(i * 7 + 3) % forwards.size()]);
    return {backwards, forwards, scattered};
}

// Each call on the held text, whose record keeps what earlier calls found,
// gives what it gives on a new record of the same bytes; the calls at each
// position begin with the first-th builtin. The orders after the first are
// read where asked.
void ExpectHeldAnswersAsNew(const Val& held, const std::string& bytes, const char* name, size_t first, bool everyOrder)
{
    constexpr size_t kCalls = std::size(kPositionCalls);
    const std::vector<std::vector<double>> orders = PositionOrders(bytes);
    for (size_t n = 0; n < (everyOrder ? orders.size() : 1); ++n) {
        const std::vector<double>& order = orders[n];
        for (const double position : order) {
            for (size_t i = 0; i < kCalls; ++i) {
                const auto& [builtin, call] = kPositionCalls[(first + i) % kCalls];
                EXPECT_EQ(Outcome(call(held, position)), Outcome(call(Bytes(bytes), position)))
                    << name << ": " << builtin << " at " << position;
            }
        }
    }
}

struct HeldTextCase {
    const char* name;
    std::string bytes;
    std::string appended;  // empty where the record takes no append in place
};

// A record keeps what walks of its text found, through appends in place
// too: whatever the text, every answer is the one a new record gives.
TEST_F(StringMeasureTest, AHeldTextAnswersAsANewOneInEveryOrderAndAfterAnAppend)
{
    const HeldTextCase cases[] = {
        {"ASCII, then a wide character", "a plain text", "q\xC3\xA9"},
        {"ASCII, then ASCII", "abcabcabc", "more"},
        {"wide", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z\xC3\x9F\xE6\x9D\xB1x", "tail"},
        {"cut short by the terminator, then completed", "ab\xE2", "\x82\xAC"},
        {"stray continuation and lead bytes",
         "\x80\xBF"
         "a\xF8\xFF"
         "bc",
         "\xC3"},
        {"empty", "", "\xC3\xA9"},
        {"a zero byte before the end", std::string("ab\0ca", 5), ""},
    };
    for (const HeldTextCase& c : cases) {
        const Val held = Bytes(c.bytes);
        ExpectHeldAnswersAsNew(held, c.bytes, c.name, 0, true);
        // The last position read before the append: inside the text, and at
        // its end; then each builtin is the first to read the longer text.
        for (const double last : {double(c.bytes.size() / 2 + 1), double(c.bytes.size() + 1)}) {
            for (size_t first = 0; first < std::size(kPositionCalls); ++first) {
                const Val grown = Bytes(c.bytes);
                Call("string_char_at", {grown, Real(last)});
                ASSERT_EQ(RefString_AppendInPlace(grown.v.str, c.appended.data(), c.appended.size()),
                          !c.appended.empty())
                    << c.name;
                if (c.appended.empty())
                    break;
                ExpectHeldAnswersAsNew(grown, c.bytes + c.appended, c.name, first, first == 0);
            }
        }
    }
    EXPECT_TRUE(m_errors.Messages().empty());
}

TEST_F(StringMeasureTest, ArgumentsOfTheWrongKindNameTheBuiltin)
{
    Call("string_pos", {Str("a"), Undefined()});
    EXPECT_EQ(m_errors.Last(), "string_pos argument 2 incorrect type (undefined) expecting a String (VXGS)");
    Call("string_char_at", {Str("a"), Str("x")});
    EXPECT_EQ(m_errors.Last(), "string_char_at argument 2 incorrect type (string) expecting a Number (VXGI32)");
}

}  // namespace
