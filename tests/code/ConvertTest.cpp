// Value conversions, hash, kind names, text parsers, the three-way comparison
// and the text form of every kind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Files/Base/Checksum.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Platform/MemoryManager.h"
#include "tests/code/ConvertTestSupport.h"
#include "tests/code/ScriptValues.h"
#include "tests/support/TestConsole.h"

namespace {

using namespace scripttest;

// Stands for a NaN or an out-of-range real after conversion, as the x86 conversion instructions
// give it. It is also a proper result: -2147483648.9 truncates to the same number.
constexpr int32_t kIndefinite32 = INT32_MIN;
constexpr int64_t kIndefinite64 = INT64_MIN;

// The text belongs to the caller, so it is copied into a std::string before the buffer goes back
// to the memory manager.
std::string Printed(const RValue& v)
{
    char* text = RValue_ToNewString(&v);
    std::string result(text);
    MemoryManager_Free(text);
    return result;
}

// The fraction shows whether a conversion kept the real (7.5) or truncated it (7).
void ReturnSevenAndAHalf(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    RValue_SetReal(&result, 7.5);
}

// The text is not a number, so it serves both the printing tests and the conversion that must end
// in NaN.
void ReturnHello(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    RValue_SetString(&result, "hello");
}

// Used as a toString that returns something other than a string, which prints as empty text.
void ReturnNumber(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    RValue_SetReal(&result, 5);
}

// Leaves a print halfway through, to show that the nesting depth and the set of visited structs
// are restored.
void Throw(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    throw std::runtime_error("toString failed");
}

using ConvertTest = ConvertFixture;

// One row per value: the result of each conversion and its message ("" for none).
struct ConversionRow {
    const char* name;
    RValue value;
    // Compared bit by bit, since a NaN never equals itself.
    double real;
    const char* realMessage;
    // A number in text is clamped ("99999999999" gives INT32_MAX), a real out of range gives the
    // indefinite value, and an int64 keeps its low 32 bits: 2^40 + 3 gives 3.
    int32_t i32;
    const char* i32Message;
    int64_t i64;
    const char* i64Message;
    // Not a test for nonzero: 0.6 is true, but -2.7, NaN and int32 -5 are false.
    bool b;
    const char* boolMessage;
    // Text is read as hexadecimal here and stops at the first other character without a message:
    // "12abc" gives 0x12abc, "FALSE" gives 0xFA and "yes" gives 0. Arrays and pointers give their
    // address.
    intptr_t pointer;
    const char* pointerMessage;
};

// Each value goes through five conversions, and the message is checked after each one, because a
// conversion that fails still returns a plain 0 or false.
TEST_F(ConvertTest, ScalarConversionsOfEveryKind)
{
    int marker = 0;
    // A real address, so the int32 column can check that a pointer is cut to its low 32 bits.
    const RValue pointer = MakeKind(VALUE_PTR, reinterpret_cast<int64_t>(&marker));
    RValue& array = Array({});
    const intptr_t arrayAddress = reinterpret_cast<intptr_t>(array.arr);
    const int64_t big = int64_t(1) << 40;
    const ConversionRow rows[] = {
        {"real", MakeReal(-2.7), -2.7, "", -2, "", -2, "", false, "", -2, ""},
        {"real NaN", MakeReal(kNaN), kNaN, "", kIndefinite32, "", kIndefinite64, "", false, "", intptr_t(kIndefinite64),
         ""},
        {"real 1e20", MakeReal(1e20), 1e20, "", kIndefinite32, "", kIndefinite64, "", true, "", intptr_t(kIndefinite64),
         ""},
        {"real 2^31", MakeReal(2147483648.0), 2147483648.0, "", kIndefinite32, "", 2147483648, "", true, "", 2147483648,
         ""},
        {"real -inf", MakeReal(-kInf), -kInf, "", kIndefinite32, "", kIndefinite64, "", false, "",
         intptr_t(kIndefinite64), ""},
        {"bool", MakeBool(true), 1, "", 1, "", 1, "", true, "", 1, ""},
        {"12abc", String("12abc"), 12, "", 12, "", 12, "", true, "", 0x12abc, ""},
        {"abc", String("abc"), 0, "unable to convert string \"abc\" to number", 0,
         "unable to convert string \"abc\" to integer", 0, "unable to convert string \"abc\" to int64", false,
         "unable to convert string \"abc\" to bool", 0xabc, ""},
        {"true", String("true"), 0, "unable to convert string \"true\" to number", 0,
         "unable to convert string \"true\" to integer", 0, "unable to convert string \"true\" to int64", true, "", 0,
         ""},
        {"FALSE", String("FALSE"), 0, "unable to convert string \"FALSE\" to number", 0,
         "unable to convert string \"FALSE\" to integer", 0, "unable to convert string \"FALSE\" to int64", false, "",
         0xFA, ""},
        {"0.6", String("0.6"), 0.6, "", 0, "", 0, "", true, "", 0, ""},
        {"yes", String("yes"), 0, "unable to convert string \"yes\" to number", 0,
         "unable to convert string \"yes\" to integer", 0, "unable to convert string \"yes\" to int64", false,
         "unable to convert string \"yes\" to bool", 0, ""},
        {"ff", String("ff"), 0, "unable to convert string \"ff\" to number", 0,
         "unable to convert string \"ff\" to integer", 0, "unable to convert string \"ff\" to int64", false,
         "unable to convert string \"ff\" to bool", 255, ""},
        {"99999999999", String("99999999999"), 99999999999.0, "", INT32_MAX, "", 99999999999, "", true, "",
         0x99999999999, ""},
        {"string without record", MakeKind(VALUE_STRING), 0, "", 0, "", 0, "", false, "", 0, ""},
        {"array", array, 0, "REAL argument incorrect type array", 0, "I32 argument is array", 0,
         "INT64 argument is array", false, "bool argument is array", arrayAddress, ""},
        {"ptr", pointer, 0, "REAL argument incorrect type ptr", int32_t(uint32_t(pointer.v64)), "", pointer.v64, "",
         true, "", intptr_t(pointer.v64), ""},
        {"null ptr", MakeKind(VALUE_PTR), 0, "REAL argument incorrect type ptr", 0, "", 0, "", false, "", 0, ""},
        {"undefined", MakeKind(VALUE_UNDEFINED), 0, "REAL argument incorrect type undefined", 0,
         "I32 argument is undefined", 0, "I64 argument is undefined", false, "", 0, "PTR argument is undefined"},
        {"int32", MakeInt32(-5), -5, "", -5, "", -5, "", false, "", -5, ""},
        {"ref", MakeKind(VALUE_REF, 0x7FF8000000000000 | 100003), 100003, "", 100003, "", 100003, "", true, "", 100003,
         ""},
        {"int64", MakeKind(VALUE_INT64, big + 3), double(big + 3), "", 3, "", big + 3, "", true, "", big + 3, ""},
        {"unset", MakeKind(VALUE_UNSET), 0, "REAL argument is unset", 0, "I32 argument is unset", 0,
         "I64 argument is unset", false, "bool argument is unset", 0, "PTR argument is unset"},
        {"vec3", MakeKind(VALUE_VEC3), 0, "REAL argument incorrect type vec3", 0, "I32 argument incorrect type 4", 0,
         "I64 argument incorrect type 4", false, "bool argument incorrect type 4", 0, "PTR argument incorrect type 4"},
        {"null", MakeKind(VALUE_NULL), 0, "REAL argument incorrect type null", 0, "I32 argument incorrect type 12", 0,
         "I64 argument incorrect type 12", false, "bool argument incorrect type 12", 0,
         "PTR argument incorrect type 12"},
        {"iterator", MakeKind(VALUE_ITERATOR), 0, "REAL argument incorrect type iterator", 0,
         "I32 argument incorrect type 14", 0, "I64 argument incorrect type 14", false,
         "bool argument incorrect type 14", 0, "PTR argument incorrect type 14"},
    };
    // Reads and clears in one go, so a message left by one conversion can't pass for that of the
    // next. It has to be called right after each conversion.
    auto message = [&] {
        const std::string last = m_errors.Last();
        m_errors.Clear();
        return last;
    };
    for (const ConversionRow& row : rows) {
        SCOPED_TRACE(row.name);
        m_errors.Clear();
        EXPECT_TRUE(SameBits(RValue_GetReal(&row.value), row.real)) << RValue_GetReal(&row.value);
        EXPECT_EQ(message(), row.realMessage);
        EXPECT_EQ(RValue_GetInt32(&row.value), row.i32);
        EXPECT_EQ(message(), row.i32Message);
        EXPECT_EQ(RValue_GetInt64(&row.value), row.i64);
        EXPECT_EQ(message(), row.i64Message);
        EXPECT_EQ(RValue_GetBool(&row.value), row.b);
        EXPECT_EQ(message(), row.boolMessage);
        EXPECT_EQ(RValue_GetPointer(&row.value), row.pointer);
        EXPECT_EQ(message(), row.pointerMessage);
    }
}

// Both integer conversions truncate toward zero up to the last real below the
// bound and give the indefinite value from the bound on; an argument keeps the
// low 32 bits of the 64-bit conversion.
TEST(RealToInteger, TruncatesInRangeAndGivesTheIndefiniteValueOutside)
{
    struct Row {
        double real;
        int32_t i32;
        int64_t i64;
        // The low half of i64: 4294967301 is 2^32 + 5 and gives 5, while 2^63 turns into the
        // indefinite 64-bit value, whose low half is 0.
        int32_t argument;
    };
    // The rows sit on both sides of each bound. 2147483647.9 is above INT32_MAX but still
    // truncates into range; 2147483648.0 is the first real that does not. 9223372036854774784 is
    // the last double below 2^63.
    const Row rows[] = {
        {2.7, 2, 2, 2},
        {-2.7, -2, -2, -2},
        {-0.9, 0, 0, 0},
        {2147483647.9, INT32_MAX, INT32_MAX, INT32_MAX},
        {-2147483648.9, INT32_MIN, INT32_MIN, INT32_MIN},
        {2147483648.0, kIndefinite32, 2147483648, INT32_MIN},
        {4294967301.0, kIndefinite32, 4294967301, 5},
        {9223372036854774784.0, kIndefinite32, 9223372036854774784, -1024},
        {9223372036854775808.0, kIndefinite32, kIndefinite64, 0},
        {-9223372036854775808.0, kIndefinite32, kIndefinite64, 0},
        {1e300, kIndefinite32, kIndefinite64, 0},
        {-std::numeric_limits<double>::infinity(), kIndefinite32, kIndefinite64, 0},
        {std::numeric_limits<double>::quiet_NaN(), kIndefinite32, kIndefinite64, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.real);
        EXPECT_EQ(Real_ToInt32(row.real), row.i32);
        EXPECT_EQ(Real_ToInt64(row.real), row.i64);
        const RValue argument = MakeReal(row.real);
        EXPECT_EQ(Arg_GetInt32(&argument, 0), row.argument);
    }
}

// Numbers and bools come from the struct's own valueOf or toString; a pointer conversion skips
// those and gives the object's address.
TEST_F(ConvertTest, StructsConvertThroughToNumber)
{
    VXObjectBase* withValue = Object({{"valueOf", ReturnSevenAndAHalf}});
    const RValue v = MakeObjectValue(withValue);
    EXPECT_EQ(RValue_GetReal(&v), 7.5);
    EXPECT_EQ(RValue_GetInt32(&v), 7);
    EXPECT_EQ(RValue_GetInt64(&v), 7);
    EXPECT_TRUE(RValue_GetBool(&v));
    EXPECT_EQ(RValue_GetPointer(&v), reinterpret_cast<intptr_t>(withValue));

    // Text that is no number gives NaN without a message when it comes from a struct, whereas the
    // plain string "abc" gives 0 and a message. The int32 conversion then turns the NaN into the
    // indefinite value.
    const RValue text = MakeObjectValue(Object({{"toString", ReturnHello}}));
    EXPECT_TRUE(std::isnan(RValue_GetReal(&text)));
    EXPECT_EQ(RValue_GetInt32(&text), kIndefinite32);
    EXPECT_TRUE(m_errors.Messages().empty());

    // The kind says object but the pointer is null: there is no method to call, so the answers are
    // false and 0.
    const RValue noObject = MakeKind(VALUE_OBJECT);
    EXPECT_FALSE(RValue_GetBool(&noObject));
    EXPECT_EQ(RValue_GetPointer(&noObject), 0);
}

TEST_F(ConvertTest, HashAndKindNames)
{
    // The expected hash of the text is computed with the same table, which must be built before
    // the first use.
    CRC32_InitTable();
    RValue& array = Array({MakeReal(1)});
    // Numbers hash by their integer value cut to 32 bits: 3.9 gives 3, and 0x123456789 gives
    // 0x23456789. An array hashes by the address of its items, not by their contents, so two equal
    // arrays differ and a moved block changes the hash.
    const struct {
        RValue value;
        uint32_t hash;
    } hashes[] = {
        {MakeReal(3.9), 3},
        {MakeReal(-1e300), 0x80000000u},
        {String("123456789"), CRC32_String("123456789")},
        {MakeKind(VALUE_STRING), 0},
        {array, uint32_t(reinterpret_cast<uintptr_t>(array.arr->items))},
        {MakeKind(VALUE_ARRAY), 0},
        {MakeKind(VALUE_UNDEFINED), 1},
        {MakeKind(VALUE_INT64, 0x123456789), 0x23456789},
    };
    for (const auto& h : hashes)
        EXPECT_EQ(RValue_Hash(&h.value), h.hash) << RValue_KindName(&h.value);
    EXPECT_TRUE(m_errors.Messages().empty());
    // An unset value reports an error and still hashes its payload: the low 32 bits of 0x500000007
    // are 7.
    const RValue unset = MakeKind(VALUE_UNSET, 0x500000007);
    EXPECT_EQ(RValue_Hash(&unset), 7u);
    EXPECT_EQ(m_errors.Last(), "HASH argument is unset");

    // The position in this list is the kind's number, so a name must stay at its index.
    const char* names[] = {"number", "string", "array", "ptr",      "vec3", "undefined", "struct",   "int32",
                           "vec4",   "vec44",  "int64", "accessor", "null", "bool",      "iterator", "ref"};
    for (uint32_t kind = 0; kind < 16; ++kind) {
        const RValue v = MakeKind(kind);
        EXPECT_STREQ(RValue_KindName(&v), names[kind]);
    }
    const RValue unsetValue = MakeKind(VALUE_UNSET);
    EXPECT_STREQ(RValue_KindName(&unsetValue), "unknown");
    // Methods and structs share one kind; the object itself decides which name is given.
    const RValue method = MakeObjectValue(Function(ReturnHello));
    EXPECT_STREQ(RValue_KindName(&method), "method");
    EXPECT_STREQ(RValue_KindNameOf(VALUE_OBJECT, Object()), "struct");
}

TEST_F(ConvertTest, TextParsers)
{
    int32_t i32 = 0;
    // A number too large for the type is clamped to the nearest bound and still counts as parsed.
    EXPECT_TRUE(String_ToInt32("-99999999999", &i32));
    EXPECT_EQ(i32, INT32_MIN);
    int64_t i64 = 0;
    // Leading blanks are skipped and text after the digits is ignored.
    EXPECT_TRUE(String_ToInt64("  42x", &i64));
    EXPECT_EQ(i64, 42);
    EXPECT_TRUE(String_ToInt64("99999999999999999999", &i64));
    EXPECT_EQ(i64, INT64_MAX);
    // Starts at 1, so the 0 below proves that a failed parse writes its output.
    double d = 1;
    EXPECT_FALSE(String_ToReal("", &d));
    EXPECT_EQ(d, 0);
    EXPECT_FALSE(String_ToReal(nullptr, &d));
    bool b = true;
    // Text that isn't a truth word is read as a number, and 0.4 is too small to be true.
    EXPECT_TRUE(String_ToBool(" 0.4", &b));
    EXPECT_FALSE(b);
    EXPECT_TRUE(String_ToBool("tRuE", &b));
    EXPECT_TRUE(b);
    // A truth word must match to its end, in any mix of case; the trailing blank makes it neither
    // a word nor a number.
    EXPECT_FALSE(String_ToBool("true ", &b));

    bool failed = false;
    // With false as the second argument the failure shows in the flag alone and no message is
    // written.
    EXPECT_EQ(String_ParseReal("x", false, &failed), 0);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(m_errors.Messages().empty());
    failed = false;
    String_ParseReal("x", true, &failed);
    EXPECT_EQ(m_errors.Last(), "unable to convert string \"x\" to float");
    String_ParseInt64("y", true, &failed);
    EXPECT_EQ(m_errors.Last(), "unable to convert string \"y\" to int64");
    String_ParseBool("z", true, &failed);
    EXPECT_EQ(m_errors.Last(), "unable to convert string \"z\" to bool");
    // Cleared by the test, as the failures above have set it, so that the next check can show a
    // good parse leaving it false.
    failed = false;
    EXPECT_EQ(String_ParseInt64("17", true, &failed), 17);
    EXPECT_FALSE(failed);
}

// The order is not a strict one. Bad text gives 1 on whichever side it stands, so swapping the
// operands does not always swap the sign, and code that sorts by this result can't assume it does.
TEST_F(ConvertTest, Compare)
{
    // The cases below depend on this value: 1 and 1.0001 are 0.0001 apart and differ, while 0.1 +
    // 0.2 and 0.3 count as equal.
    EXPECT_EQ(g_MathEpsilon, 0.00001);
    int a = 0;
    int b = 0;
    // The compiler chooses where a and b lie, so they are sorted by address first. A lower pointer
    // then compares as 1 and a higher one as -1, the reverse of numbers.
    const RValue low = MakeKind(VALUE_PTR, reinterpret_cast<int64_t>(&a < &b ? &a : &b));
    const RValue high = MakeKind(VALUE_PTR, reinterpret_cast<int64_t>(&a < &b ? &b : &a));
    // Two arrays with equal contents still differ, because an array equals only itself; two null
    // arrays do not count as equal either.
    RValue& array1 = Array({MakeReal(1)});
    RValue& array2 = Array({MakeReal(1)});
    const RValue nullArray = MakeKind(VALUE_ARRAY);
    const RValue undefined = MakeKind(VALUE_UNDEFINED);
    const RValue unset = MakeKind(VALUE_UNSET);
    const RValue nullString = MakeKind(VALUE_STRING);
    // Several rows mark where a path changes. Text against a real ignores the epsilon: 1 and
    // "1.000001" differ. An int32 and a real meet in single precision, where 16777217 rounds to
    // 16777216 and so equals it. Two int32 values are subtracted with wrap-around: INT32_MIN - 1
    // becomes INT32_MAX, hence 1.
    const struct {
        const char* name;
        RValue lhs;
        RValue rhs;
        // Besides -1, 0 and 1 there is -2, given when undefined meets a real in either order; a
        // caller that tests only for less than zero would take it for "less".
        int expected;
        // Needed beside the result: an unset operand gives 0, the same as equal values, and only
        // the message tells them apart.
        const char* message;
    } cases[] = {
        {"0.1+0.2 vs 0.3", MakeReal(0.1 + 0.2), MakeReal(0.3), 0, ""},
        {"1 vs 1.0001", MakeReal(1), MakeReal(1.0001), -1, ""},
        {"2 vs 1", MakeReal(2), MakeReal(1), 1, ""},
        {"inf vs inf", MakeReal(kInf), MakeReal(kInf), 0, ""},
        {"NaN vs 1", MakeReal(kNaN), MakeReal(1), 1, ""},
        {"bool vs real", MakeBool(true), MakeReal(1), 0, ""},
        {"real vs string with epsilon distance", MakeReal(1), String("1.000001"), -1, ""},
        {"string vs real", String("2.5"), MakeReal(2.5), 0, ""},
        {"inf vs string inf", MakeReal(kInf), String("inf"), 0, ""},
        {"bad string vs real", String("abc"), MakeReal(1), 1, "unable to convert string \"abc\" to float"},
        {"null string vs real", nullString, MakeReal(0), 1, "unable to convert string \"\" to float"},
        {"int32 2^24+1 vs real 2^24", MakeInt32((1 << 24) + 1), MakeReal(16777216.0), 0, ""},
        {"real 2^24 vs int32 2^24+1", MakeReal(16777216.0), MakeInt32((1 << 24) + 1), 0, ""},
        {"int32 3 vs real 2", MakeInt32(3), MakeReal(2), 1, ""},
        {"real vs int64", MakeReal(5), MakeKind(VALUE_INT64, 3), 1, ""},
        {"int64 vs real", MakeKind(VALUE_INT64, 3), MakeReal(5), -1, ""},
        {"undefined vs 0", undefined, MakeReal(0), -2, ""},
        {"0 vs undefined", MakeReal(0), undefined, -2, ""},
        {"undefined vs undefined", undefined, undefined, 0, ""},
        {"same array", array1, array1, 0, ""},
        {"equal arrays", array1, array2, 1, ""},
        {"null arrays", nullArray, nullArray, 1, ""},
        {"array vs real", array1, MakeReal(1), 1, "Illegal array use"},
        {"int32 vs array", MakeInt32(1), array1, 1, "Illegal array use"},
        {"array vs undefined", array1, undefined, 1, ""},
        {"undefined vs null array", undefined, nullArray, 0, ""},
        {"null vs empty text", nullString, String(""), 0, ""},
        {"null vs text", nullString, String("a"), 1, ""},
        {"text vs null", String("a"), nullString, 1, ""},
        {"a vs b", String("a"), String("b"), -1, ""},
        {"bytes unsigned", String("\xC3"), String("a"), 1, ""},
        {"text vs int32", String("10"), MakeInt32(9), 1, ""},
        {"int32 vs text", MakeInt32(9), String("10"), -1, ""},
        {"bad text vs int32", String("q"), MakeInt32(9), 1, "unable to convert string \"q\" to int64"},
        {"text vs int64", String("4"), MakeKind(VALUE_INT64, 4), 0, ""},
        {"int32 difference wraps", MakeInt32(INT32_MIN), MakeInt32(1), 1, ""},
        {"int32 vs ref", MakeInt32(1), MakeKind(VALUE_REF, 1), 1, ""},
        {"ref vs ref", MakeKind(VALUE_REF, 2), MakeKind(VALUE_REF, 1), 1, ""},
        {"int32 vs int64", MakeInt32(-1), MakeKind(VALUE_INT64, 1), -1, ""},
        {"int64 vs bool", MakeKind(VALUE_INT64, 2), MakeBool(true), 1, ""},
        {"bool vs int32", MakeBool(true), MakeInt32(1), 0, ""},
        {"text vs bool", String("true"), MakeBool(true), 0, ""},
        {"bool vs bad text", MakeBool(false), String("x"), 1, "unable to convert string \"x\" to bool"},
        {"ptr below", low, high, 1, ""},
        {"ptr above", high, low, -1, ""},
        {"ptr same", low, low, 0, ""},
        {"unset vs real", unset, MakeReal(1), 0, "Cannot compare unset variables"},
        {"array vs unset", array1, unset, 0, "Cannot compare unset variables"},
        {"real vs null", MakeReal(1), MakeKind(VALUE_NULL), -1, ""},
        {"null vs real", MakeKind(VALUE_NULL), MakeReal(1), 1, ""},
        {"string vs undefined", String("a"), undefined, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_errors.Clear();
        EXPECT_EQ(RValue_Compare(&c.lhs, &c.rhs, g_MathEpsilon, true), c.expected);
        EXPECT_EQ(m_errors.Last(), c.message);
    }
    m_errors.Clear();
    // The last argument turns messages off; the results stay as they were with it on, including
    // that of an array against a real.
    EXPECT_EQ(RValue_Compare(&array1, &undefined, g_MathEpsilon, false), 1);
    const RValue one = MakeReal(1);
    EXPECT_EQ(RValue_Compare(&array1, &one, g_MathEpsilon, false), 1);
    EXPECT_TRUE(m_errors.Messages().empty());
}

TEST_F(ConvertTest, TextFormOfScalars)
{
    // 1e300 has 301 digits before the point, so with two decimals and the terminator the text fits
    // well within 512.
    char big[512];
    snprintf(big, sizeof(big), "%.2f", 1e300);
    int marker = 0;
    // Sixteen upper-case hexadecimal digits, padded with zeros, is the form a pointer prints in.
    char address[32];
    snprintf(address, sizeof(address), "%016llX",
             static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&marker)));
    // Whole reals lose their decimals (3.0 gives "3") and others get two, but 1e300 keeps ".00"
    // although it is whole. Negative zero prints without its sign, and a ref prints just its low
    // part. A null object or pointer prints "null", while a value of kind null prints nothing.
    const struct {
        RValue value;
        std::string text;
    } cases[] = {
        {MakeReal(3.0), "3"},
        {MakeReal(2.5), "2.50"},
        {MakeReal(1.0 / 3.0), "0.33"},
        {MakeReal(-0.0), "0"},
        {MakeReal(-2.0), "-2"},
        {MakeReal(1e300), big},
        {MakeReal(kNaN), "NaN"},
        {MakeReal(-kInf), "-inf"},
        {MakeReal(kInf), "inf"},
        {String("ab"), "ab"},
        {MakeKind(VALUE_STRING), ""},
        {MakeKind(VALUE_UNDEFINED), "undefined"},
        {MakeInt32(-7), "-7"},
        {MakeKind(VALUE_INT64, int64_t(1) << 40), "1099511627776"},
        {MakeBool(true), "1"},
        {MakeBool(false), "0"},
        {MakeKind(VALUE_REF, 0x7FF8000000000000 | 5), "ref 5"},
        {MakeKind(VALUE_PTR), "null"},
        {MakeKind(VALUE_PTR, reinterpret_cast<int64_t>(&marker)), address},
        {MakeKind(VALUE_NULL), ""},
        {MakeKind(VALUE_OBJECT), "null"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Printed(c.value), c.text);
    EXPECT_TRUE(m_errors.Messages().empty());
    // Kept out of the table because it is the one scalar here that reports an error; it prints as
    // empty text.
    EXPECT_EQ(Printed(MakeKind(VALUE_UNSET)), "");
    EXPECT_EQ(m_errors.Last(), "STRING argument is unset");
}

TEST_F(ConvertTest, TextFormOfArrays)
{
    RValue& inner = Array({MakeReal(2)});
    RValue& outer = Array({MakeReal(1), String("ab"), inner});
    // Strings get quotes inside an array, though not on their own.
    EXPECT_EQ(Printed(outer), "[ 1,\"ab\",[ 2 ] ]");
    // The opening and closing marks each bring a blank of their own, so an empty array shows two.
    EXPECT_EQ(Printed(Array({})), "[  ]");

    RValue& self = Array({MakeReal(1), MakeReal(0)});
    // The array now holds itself, and the warning stands in the place of the inner copy.
    RValue_Copy(&self.arr->items[1], &self);
    EXPECT_EQ(Printed(self), "[ 1,\"Warning: recursive array found\" ]");

    RValue& first = Array({MakeReal(0)});
    RValue& second = Array({first});
    // Closes the loop over two arrays: printing first opens second, which leads back to first, so
    // the warning comes one level further in.
    RValue_Copy(&first.arr->items[0], &second);
    EXPECT_EQ(Printed(first), "[ [ \"Warning: recursive array found\" ] ]");
    // The same array twice side by side is no cycle.
    EXPECT_EQ(Printed(Array({inner, inner})), "[ [ 2 ],[ 2 ] ]");
}

TEST_F(ConvertTest, ArraysNestedDeeperThan128LevelsPrintAWarningInTheirPlace)
{
    RValue* nested = &Array({MakeReal(1)});
    // Each round wraps the array before it, giving 10000 levels in all. The pointer into the
    // fixture's earlier value is used again in the next round, so those values must stay in place
    // as more are added.
    for (int i = 1; i < 10000; ++i)
        nested = &Array({*nested});
    // 128 openings, the warning where level 129 would begin, then 128 closings; the 1 in the
    // middle is never reached.
    std::string expected;
    for (int i = 0; i < 128; ++i)
        expected += "[ ";
    expected += "\"Warning: the value nests deeper than 128 levels\"";
    for (int i = 0; i < 128; ++i)
        expected += " ]";
    EXPECT_EQ(Printed(*nested), expected);
    EXPECT_EQ(Printed(MakeReal(2)), "2") << "the next print starts afresh";
}

TEST_F(ConvertTest, TextFormOfStructs)
{
    VXObjectBase* hello = Object({{"toString", ReturnHello}});
    EXPECT_EQ(Printed(MakeObjectValue(hello)), "hello");
    // Text from a struct's toString stands in an array without the quotes a string would get.
    EXPECT_EQ(Printed(Array({MakeObjectValue(hello)})), "[ hello ]");
    EXPECT_EQ(Printed(MakeObjectValue(Object({{"toString", ReturnNumber}}))), "");
    EXPECT_EQ(Printed(MakeObjectValue(Object())), "");

    // A cycle through a struct and an array: the struct prints its members.
    VXObjectBase* prototype = Object({{"toString", Struct_DefaultToString}});
    VXObjectBase* node = Object();
    // The default toString is found through the prototype and so does not show up among the node's
    // own members in the printed text.
    node->prototype = prototype;
    RValue& members = Array({MakeObjectValue(node)});
    // Completes the cycle: node holds the array as "a" and the array holds node. The struct is met
    // a second time inside the array, where the warning appears.
    node->AddRValue("a", &members, 0);
    EXPECT_EQ(Printed(MakeObjectValue(node)), "{ a : [ \"Warning: recursive struct found\" ] }");
}

TEST_F(ConvertTest, AFailingToStringLeavesNoStateBehind)
{
    VXObjectBase* failing = Object({{"toString", Throw}});
    const RValue value = MakeObjectValue(failing);
    // The exception passes through the array's print as well as the struct's, so both have state
    // to undo on the way out.
    EXPECT_THROW(Printed(Array({value})), std::runtime_error);
    // A depth left above zero would bring later prints closer to the nesting limit.
    EXPECT_EQ(g_RValueToStringDepth, 0);
    // An entry left in the set would make the next print of this struct look like a cycle.
    EXPECT_FALSE(StructVisit_Contains(failing));
    EXPECT_EQ(Printed(String("plain")), "plain");
}

TEST_F(ConvertTest, ToStringGrowsTheBuffer)
{
    const std::string longText(1000, 'x');
    int capacity = 4;
    // Comes from the memory manager because RValue_ToString may replace the block; four bytes are
    // too few for what follows, which forces it to grow.
    auto* buffer = static_cast<char*>(LX_ALLOC(size_t(capacity), false));
    strcpy(buffer, "ab");
    char* cursor = buffer + 2;
    // Cursor, buffer and capacity go in by address: once the block moves, the old pointers are of
    // no use, and the cursor must point into the new one.
    RValue_ToString(&cursor, &buffer, &capacity, &String(longText.c_str()));
    EXPECT_EQ(std::string(buffer), "ab" + longText);
    // Two characters were there and 1000 were added; the cursor rests on the terminator, which is
    // why the capacity must be at least 1003.
    EXPECT_EQ(cursor, buffer + 1002);
    EXPECT_GE(capacity, 1003);
    const RValue real = MakeReal(1.5);
    // Goes on from the cursor left by the first call, so values can be strung together without
    // measuring the text again.
    RValue_ToString(&cursor, &buffer, &capacity, &real);
    EXPECT_EQ(std::string(buffer), "ab" + longText + "1.50");
    EXPECT_EQ(*cursor, '\0');
    MemoryManager_Free(buffer);
}

TEST(StructVisit, SortedSetFindsEveryMemberAndReportsAWrongRemoval)
{
    std::vector<char> objects(100);
    std::vector<int> order;
    // 37 and 100 share no factor, so the sequence 0, 37, 74, 11 and so on meets each index once,
    // out of address order.
    for (int i = 0; i < 100; ++i)
        order.push_back((i * 37) % 100);
    // The set is shared by the whole program and may hold entries from before, which would shift
    // the positions used below.
    StructVisit_Clear();
    for (int i : order)
        StructVisit_Add(&objects[size_t(i)]);
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(StructVisit_Contains(&objects[size_t(i)])) << i;
    int outside = 0;
    EXPECT_FALSE(StructVisit_Contains(&outside));

    TestConsole console{g_pErrorConsole};
    // Position 0 belongs to the lowest address, objects[0], and not to objects[50]. The mismatch
    // is reported, but the named object is still the one removed and its neighbour stays.
    StructVisit_Remove(0, &objects[50]);
    EXPECT_EQ(console.Take(), "This should not happen\n");
    EXPECT_FALSE(StructVisit_Contains(&objects[50]));
    EXPECT_TRUE(StructVisit_Contains(&objects[51]));
    StructVisit_Clear();
    EXPECT_FALSE(StructVisit_Contains(&objects[0]));

    // Positions stay valid for last-in, first-out removal.
    const int outer = StructVisit_Add(&objects[10]);
    // objects[5] has the lower address, so it goes in at position 0 and pushes objects[10] to 1.
    // Removing it first brings objects[10] back to 0, the position outer holds; in the other order
    // outer would be out of date.
    const int inner = StructVisit_Add(&objects[5]);
    StructVisit_Remove(inner, &objects[5]);
    StructVisit_Remove(outer, &objects[10]);
    // The earlier message was already taken, so empty text here means that both removals found
    // their object where expected.
    EXPECT_EQ(console.Take(), "");
    EXPECT_FALSE(StructVisit_Contains(&objects[10]));
}

}  // namespace
