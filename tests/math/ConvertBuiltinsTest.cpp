/*
 * Runs the value-to-text, text-to-value, character and string_format builtins through the
 * BuiltinsTest fixture and compares what they return with exact expected values. Most tests walk a
 * table: a row's inputs go through Call, the result is compared as text, kind or number, and
 * m_errors holds the messages the builtins reported. Messages pile up within a test, so the check
 * that none were reported comes before the calls that are meant to fail. The last three tests
 * cover string_format at very large widths and decimal counts, where the length arithmetic matters
 * more than the digits.
 */
#include <cmath>
#include <limits>

#include "tests/support/BuiltinsTestSupport.h"

namespace {

using ConvertBuiltinsTest = BuiltinsTest;

struct TextCase {
    Val value;
    const char* text;
};

TEST_F(ConvertBuiltinsTest, StringOfEveryKind)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Whole reals print without decimals and others with two: 0.5 gives "0.50". -0.125 lies
    // exactly halfway and rounds to the even digit, "-0.12". 1e20 is whole but past the 64-bit
    // integer range, and gets ".00". The literal -9007199254740993.0 has no exact double and is
    // already -9007199254740992 before the call. Text inside an array is quoted, while text on its
    // own is not.
    const TextCase cases[] = {
        {Real(5), "5"},
        {Real(0.5), "0.50"},
        {Real(-0.125), "-0.12"},
        {Real(1e20), "100000000000000000000.00"},
        {Real(-9007199254740993.0), "-9007199254740992"},
        {Real(inf), "inf"},
        {Real(-inf), "-inf"},
        {Real(std::nan("")), "NaN"},
        {Int32(-7), "-7"},
        {Int64(INT64_MIN), "-9223372036854775808"},
        {Bool(true), "1"},
        {Bool(false), "0"},
        {Str("héllo"), "héllo"},
        {Undefined(), "undefined"},
        {Typed(VALUE_PTR, 0), "null"},
        {Typed(VALUE_REF, 12), "ref 12"},
        {Typed(VALUE_VEC3, 0), ""},
        {Typed(VALUE_NULL, 0), ""},
        {Object(nullptr), "null"},
        {ArrayOf({Str("a"), Real(1)}), "[ \"a\",1 ]"},
        {ArrayOf({ArrayOf({Real(2.5)}), ArrayOf({})}), "[ [ 2.50 ],[  ] ]"},
    };
    for (const TextCase& c : cases) {
        const Val text = Call("string", {c.value});
        EXPECT_EQ(text.Kind(), VALUE_STRING);
        EXPECT_EQ(Text(text), c.text);
    }
    // The kinds that give an empty text, such as VALUE_VEC3, do so without a message.
    EXPECT_TRUE(m_errors.Messages().empty());
}

TEST_F(ConvertBuiltinsTest, StringOfARecursiveArrayAndOfUnset)
{
    Val array = ArrayOf({Real(1)});
    // Index 1 is one past the only element, so the array grows to two and the second refers back
    // to the array itself. The printed text has the warning in that place instead of nesting
    // without end.
    Array_SetElement(&array.v, &array.v, nullptr, 1);
    EXPECT_EQ(Show(array), "[ 1,\"Warning: recursive array found\" ]");

    RValue unset;
    RValue_SetUnset(&unset);
    const Val result = Call("string", {Val(unset)});
    EXPECT_EQ(m_errors.Last(), "STRING argument is unset");
    EXPECT_EQ(result.Kind(), VALUE_UNDEFINED);
}

TEST_F(ConvertBuiltinsTest, NumbersTruthAndPointers)
{
    const Val nan = Call("real", {Real(std::nan(""))});
    // NaN is unequal to itself, so EXPECT_EQ could not check this result.
    EXPECT_TRUE(std::isnan(nan.v.real));
    EXPECT_EQ(Number(Call("real", {Str("12")})), 12);
    EXPECT_EQ(Number(Call("real", {Int64(1)})), 1);
    EXPECT_EQ(Number(Call("real", {Bool(true)})), 1);

    const Val truth = Call("bool", {Real(0.7)});
    EXPECT_EQ(truth.Kind(), VALUE_BOOL);
    // A bool keeps its truth in the real field as exactly 1.0 or 0.0; the 0.7 passed in does not
    // survive.
    EXPECT_EQ(truth.v.real, 1.0);
    EXPECT_EQ(Call("bool", {Undefined()}).v.real, 0.0);
    EXPECT_TRUE(m_errors.Messages().empty());

    // 9007199254740993 is 2^53 + 1, which no double can hold. Reading the digits by way of a real
    // would give ...992, so this row requires a direct integer conversion.
    const Val big = Call("int64", {Str("9007199254740993")});
    EXPECT_EQ(big.Kind(), VALUE_INT64);
    EXPECT_EQ(big.v.v64, 9007199254740993);
    // Truncation goes toward zero; rounding down would give -3.
    EXPECT_EQ(Call("int64", {Real(-2.9)}).v.v64, -2);

    // The text is read as hexadecimal without a prefix: ff is 15 * 16 + 15 = 255.
    const Val pointer = Call("ptr", {Str("ff")});
    EXPECT_EQ(pointer.Kind(), VALUE_PTR);
    EXPECT_EQ(pointer.v.v64, 255);

    const struct {
        const char* builtin;
        Val value;
        const char* message;
    } errors[] = {
        {"real", Str("abc"), "unable to convert string \"abc\" to number"},
        {"bool", Str("maybe"), "unable to convert string \"maybe\" to bool"},
        {"bool", ArrayOf({}), "bool argument is array"},
        {"int64", Undefined(), "I64 argument is undefined"},
        {"ptr", Undefined(), "PTR argument is undefined"},
    };
    // The messages are not cleared between rows. Neighbouring rows expect different texts, so a
    // call that reports nothing fails on the message left by the row before.
    for (const auto& e : errors) {
        Call(e.builtin, {e.value});
        EXPECT_EQ(m_errors.Last(), e.message) << e.builtin;
    }
}

