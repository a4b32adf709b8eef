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
}

TEST_F(StringMeasureTest, ArgumentsOfTheWrongKindNameTheBuiltin)
{
    Call("string_pos", {Str("a"), Undefined()});
    EXPECT_EQ(m_errors.Last(), "string_pos argument 2 incorrect type (undefined) expecting a String (VXGS)");
    Call("string_char_at", {Str("a"), Str("x")});
    EXPECT_EQ(m_errors.Last(), "string_char_at argument 2 incorrect type (string) expecting a Number (VXGI32)");
}

}  // namespace
