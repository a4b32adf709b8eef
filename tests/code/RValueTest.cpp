/*
 * Exercises RValue, the script value with an eight-byte payload, flags and a kind, together with
 * its string records and in-place operators. Small makers build operands with known fields, an
 * operator rewrites its left operand, and the test then reads the kind before the payload member
 * that the kind selects. String values share counted records, so tests that make them also release
 * them with RValue_Free. Where a failure is expected, an ErrorCapture made at the start of the
 * test collects the reports, and the left side is checked for what it still holds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Files/Code/Value/RValue.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/String_Text.h"
#include "tests/code/ScriptValues.h"
#include "tests/support/LongText.h"
#include "tests/support/ScriptTestSupport.h"

namespace {

using namespace scripttest;

RValue Int32(int32_t i)
{
    RValue v;
    // Clears the whole eight-byte payload first: v32 covers just four of those bytes, and the
    // others would stay indeterminate.
    v.v64 = 0;
    v.v32 = i;
    v.flags = 0;
    v.kind = VALUE_INT32;
    return v;
}
RValue Int64(int64_t i)
{
    RValue v;
    v.v64 = i;
    v.flags = 0;
    v.kind = VALUE_INT64;
    return v;
}
RValue Bool(bool b)
{
    RValue v;
    // A bool keeps its payload as a double, 1.0 or 0.0, so arithmetic on it is checked through
    // real.
    v.real = b;
    v.flags = 0;
    v.kind = VALUE_BOOL;
    return v;
}

TEST(RValue, IsSixteenBytesWithTheKindInTheLowBits)
{
    static_assert(sizeof(RValue) == 16);
    RValue v = Real(1);
    // Bits above the kind may be set in the same field, so code has to ask RValue_Kind, which
    // masks them off, rather than compare the field directly.
    v.kind |= 0x80000000u;
    EXPECT_EQ(RValue_Kind(&v), VALUE_REAL);
    for (uint32_t kind = 0; kind < 16; ++kind)
        EXPECT_EQ(RValue_KindOwns(kind), kind == VALUE_STRING || kind == VALUE_ARRAY || kind == VALUE_OBJECT) << kind;
    EXPECT_FALSE(RValue_KindOwns(VALUE_UNSET));
}

TEST(RValue, StringsShareOneRecordAndReleaseItOnce)
{
    RValue a = Str("hello");
    RValue b;
    RValue_SetUndefined(&b);
    RValue_Assign(&b, &a);
    EXPECT_EQ(a.str, b.str);
    EXPECT_EQ(a.str->refCount, 2);
    EXPECT_EQ(a.str->length, 5);
    // Self-assignment has to balance its take and release: the count stays 2, one for each holder.
    RValue_Assign(&a, &a);
    EXPECT_EQ(b.str->refCount, 2);
    // Freeing drops one reference and nulls the pointer but keeps the kind, so a freed value still
    // reads as a string and its record pointer must be checked before use.
    RValue_Free(&a);
    EXPECT_EQ(a.str, nullptr);
    EXPECT_EQ(RValue_Kind(&a), VALUE_STRING);
    EXPECT_EQ(b.str->refCount, 1);
    EXPECT_EQ(Text(b), "hello");
    RValue_SetString(&b, "bye");
    EXPECT_EQ(Text(b), "bye");
    RValue_Free(&b);
}

TEST(RValue, NullTextIsAnEmptyString)
{
    RValue v;
    RValue_SetUndefined(&v);
    RValue_SetString(&v, nullptr);
    EXPECT_EQ(RValue_Kind(&v), VALUE_STRING);
    ASSERT_NE(v.str, nullptr);
    // Null input still produces a record, but one with a null text and length 0. Code that reads a
    // string has to allow for a null text inside a valid record.
    EXPECT_EQ(v.str->text, nullptr);
    EXPECT_EQ(v.str->length, 0);
    RValue_Free(&v);
}

// Every maker of a string record refuses a text past the limit, with the
// report, before it copies anything: a record's length is 32 bits. A join
// past it leaves a += string as it was.
TEST(RValue, StringMakersRefuseATextPastTheLimit)
{
    ErrorCapture errors;
    const std::string message =
        "string :: resulting string of 2147483647 bytes is longer than the limit of 2147483646 bytes";
    // One byte past the limit is 2147483647, the largest signed 32-bit number, which is the size
    // quoted in the message.
    LongText longText(STRING_MAX_BYTES + 1, 'a');
    const char* text = longText.Text();

    RValue v = Str("held");
    RValue_SetString(&v, text);
    // A refused text does not leave the former "held" in place; the value becomes undefined.
    EXPECT_EQ(RValue_Kind(&v), VALUE_UNDEFINED);
    RValue_CreateString(&v, text);
    EXPECT_EQ(RValue_Kind(&v), VALUE_UNDEFINED);
    // A constructor cannot return null as Make, Copy and Adopt do, so the refusal shows as an
    // empty record, which is still released in the usual way.
    auto* record = new RefString(text);
    EXPECT_EQ(record->text, nullptr);
    EXPECT_EQ(record->length, 0);
    RefString_Release(record);
    EXPECT_EQ(RefString::Make(STRING_MAX_BYTES + 1), nullptr);
    EXPECT_EQ(RefString::Copy("a", STRING_MAX_BYTES + 1), nullptr);
    // The block to adopt is freed with the refusal.
    EXPECT_EQ(RefString::Adopt(String_Duplicate("a"), STRING_MAX_BYTES + 1), nullptr);
    // Skipping one byte leaves a text of exactly 2147483646 bytes, which is allowed by itself;
    // adding "b" makes 2147483647 and so gives the same message as the other refusals.
    EXPECT_EQ(String_Concat(text + 1, "b"), nullptr);
    // One report for each of the seven refusals above, so none is silent and none reports twice.
    EXPECT_EQ(errors.Messages(), std::vector<std::string>(7, message));

    RValue joined = longText.Value();
    const RValue tail = Str("b");
    // 2147483647 + 1 is 2147483648, which no longer fits a signed 32-bit integer; the sum must be
    // formed in a wider type for the check and the message to be right.
    RValue_AddAssign(&joined, &tail);
    EXPECT_EQ(errors.Last(),
              "string :: resulting string of 2147483648 bytes is longer than the limit of 2147483646 bytes");
    ASSERT_EQ(RValue_Kind(&joined), VALUE_STRING);
    // Compares pointers, not characters: the left side keeps the very same block.
    EXPECT_EQ(joined.str->text, text);
    RValue_Free(&joined);
    RValue_Free(const_cast<RValue*>(&tail));
}

TEST(RValue, AssignCopiesKindFlagsAndPayload)
{
    RValue src = Int64(-7);
    src.flags = 0x7;
    RValue dst = Str("owned");
    // The destination holds a string beforehand, so this covers replacing an owning kind with a
    // plain one. The raw kind and flags fields are compared to show that both are carried over.
    RValue_Assign(&dst, &src);
    EXPECT_EQ(dst.kind, uint32_t(VALUE_INT64));
    EXPECT_EQ(dst.flags, 0x7u);
    EXPECT_EQ(dst.v64, -7);
}

TEST(RValue, StringHelpers)
{
    char* both = String_Concat("ab", "cd");
    EXPECT_STREQ(both, "abcd");
    // The joined text is a new block that belongs to the caller.
    Mem_Free(both);
    char* left = String_Concat(nullptr, "x");
    EXPECT_STREQ(left, "x");
    Mem_Free(left);
    // One null side counts as empty, but two give null rather than an empty string, so there is
    // nothing to free.
    EXPECT_EQ(String_Concat(nullptr, nullptr), nullptr);
    EXPECT_EQ(String_Duplicate(nullptr), nullptr);
    EXPECT_EQ(String_LengthBounded("abc", 10), 3u);
    EXPECT_EQ(String_LengthBounded("abcdef", 4), 4u);
}

TEST(RValue, TypedValuesOfTheBytecode)
{
    uint8_t bytes[16] = {};
    RValue v;
    RValue_SetUnset(&v);
    const double d = 2.5;
    memcpy(bytes, &d, 8);
    // The return value is the read position after the payload: 8 bytes on for type 0, 4 for type
    // 1. A caller can therefore step through consecutive values with it.
    EXPECT_EQ(RValue_FromTypedValue(&v, 0, bytes), bytes + 8);
    EXPECT_EQ(v.real, 2.5);
    const float f = 1.5f;
    memcpy(bytes, &f, 4);
    EXPECT_EQ(RValue_FromTypedValue(&v, 1, bytes), bytes + 4);
    EXPECT_EQ(v.real, 1.5);
    const int32_t i = -3;
    memcpy(bytes, &i, 4);
    RValue_FromTypedValue(&v, 2, bytes);
    // An integer in the bytecode arrives as a real, so -3 is read back as -3.0 and not through
    // v32.
    EXPECT_EQ(v.kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(v.real, -3.0);
    RValue_FromTypedValue(&v, 4, bytes);
    EXPECT_EQ(v.kind, uint32_t(VALUE_BOOL));
    // A type that yields undefined consumes nothing, so the returned position is unchanged.
    EXPECT_EQ(RValue_FromTypedValue(&v, 9, bytes), bytes);
    EXPECT_EQ(v.kind, uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(RValue_FromTypedValue(&v, 7, bytes), bytes);
    EXPECT_EQ(v.kind, uint32_t(VALUE_UNDEFINED));
}

// One row of the operator table. The expected kind selects which result is compared, integer or
// real, and the other is left at 0.
struct ArithmeticCase {
    const char* name;
    RValue lhs;
    RValue rhs;
    RValue* (*op)(RValue*, const RValue*);
    uint32_t kind;
    double real;
    int64_t integer;
};

// The left kind leads, but a right side may widen it: int32 2 += real 0.5 becomes real 2.5, and
// int32 times int64 becomes int64. Integer results wrap: 65536 * 65536 is 2^32, whose low 32 bits
// are 0. The minimum divided by -1 has no positive counterpart and wraps back to itself, a case a
// plain C++ division leaves undefined. Division truncates towards zero, so -7 / 2 is -3.
TEST(RValue, CompoundOperatorsFollowTheLeftKind)
{
    const ArithmeticCase cases[] = {
        {"real+=int32", Real(1.5), Int32(2), RValue_AddAssign, VALUE_REAL, 3.5, 0},
        {"bool stays bool", Bool(true), Real(2), RValue_AddAssign, VALUE_BOOL, 3.0, 0},
        {"int32+=int32 wraps", Int32(INT32_MAX), Int32(1), RValue_AddAssign, VALUE_INT32, 0, INT32_MIN},
        {"int32+=real becomes real", Int32(2), Real(0.5), RValue_AddAssign, VALUE_REAL, 2.5, 0},
        {"int64+=int32", Int64(INT64_MAX), Int32(1), RValue_AddAssign, VALUE_INT64, 0, INT64_MIN},
        {"int32-=int32", Int32(INT32_MIN), Int32(1), RValue_SubAssign, VALUE_INT32, 0, INT32_MAX},
        {"int64-=real", Int64(10), Real(0.5), RValue_SubAssign, VALUE_REAL, 9.5, 0},
        {"int32*=int64 widens", Int32(-3), Int64(1ll << 40), RValue_MulAssign, VALUE_INT64, 0, -(3ll << 40)},
        {"int32*=int32 wraps", Int32(65536), Int32(65536), RValue_MulAssign, VALUE_INT32, 0, 0},
        {"int32*=real", Int32(3), Real(0.5), RValue_MulAssign, VALUE_REAL, 1.5, 0},
        {"int64*=int32", Int64(-2), Int32(7), RValue_MulAssign, VALUE_INT64, 0, -14},
        {"int32/=int32 truncates", Int32(-7), Int32(2), RValue_DivAssign, VALUE_INT32, 0, -3},
        {"min/-1 wraps", Int32(INT32_MIN), Int32(-1), RValue_DivAssign, VALUE_INT32, 0, INT32_MIN},
        {"int64 min/-1 wraps", Int64(INT64_MIN), Int64(-1), RValue_DivAssign, VALUE_INT64, 0, INT64_MIN},
        {"int32/=real", Int32(1), Real(4), RValue_DivAssign, VALUE_REAL, 0.25, 0},
        {"real/=int32", Real(1), Int32(4), RValue_DivAssign, VALUE_REAL, 0.25, 0},
    };
    for (const ArithmeticCase& c : cases) {
        // The operator writes to its left side, so it gets a copy of the constant row. A plain
        // copy is enough because no row holds a counted string.
        RValue lhs = c.lhs;
        c.op(&lhs, &c.rhs);
        // Must stop on a mismatch, since the kind decides which payload member may be read below.
        ASSERT_EQ(RValue_Kind(&lhs), c.kind) << c.name;
        if (c.kind == VALUE_INT32)
            EXPECT_EQ(lhs.v32, c.integer) << c.name;
        else if (c.kind == VALUE_INT64)
            EXPECT_EQ(lhs.v64, c.integer) << c.name;
        else
            EXPECT_EQ(lhs.real, c.real) << c.name;
    }
}

TEST(RValue, StringOperators)
{
    ErrorCapture errors;
    RValue a = Str("ab");
    RValue b = Str("cd");
    RValue_AddAssign(&a, &b);
    EXPECT_EQ(Text(a), "abcd");
    RValue three = Real(3);
    // A string does not turn the number into text: the addition is reported and the left side
    // stays "abcd".
    RValue_AddAssign(&a, &three);
    EXPECT_EQ(errors.Last(), "unable to add a number to string");
    EXPECT_EQ(Text(a), "abcd");

    RValue ten = Str("10");
    // Subtraction does read the text as a number, 10 - 3, and the left side changes from string to
    // real.
    RValue_SubAssign(&ten, &three);
    EXPECT_EQ(RValue_Kind(&ten), VALUE_REAL);
    EXPECT_EQ(ten.real, 7.0);

    RValue repeat = Int32(3);
    // With a number on the left and a string on the right, multiplication repeats the string, and
    // the left side becomes a string that needs freeing.
    RValue_MulAssign(&repeat, &b);
    EXPECT_EQ(Text(repeat), "cdcdcd");
    // Zero and negative counts give an empty string instead of leaving the number.
    for (RValue count : {Real(0), Real(-2)}) {
        RValue_MulAssign(&count, &b);
        EXPECT_EQ(RValue_Kind(&count), VALUE_STRING);
        EXPECT_EQ(Text(count), "");
        RValue_Free(&count);
    }
    RValue_Free(&a);
    RValue_Free(&b);
    RValue_Free(&repeat);
}

TEST(RValue, WrongKindsReportAndLeaveTheLeftSide)
{
    ErrorCapture errors;
    RValue undefined;
    RValue_SetUndefined(&undefined);
    RValue one = Real(1);
    RValue_AddAssign(&undefined, &one);
    EXPECT_EQ(errors.Last(), "invalid type for += lhs=undefined (type=5), rhs=1 (type=0)");
    EXPECT_EQ(RValue_Kind(&undefined), VALUE_UNDEFINED);
    RValue zero = Int32(0);
    RValue five = Int32(5);
    // Integer division by zero is reported before anything is stored, so the left side remains 5.
    RValue_DivAssign(&five, &zero);
    EXPECT_EQ(errors.Last(), "divide by zero");
    EXPECT_EQ(five.v32, 5);
}

TEST(RValue, IntegerConstantForms)
{
    RValue dst;
    RValue_SetUndefined(&dst);
    RValue src = Int32(10);
    RValue_SubInt(&dst, &src, 3);
    // These forms write to a separate destination and produce a real even from an int32 source: 10
    // - 3 is stored as 7.0.
    EXPECT_EQ(RValue_Kind(&dst), VALUE_REAL);
    EXPECT_EQ(dst.real, 7.0);
    RValue_MulInt(&dst, &src, 3);
    EXPECT_EQ(dst.real, 30.0);
    RValue_DivReal(&dst, &src, 4);
    EXPECT_EQ(dst.real, 2.5);
    RValue counter = Int64(41);
    // The in-place form differs: it keeps the int64 kind.
    RValue_AddIntAssign(&counter, 1);
    EXPECT_EQ(counter.v64, 42);
}

TEST(ErrorPrint, SuppressedOnlyRaisesThePendingFlag)
{
    ErrorCapture errors;
    {
        ErrorSuppressScope suppress;
        // Cleared first so that a true flag afterwards can come only from the suppressed print.
        g_ErrorPending = false;
        Error_Print("hidden %d", 1);
        EXPECT_TRUE(g_ErrorPending);
    }
    EXPECT_TRUE(errors.Messages().empty());
    Error_Print("shown %s", "text");
    EXPECT_EQ(errors.Last(), "shown text");
    std::string longFormat(2000, 'x');
    Error_Print("%s", longFormat.c_str());
    // A long message is cut to 1023 characters, here from 2000.
    EXPECT_EQ(errors.Last().size(), 1023u);
}

}  // namespace