TEST_F(ConvertBuiltinsTest, CodePointsAndBytes)
{
    // chr writes UTF-8: 233 is 0xE9, whose top bits 3 go into 0xC3 and low six bits 0x29 into
    // 0xA9. ansi_char writes a single byte, the low one, so 0x141 gives 0x41, "A". Code 0 gives an
    // empty text in both, and a fraction is dropped, as 65.9 shows.
    const struct {
        const char* builtin;
        Val argument;
        const char* bytes;
    } cases[] = {
        {"chr", Real(65), "A"},
        {"chr", Real(233), "\xC3\xA9"},
        {"chr", Real(0x20AC), "\xE2\x82\xAC"},
        {"chr", Real(0x1F600), "\xF0\x9F\x98\x80"},
        {"chr", Real(0), ""},
        {"chr", Real(-1), "\x7F"},
        {"chr", Real(65.9), "A"},
        {"chr", Str("66"), "B"},
        {"ansi_char", Real(233), "\xE9"},
        {"ansi_char", Real(0x141), "A"},
        {"ansi_char", Real(0), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(Call(c.builtin, {c.argument})), c.bytes) << c.builtin << " " << Show(c.argument);

    EXPECT_EQ(Number(Call("ord", {Str("")})), 0);
    // Only the first code point counts, and its two bytes are decoded together: the answer is 233,
    // not the lead byte 0xC3.
    EXPECT_EQ(Number(Call("ord", {Str("\xC3\xA9t\xC3\xA9")})), 233);
    EXPECT_EQ(Number(Call("ord", {Str("\xF0\x9F\x98\x80")})), 0x1F600);
    // A number is turned into text first, so 7 gives the code of the digit '7', which is 55.
    EXPECT_EQ(Number(Call("ord", {Real(7)})), '7');
    EXPECT_TRUE(m_errors.Messages().empty());

    Call("chr", {Undefined()});
    EXPECT_EQ(m_errors.Last(), "chr argument 1 incorrect type (undefined) expecting a Number (VXGI32)");
    Call("ord", {Undefined()});
    EXPECT_EQ(m_errors.Last(), "ord argument 1 incorrect type (undefined) expecting a String (VXGS)");
}

TEST_F(ConvertBuiltinsTest, StringFormatWritesFixedPointText)
{
    // With decimals the field is total + decimals + 1 wide, the 1 being for the point: 4 and 2
    // give 7 characters, "   3.14". Without decimals it is total alone. Negative sizes act as 0, a
    // number wider than the field is not cut, and 2.5 at no decimals rounds to the even "2".
    const struct {
        double value;
        double total;
        double decimals;
        const char* text;
    } cases[] = {
        {3.14159, 4, 2, "   3.14"}, {3.14159, 0, 0, "3"},
        {3.14159, -5, -1, "3"},     {2.5, 0, 0, "2"},
        {-2.5, 3, 1, " -2.5"},      {123456.789, 2, 1, "123456.8"},
        {0.5, 1, 3, "0.500"},       {1e20, 0, 0, "100000000000000000000"},
    };
    for (const auto& c : cases) {
        const Val text = Call("string_format", {Real(c.value), Real(c.total), Real(c.decimals)});
        EXPECT_EQ(Text(text), c.text) << c.value << " " << c.total << " " << c.decimals;
    }
    // A text as first argument is returned unchanged before the sizes are examined, so the two
    // undefined sizes raise no error here.
    EXPECT_EQ(Text(Call("string_format", {Str("as is"), Undefined(), Undefined()})), "as is");
    EXPECT_TRUE(m_errors.Messages().empty());

    Call("string_format", {Undefined(), Real(1), Real(1)});
    EXPECT_EQ(m_errors.Last(), "string_format argument 1 incorrect type (undefined) expecting a Number (VXGR)");
    Call("string_format", {Real(1), Str("x"), Real(1)});
    EXPECT_EQ(m_errors.Last(), "string_format argument 2 incorrect type (string) expecting a Number (VXGI32)");
}

// Past the digits a double holds every decimal is 0: the text is the C
// library's at any count of decimals.
TEST_F(ConvertBuiltinsTest, StringFormatWritesEveryDecimalAsTheCLibraryDoes)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Every finite double is a multiple of 2^-1074, so its exact decimal expansion ends by the
    // 1074th decimal. The first two rows stand on either side of that boundary, and the others add
    // the smallest denormal, negative zero, a huge value, infinity and a negative NaN.
    const struct {
        double value;
        int total;
        int decimals;
    } cases[] = {
        {0.1, 0, 1074}, {0.1, 0, 1075},    {5e-324, 0, 1100}, {-0.0, 3, 1200},
        {1.5, 2, 3000}, {-1e308, 0, 1500}, {inf, 0, 1500},    {-std::nan(""), 4, 2000},
    };
    for (const auto& c : cases) {
        const int width = c.total + c.decimals + 1;
        // The first snprintf has no buffer and only returns the length. The second is given size()
        // + 1 because it also writes a terminator, which lands on the null the string already
        // keeps there.
        std::string expected(size_t(snprintf(nullptr, 0, "%*.*f", width, c.decimals, c.value)), '\0');
        snprintf(expected.data(), expected.size() + 1, "%*.*f", width, c.decimals, c.value);
        const Val text = Call("string_format", {Real(c.value), Real(c.total), Real(c.decimals)});
        EXPECT_EQ(Text(text), expected) << c.value << " " << c.total << " " << c.decimals;
    }
    EXPECT_TRUE(m_errors.Messages().empty());
}

