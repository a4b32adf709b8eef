// Index, count and offset arguments of the array and string builtins past 32
// bits: each acts as the largest (or, below, the smallest) 32-bit value, out
// of range, never as the small index its low 32 bits would give.
#include <cstdint>
#include <functional>
#include <string>

#include "tests/support/BuiltinsTestSupport.h"

namespace {

class IndexPast32BitsTest : public BuiltinsTest { };

// Adding a small index to this leaves that index in the low 32 bits: 4294967296 + 2 would wrap to
// 2.
constexpr double kTwoTo32 = 4294967296.0;

// What a call shows: its result, the array it changed, the last message.
using ShowCall = std::function<std::string(const Val& index)>;

// One argument position of one builtin. The row places the index it is given in that position and
// keeps the other arguments fixed and valid, so a difference in the output comes from the index.
struct Past32Row {
    const char* name;
    ShowCall row;
};

TEST_F(IndexPast32BitsTest, ArrayAndStringArgumentsPast32BitsAreOutOfRange)
{
    // Builds a new array on each call, because several rows change theirs in place and a shared
    // one would carry the change into the next comparison.
    const auto array = [] { return ArrayOf({Real(10), Real(11), Real(12)}); };
    // Builtins that work in place show the array afterwards, not their result; array_set_post
    // shows both, since it also returns a value. Index, count, source and destination positions of
    // the same builtin have separate rows because each is a separate argument to read.
    const Past32Row cases[] = {
        {"array_get",
         [&](const Val& i) {
             return Show(Call("array_get", {array(), i}));
         }},
        {"array_set",
         [&](const Val& i) {
             Val a = array();
             Call("array_set", {a, i, Real(9)});
             return Show(a);
         }},
        {"array_set_post",
         [&](const Val& i) {
             Val a = array();
             return Show(Call("array_set_post", {a, i, Real(9)})) + Show(a);
         }},
        {"array_get_2D",
         [&](const Val& i) {
             return Show(Call("array_get_2D", {ArrayOf({array(), array(), array()}), i, Real(0)}));
         }},
        {"array_length_2d",
         [&](const Val& i) {
             return Show(Call("array_length_2d", {ArrayOf({array(), array(), array()}), i}));
         }},
        {"array_insert",
         [&](const Val& i) {
             Val a = array();
             Call("array_insert", {a, i, Real(9)});
             return Show(a);
         }},
        {"array_delete index",
         [&](const Val& i) {
             Val a = array();
             Call("array_delete", {a, i, Real(1)});
             return Show(a);
         }},
        {"array_delete count",
         [&](const Val& i) {
             Val a = array();
             Call("array_delete", {a, Real(0), i});
             return Show(a);
         }},
        {"array_copy destination",
         [&](const Val& i) {
             Val a = array();
             Call("array_copy", {a, i, array(), Real(0), Real(2)});
             return Show(a);
         }},
        {"array_copy source",
         [&](const Val& i) {
             Val a = ArrayOf({});
             Call("array_copy", {a, Real(0), array(), i, Real(2)});
             return Show(a);
         }},
        {"array_copy count",
         [&](const Val& i) {
             Val a = ArrayOf({});
             Call("array_copy", {a, Real(0), array(), Real(0), i});
             return Show(a);
         }},
        {"string_char_at",
         [](const Val& i) {
             return Show(Call("string_char_at", {Str("abcdef"), i}));
         }},
        {"string_ord_at",
         [](const Val& i) {
             return Show(Call("string_ord_at", {Str("abcdef"), i}));
         }},
        {"string_byte_at",
         [](const Val& i) {
             return Show(Call("string_byte_at", {Str("abcdef"), i}));
         }},
        {"string_set_byte_at",
         [](const Val& i) {
             return Show(Call("string_set_byte_at", {Str("abcdef"), i, Real(65)}));
         }},
        {"string_copy index",
         [](const Val& i) {
             return Show(Call("string_copy", {Str("abcdef"), i, Real(2)}));
         }},
        {"string_copy count",
         [](const Val& i) {
             return Show(Call("string_copy", {Str("abcdef"), Real(1), i}));
         }},
        {"string_delete index",
         [](const Val& i) {
             return Show(Call("string_delete", {Str("abcdef"), i, Real(1)}));
         }},
        {"string_delete count",
         [](const Val& i) {
             return Show(Call("string_delete", {Str("abcdef"), Real(2), i}));
         }},
        {"string_insert",
         [](const Val& i) {
             return Show(Call("string_insert", {Str("X"), Str("abc"), i}));
         }},
        {"string_pos_ext",
         [](const Val& i) {
             return Show(Call("string_pos_ext", {Str("b"), Str("abcb"), i}));
         }},
        {"string_last_pos_ext",
         [](const Val& i) {
             return Show(Call("string_last_pos_ext", {Str("b"), Str("abcb"), i}));
         }},
    };
    for (const Past32Row& c : cases) {
        SCOPED_TRACE(c.name);
        // The message is part of the compared text, so two calls match only if they also report
        // the same thing. Clearing first keeps a message from an earlier call out of the
        // comparison.
        const auto shown = [&](const Val& index) {
            m_errors.Clear();
            const std::string result = c.row(index);
            return result + " | " + m_errors.Last();
        };
        // Two small values are tried, so a wrap is looked for at two different positions.
        for (const double small : {1.0, 2.0}) {
            const std::string high = shown(Real(kTwoTo32 + small));
            EXPECT_EQ(high, shown(Real(INT32_MAX))) << small;
            // The same number as an Int64 has to act like the real, although it is read from the
            // integer field.
            EXPECT_EQ(shown(Int64(int64_t(kTwoTo32) + int64_t(small))), high);
            // Guards the row itself: if the small index gave the same output as INT32_MAX, the
            // equality above would hold even for a wrapped index and would prove nothing.
            EXPECT_NE(high, shown(Real(small))) << "acts on the wrapped index " << small;
            // -4294967296 + 1 also has 1 in its low 32 bits, but has to act as the smallest index.
            EXPECT_EQ(shown(Real(-kTwoTo32 + small)), shown(Real(INT32_MIN))) << small;
        }
        // Infinity has no integer value to convert, so it has to be held at the top end like other
        // large numbers.
        EXPECT_EQ(shown(Real(INFINITY)), shown(Real(INT32_MAX)));
    }
}

// Within 32 bits nothing changes: a NaN reads as 0, a fraction is truncated,
// a digit text is read as its number.
TEST_F(IndexPast32BitsTest, IndicesWithin32BitsReadAsBefore)
{
    const Val a = ArrayOf({Real(10), Real(11), Real(12)});
    // NaN becomes index 0 and reads the first element, 10.
    EXPECT_EQ(Show(Call("array_get", {a, Real(NAN)})), "10");
    // 1.9 becomes 1, not 2, and reads 11.
    EXPECT_EQ(Show(Call("array_get", {a, Real(1.9)})), "11");
    EXPECT_EQ(Show(Call("array_get", {a, Str("2")})), "12");
    EXPECT_EQ(Show(Call("array_get", {a, Int64(2)})), "12");
    // -0.5 truncates to 0. Rounding down would give -1, so the result is compared with that of
    // index 0 rather than with a fixed text.
    EXPECT_EQ(Show(Call("string_copy", {Str("abcdef"), Real(-0.5), Real(2)})),
              Show(Call("string_copy", {Str("abcdef"), Real(0), Real(2)})));
    m_errors.Clear();
    // A digit text goes through the same limit: 4294967298 is 2^32 + 2, and wrapped to 2 it would
    // copy two characters instead of none.
    EXPECT_EQ(Show(Call("string_copy", {Str("abcdef"), Str("4294967298"), Real(2)})), "");
}

}  // namespace