// The length is known before anything is formatted or allocated: a width
// within the limit does not let a longer number through.
TEST_F(ConvertBuiltinsTest, StringFormatPastTheSizeLimitIsAnError)
{
    // The first row adds 2147483647 + 2147483647 + 1 = 4294967295, a sum that overflows a signed
    // 32-bit int. In the second the width, 2147483646, is just within the limit, but "1." plus
    // 2147483645 decimals is one byte longer. In the third a sign, 309 digits and a point add 311
    // to 2147483342.
    const struct {
        double value;
        double total;
        double decimals;
        const char* message;
    } cases[] = {
        {1, 2147483647, 2147483647,
         "string_format :: resulting string of 4294967295 bytes is longer than the limit of 2147483646 bytes"},
        {1.5, 0, 2147483645,
         "string_format :: resulting string of 2147483647 bytes is longer than the limit of 2147483646 bytes"},
        {-1e308, 0, 2147483342,
         "string_format :: resulting string of 2147483653 bytes is longer than the limit of 2147483646 bytes"},
    };
    for (const auto& c : cases) {
        const Val text = Call("string_format", {Real(c.value), Real(c.total), Real(c.decimals)});
        EXPECT_EQ(text.Kind(), VALUE_UNDEFINED) << c.message;
        EXPECT_EQ(m_errors.Last(), c.message);
    }
}

// A width or a count of decimals past 32 bits is held at the nearest end, as
// the other sizes are: never wrapped to a small one that gives a short text.
TEST_F(ConvertBuiltinsTest, StringFormatWidthsPast32BitsAreHeldNotWrapped)
{
    const double inf = std::numeric_limits<double>::infinity();
    const char* const tooLong =
        "string_format :: resulting string of 2147483647 bytes is longer than the limit of 2147483646 bytes";
    // The count is held at 2147483647 decimals, and "1." adds two more bytes.
    const char* const decimalsTooLong =
        "string_format :: resulting string of 2147483649 bytes is longer than the limit of 2147483646 bytes";
    const struct {
        Val total;
        Val decimals;
        const char* message;
    } tooWide[] = {
        {Real(4294967298.0), Real(0), tooLong},
        {Real(2147483648.0), Real(0), tooLong},
        {Real(4294967296.0), Real(0), tooLong},
        {Real(inf), Real(0), tooLong},
        {Real(1e300), Real(0), tooLong},
        {Int64(int64_t(1) << 32), Real(0), tooLong},
        {Real(0), Real(4294967298.0), decimalsTooLong},
        {Real(0), Real(inf), decimalsTooLong},
    };
    for (const auto& c : tooWide) {
        // Several rows expect the same message, so one left over from the row before would hide a
        // call that reported nothing.
        m_errors.Clear();
        const Val text = Call("string_format", {Real(1), c.total, c.decimals});
        EXPECT_EQ(text.Kind(), VALUE_UNDEFINED) << Number(c.total) << " " << Number(c.decimals);
        EXPECT_EQ(m_errors.Last(), c.message) << Number(c.total) << " " << Number(c.decimals);
    }
    // Below every width: none.
    m_errors.Clear();
    // -4294967294 is 2 - 2^32. Wrapped, it would be a width of 2 and put a space before the "1".
    // NaN acts as a width of 0.
    for (const double total : {-inf, -4294967294.0, -1e300, std::nan("")})
        EXPECT_EQ(Text(Call("string_format", {Real(1), Real(total), Real(0)})), "1") << total;
    // Wrapped, this count would be 2 decimals and give "1.00".
    EXPECT_EQ(Text(Call("string_format", {Real(1), Real(2), Real(-4294967294.0)})), " 1");
    EXPECT_TRUE(m_errors.Messages().empty());
}

}  // namespace
