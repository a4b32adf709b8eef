// The JS-style conversions and comparisons.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Files/Code/JS/JSConvert.h"
#include "Files/Code/Value/RValueConvert.h"
#include "tests/code/ConvertTestSupport.h"
#include "tests/code/ScriptValues.h"

namespace {

using namespace scripttest;

// The bytes of JS_NAN_BITS are copied with memcpy, so the double carries exactly that NaN pattern.
// The table in TextToNumber compares by bits, since == is false for NaN and isnan would accept a
// different pattern.
double JSNaN()
{
    double d;
    const int64_t bits = JS_NAN_BITS;
    memcpy(&d, &bits, sizeof(d));
    return d;
}

// The order in which the test methods ran.
std::string g_ConversionCalls;

// Each logging function adds its own letter, so one string records which methods ran and in what
// order.
void ValueOfOne(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    g_ConversionCalls += "v";
    RValue_SetReal(&result, 1);
}

// Logs "w" where ValueOfOne logs "v", so a comparison of two structs shows which side was
// converted first.
void ValueOfTwo(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    g_ConversionCalls += "w";
    RValue_SetReal(&result, 2);
}

void ToStringS(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    g_ConversionCalls += "s";
    RValue_SetString(&result, "s");
}

// Gives text on purpose: a numeric conversion that ends up here still has to turn "8" into the
// number 8.
void ToStringEight(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    RValue_SetString(&result, "8");
}

// Returns a struct: not a primitive.
void ValueOfSelf(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue*)
{
    result = MakeObjectValue(self);
}

// The call log is a global shared by all these tests, so SetUp clears it after the base fixture is
// ready. A test that checks the log twice must clear it in between.
class JSConvertTest : public ConvertFixture {
protected:
    void SetUp() override
    {
        ConvertFixture::SetUp();
        g_ConversionCalls.clear();
    }

    // For conversions that must succeed: a non-zero status fails the test but still returns out.
    // Since out starts as undefined, a conversion that writes nothing shows up in the kind.
    // Failing conversions are tested by calling JS_ToNumber directly.
    RValue Number(const RValue& v, bool int64 = false)
    {
        RValue out = MakeKind(VALUE_UNDEFINED);
        EXPECT_EQ(JS_ToNumber(&out, &v, int64), 0);
        return out;
    }

    // The text is copied into a std::string before out is freed, so the result does not depend on
    // the lifetime of the script string.
    std::string Text(const RValue& v)
    {
        RValue out = MakeKind(VALUE_UNDEFINED);
        EXPECT_EQ(JS_ToString(&out, &v), 0);
        const std::string text = TextOf(out);
        RValue_Free(&out);
        return text;
    }
};

TEST_F(JSConvertTest, TextToNumber)
{
    // Hex text that fits a signed 32-bit integer gives a real: "0X1f" is 1 * 16 + 15 = 31. Empty
    // or blank text is 0, while trailing junk, a bare "0x" or a lower-case "infinity" is NaN. Two
    // literals are split after an escape because a following digit would be read as part of the
    // hex escape.
    const struct {
        const char* text;
        uint32_t kind;
        double real;
    } cases[] = {
        {"0X1f", VALUE_REAL, 31},
        {"0x7fffffff", VALUE_REAL, 2147483647.0},
        {"  12  ", VALUE_REAL, 12},
        {"\t\n12\r", VALUE_REAL, 12},
        {"\xE3\x80\x80"
         "7\xEF\xBB\xBF",
         VALUE_REAL, 7},  // U+3000, U+FEFF
        {"\xC2\xA0"
         "5",
         VALUE_REAL, 5},  // no-break space
        {"", VALUE_REAL, 0},
        {"   ", VALUE_REAL, 0},
        {"-Infinity", VALUE_REAL, -kInf},
        {"+Infinity", VALUE_REAL, kInf},
        {" Infinity ", VALUE_REAL, kInf},
        {".5", VALUE_REAL, 0.5},
        {"-1e3", VALUE_REAL, -1000},
        {"12abc", VALUE_REAL, JSNaN()},
        {"abc", VALUE_REAL, JSNaN()},
        {"infinity", VALUE_REAL, JSNaN()},
        {".", VALUE_REAL, JSNaN()},
        {"0x", VALUE_REAL, JSNaN()},
        {"0xg", VALUE_REAL, JSNaN()},
        {"1 2", VALUE_REAL, JSNaN()},
        {"5\xA0", VALUE_REAL, JSNaN()},  // a stray continuation byte is no space
        {"5\xE3\x80", VALUE_REAL, JSNaN()},  // cut-off sequence at the end
        {"\xF0", VALUE_REAL, JSNaN()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const RValue n = Number(String(c.text));
        EXPECT_EQ(RValue_Kind(&n), c.kind);
        EXPECT_TRUE(SameBits(n.real, c.real)) << n.real;
    }

    // 0x80000000 is 2147483648, one more than the largest int32, so the result changes kind to
    // int64 although the caller did not ask for it. Callers must check the kind before they read
    // real or v64.
    const RValue wide = Number(String("0x80000000"));
    EXPECT_EQ(RValue_Kind(&wide), VALUE_INT64);
    EXPECT_EQ(wide.v64, 0x80000000);
    // With the flag set, even a small value such as 16 comes back as an int64.
    const RValue asked = Number(String("0x10"), true);
    EXPECT_EQ(RValue_Kind(&asked), VALUE_INT64);
    EXPECT_EQ(asked.v64, 16);
    // The digits before the z already need more than 32 bits, so the failure is reported in the
    // int64 form: v64 holds the NaN bit pattern as an integer.
    const RValue wideJunk = Number(String("0x1ffffffffz"));
    EXPECT_EQ(RValue_Kind(&wideJunk), VALUE_INT64);
    EXPECT_EQ(wideJunk.v64, JS_NAN_BITS);
}

TEST_F(JSConvertTest, ToNumberOfOtherKinds)
{
    EXPECT_EQ(Number(MakeInt32(7)).real, 7);
    EXPECT_EQ(Number(MakeKind(VALUE_INT64, int64_t(1) << 40)).real, double(int64_t(1) << 40));
    // The reference's number sits in the low bits. The high bits set here must not reach the
    // result, which is plain 9.
    EXPECT_EQ(Number(MakeKind(VALUE_REF, 0x7FF8000000000000 | 9)).real, 9);
    EXPECT_EQ(Number(MakeBool(true)).real, 1);
    EXPECT_TRUE(std::isnan(Number(MakeKind(VALUE_UNDEFINED)).real));
    const RValue null = Number(MakeKind(VALUE_NULL));
    EXPECT_EQ(RValue_Kind(&null), VALUE_REAL);
    EXPECT_EQ(null.real, 0);

    // An array is reported as success, yet out is not written and keeps its 42. A caller therefore
    // has to initialise out before the call.
    RValue untouched = MakeReal(42);
    const RValue array = Array({});
    EXPECT_EQ(JS_ToNumber(&untouched, &array, false), 0);
    EXPECT_EQ(untouched.real, 42);

    // Both methods exist and valueOf wins, giving 2. In the next case valueOf returns a struct,
    // which is no primitive, so toString is tried and its "8" becomes 8.
    EXPECT_EQ(Number(MakeObjectValue(Object({{"valueOf", ValueOfTwo}, {"toString", ToStringS}}))).real, 2);
    EXPECT_EQ(Number(MakeObjectValue(Object({{"valueOf", ValueOfSelf}, {"toString", ToStringEight}}))).real, 8);
    RValue out = MakeReal(0);
    // A struct without conversion methods, and an object value made without an object, both end in
    // status 1. Neither leaves an error message, so the status is the caller's only sign.
    const RValue bare = MakeObjectValue(Object());
    EXPECT_EQ(JS_ToNumber(&out, &bare, false), 1);
    const RValue noObject = MakeKind(VALUE_OBJECT);
    EXPECT_EQ(JS_ToNumber(&out, &noObject, false), 1);
    EXPECT_TRUE(m_errors.Messages().empty());
}

TEST_F(JSConvertTest, ToPrimitiveHintOrder)
{
    VXObjectBase* both = Object({{"valueOf", ValueOfOne}, {"toString", ToStringS}});
    const RValue v = MakeObjectValue(both);
    RValue out = MakeKind(VALUE_UNDEFINED);
    EXPECT_EQ(F_JS_ToPrimitive(&out, &v, VALUE_STRING), 0);
    EXPECT_EQ(TextOf(out), "s");
    // out holds a string at this point and is freed before the next conversion reuses it. The
    // numeric results need no such step.
    RValue_Free(&out);
    EXPECT_EQ(F_JS_ToPrimitive(&out, &v, VALUE_REAL), 0);
    EXPECT_EQ(out.real, 1);
    // No hint: a date prefers its text, anything else its value.
    EXPECT_EQ(F_JS_ToPrimitive(&out, &v, VALUE_UNDEFINED), 0);
    EXPECT_EQ(out.real, 1);
    // The class name alone switches the default order: the same struct now prefers toString when
    // there is no hint. The int64 hint further down still picks valueOf, although the object
    // counts as a date by then.
    both->className = "Date";
    EXPECT_EQ(F_JS_ToPrimitive(&out, &v, VALUE_UNDEFINED), 0);
    EXPECT_EQ(TextOf(out), "s");
    RValue_Free(&out);
    EXPECT_EQ(F_JS_ToPrimitive(&out, &v, VALUE_INT64), 0);
    EXPECT_EQ(out.real, 1);
    // One letter for each of the five conversions: string hint s, real hint v, no hint v, no hint
    // as a date s, int64 hint v. A second letter for any of them would mean that both methods ran.
    EXPECT_EQ(g_ConversionCalls, "svvsv");

    const RValue primitive = String("p");
    EXPECT_EQ(F_JS_ToPrimitive(&out, &primitive, VALUE_REAL), 0);
    // A primitive is passed through, not copied: out shares the string and adds a reference, which
    // makes two. That is why out has to be freed although nothing was converted.
    EXPECT_EQ(out.str, primitive.str);
    EXPECT_EQ(primitive.str->refCount, 2);
    RValue_Free(&out);

    const RValue array = Array({});
    EXPECT_EQ(F_JS_ToPrimitive(&out, &array, VALUE_REAL), 1);
    EXPECT_EQ(m_errors.Last(), "unhandled type for F_JS_ToPrimitive (2)");
}

TEST_F(JSConvertTest, ToStringOfEveryKind)
{
    // Negative zero loses its sign, and an int64 is printed in full, as with 2^40. Pointer and
    // unset values give a placeholder without an error. A struct with only a valueOf falls back to
    // it, so its 2 is then turned into "2".
    const struct {
        RValue value;
        const char* text;
    } cases[] = {
        {MakeInt32(7), "7"},
        {MakeReal(0.1), "0.1"},
        {MakeReal(-0.0), "0"},
        {MakeReal(kNaN), "NaN"},
        {MakeReal(-kInf), "-Infinity"},
        {MakeReal(1e21), "1e+21"},
        {MakeKind(VALUE_INT64, int64_t(1) << 40), "1099511627776"},
        {MakeKind(VALUE_UNDEFINED), "undefined"},
        {MakeKind(VALUE_NULL), "null"},
        {MakeBool(true), "true"},
        {MakeBool(false), "false"},
        {String("as is"), "as is"},
        {MakeKind(VALUE_PTR), "[[unknown]]"},
        {MakeKind(VALUE_UNSET), "[[unknown]]"},
        {MakeObjectValue(Object({{"valueOf", ValueOfOne}, {"toString", ToStringS}})), "s"},
        {MakeObjectValue(Object({{"valueOf", ValueOfTwo}})), "2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(c.value), c.text);
    EXPECT_TRUE(m_errors.Messages().empty());
}

TEST_F(JSConvertTest, ToBoolean)
{
    // Text is judged by being empty, not by its number, so "0" is true. Any non-zero number is
    // true, including -0.5, but NaN is false. A struct is true even with no conversion methods.
    const struct {
        RValue value;
        bool expected;
    } cases[] = {
        {MakeReal(0), false},          {MakeReal(kNaN), false},           {MakeReal(-0.5), true},
        {MakeInt32(0), false},         {MakeKind(VALUE_INT64, 1), true},  {String(""), false},
        {String("0"), true},           {MakeKind(VALUE_STRING), false},   {MakeBool(true), true},
        {MakeBool(false), false},      {MakeObjectValue(Object()), true}, {MakeKind(VALUE_UNDEFINED), false},
        {MakeKind(VALUE_NULL), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JS_ToBoolean(&c.value), c.expected) << RValue_KindName(&c.value);
    EXPECT_TRUE(m_errors.Messages().empty());
    // An array is the one kind here that reports an error. The answer is still false, so the
    // message is what tells it from an ordinary false value.
    const RValue array = Array({});
    EXPECT_FALSE(JS_ToBoolean(&array));
    EXPECT_EQ(m_errors.Last(), "unhandled type (2) for JS_ToBoolean");
}

TEST_F(JSConvertTest, ToInt32AndToUint32)
{
    // The fraction is cut off first, then the value wraps modulo 2^32. So 4294967301 - 4294967296
    // = 5, and -1.5 becomes -1, which as unsigned is 4294967295. NaN and the infinities become 0.
    const struct {
        RValue value;
        double int32;
        double uint32;
    } cases[] = {
        {MakeReal(2147483648.0), -2147483648.0, 2147483648.0},
        {MakeReal(-1.5), -1, 4294967295.0},
        {MakeReal(kNaN), 0, 0},
        {MakeReal(-kInf), 0, 0},
        {MakeReal(4294967301.0), 5, 5},
        {MakeReal(-4294967301.0), -5, 4294967291.0},
        {MakeReal(1e20), 1661992960.0, 1661992960.0},
        {MakeReal(-0.5), 0, 0},
        {String("0x80000000"), -2147483648.0, 2147483648.0},
        {String(" 12 "), 12, 12},
    };
    for (const auto& c : cases) {
        RValue out = MakeKind(VALUE_UNDEFINED);
        EXPECT_EQ(JS_ToInt32(&out, &c.value), 0);
        EXPECT_EQ(RValue_Kind(&out), VALUE_REAL);
        // Comparing bits also rejects negative zero: -0.5 cut towards zero has to give +0, which
        // == could not tell from -0.
        EXPECT_TRUE(SameBits(out.real, c.int32)) << out.real << " for " << RValue_GetReal(&c.value);
        EXPECT_EQ(JS_ToUint32(&out, &c.value), 0);
        EXPECT_TRUE(SameBits(out.real, c.uint32)) << out.real << " for " << RValue_GetReal(&c.value);
    }
}

TEST_F(JSConvertTest, Equality)
{
    // Its valueOf returns 1, which makes this struct loosely equal to the number 1 and to the text
    // "1", but not strictly equal to either.
    VXObjectBase* three = Object({{"valueOf", ValueOfOne}});
    const RValue object = MakeObjectValue(three);
    const RValue other = MakeObjectValue(Object());
    const RValue undefined = MakeKind(VALUE_UNDEFINED);
    const RValue null = MakeKind(VALUE_NULL);
    // The three answers differ in how far they look past the kind. Same-value needs equal kinds,
    // strict equality lets int32, bool and real match by number, and loose equality also converts
    // text and structs. The int64 pair differs by one at 2^53, where both would round to the same
    // double, so it must be compared as integers.
    const struct {
        const char* name;
        RValue a;
        RValue b;
        bool same;
        bool strict;
        bool loose;
    } cases[] = {
        {"int32 1, real 1", MakeInt32(1), MakeReal(1), false, true, true},
        {"bool 1, real 1", MakeBool(true), MakeReal(1), false, true, true},
        {"string 1, real 1", String("1"), MakeReal(1), false, false, true},
        {"real 1, string 1", MakeReal(1), String("1"), false, false, true},
        {"int32 1, string 1", MakeInt32(1), String("1"), false, false, true},
        {"string 1.0, string 1", String("1.0"), String("1"), false, false, false},
        {"strings equal", String("ab"), String("ab"), true, true, true},
        {"null, undefined", null, undefined, false, false, true},
        {"null, null", null, null, true, true, true},
        {"undefined, 0", undefined, MakeReal(0), false, false, false},
        {"null, 0", null, MakeReal(0), false, false, false},
        {"NaN, NaN", MakeReal(kNaN), MakeReal(kNaN), false, false, false},
        {"+0, -0", MakeReal(0.0), MakeReal(-0.0), true, true, true},
        {"int64 2^53+1", MakeKind(VALUE_INT64, (int64_t(1) << 53) + 1), MakeKind(VALUE_INT64, int64_t(1) << 53), false,
         false, false},
        {"bool true, string 1", MakeBool(true), String("1"), false, false, true},
        {"bool false, string x", MakeBool(false), String("x"), false, false, false},
        {"struct itself", object, object, true, true, true},
        {"two structs", object, other, false, false, false},
        {"struct, its number", object, MakeReal(1), false, false, true},
        {"string, struct", String("1"), object, false, false, true},
        {"struct, undefined", object, undefined, false, false, false},
        {"arrays", MakeKind(VALUE_ARRAY), MakeKind(VALUE_ARRAY), false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JS_SameValue(&c.a, &c.b), c.same);
        EXPECT_EQ(JS_StrictEquals(&c.a, &c.b), c.strict);
        RValue out = MakeKind(VALUE_UNDEFINED);
        // The status and the answer are separate: 0 means the comparison could be made, and the
        // answer itself is a real 1 or 0 in out.
        EXPECT_EQ(JS_LooseEquals(&out, &c.a, &c.b), 0);
        EXPECT_EQ(RValue_Kind(&out), VALUE_REAL);
        EXPECT_EQ(out.real, c.loose ? 1.0 : 0.0);
    }
    EXPECT_TRUE(m_errors.Messages().empty());

    // A struct that cannot become a primitive makes the comparison fail with status 1. Both orders
    // are tried because the message names the side that failed.
    const RValue bare = MakeObjectValue(Object());
    RValue out = MakeKind(VALUE_UNDEFINED);
    const RValue one = MakeReal(1);
    EXPECT_EQ(JS_LooseEquals(&out, &one, &bare), 1);
    EXPECT_EQ(m_errors.Last(), "Failed to convert right-hand-side of == to a primitive.");
    EXPECT_EQ(JS_LooseEquals(&out, &bare, &one), 1);
    EXPECT_EQ(m_errors.Last(), "Failed to convert left-hand-side of == to a primitive.");
    EXPECT_EQ(out.real, 0);
}

TEST_F(JSConvertTest, LessThan)
{
    const RValue undefinedOut = MakeKind(VALUE_UNDEFINED);
    // Text is ordered by code point. U+10000 comes after U+FFFF, though its first UTF-16 unit,
    // 0xD800, would sort before it. A comparison with NaN has no answer and gives undefined, not
    // 0. Text against a number compares as numbers, so "10" is not less than 9.
    const struct {
        const char* name;
        RValue a;
        RValue b;
        RValue expected;
    } cases[] = {
        {"ab < abc", String("ab"), String("abc"), MakeReal(1)},
        {"abc < ab", String("abc"), String("ab"), MakeReal(0)},
        {"b < a", String("b"), String("a"), MakeReal(0)},
        {"a < a", String("a"), String("a"), MakeReal(0)},
        {"e-acute < z", String("\xC3\xA9"), String("z"), MakeReal(0)},
        {"U+10000 < U+FFFF", String("\xF0\x90\x80\x80"), String("\xEF\xBF\xBF"), MakeReal(0)},
        {"1 < NaN", MakeReal(1), MakeReal(kNaN), undefinedOut},
        {"1 < text", MakeReal(1), String("x"), undefinedOut},
        {"10 < 9 as text and number", String("10"), MakeReal(9), MakeReal(0)},
        {"-inf < 5", MakeReal(-kInf), MakeReal(5), MakeReal(1)},
        {"5 < inf", MakeReal(5), MakeReal(kInf), MakeReal(1)},
        {"inf < inf", MakeReal(kInf), MakeReal(kInf), MakeReal(0)},
        {"0 < -0", MakeReal(0.0), MakeReal(-0.0), MakeReal(0)},
        {"int32 < int64", MakeInt32(-1), MakeKind(VALUE_INT64, 0), MakeReal(1)},
        {"null < 1", MakeKind(VALUE_NULL), MakeReal(1), MakeReal(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects -1, so an out that was never written fails on its kind or its value.
        RValue out = MakeReal(-1);
        EXPECT_EQ(JS_LessThan(&out, &c.a, &c.b, true), 0);
        EXPECT_EQ(RValue_Kind(&out), RValue_Kind(&c.expected));
        if (RValue_Kind(&c.expected) == VALUE_REAL) {
            EXPECT_EQ(out.real, c.expected.real);
        }
    }
    EXPECT_TRUE(m_errors.Messages().empty());

    // Malformed text: the decoding stays inside each string and finds no difference.
    RValue out = MakeReal(-1);
    EXPECT_EQ(JS_LessThan(&out, &String("\xF0"), &String("\xF8"), true), 0);
    EXPECT_EQ(out.real, 1);
    EXPECT_EQ(m_errors.Last(), "I don't think we should get here...");

    const RValue first = MakeObjectValue(Object({{"valueOf", ValueOfOne}}));
    const RValue second = MakeObjectValue(Object({{"valueOf", ValueOfTwo}}));
    // The last argument picks which operand is converted first: true gives "vw", false gives "wv".
    // The order matters because the conversions run script methods, which can have side effects.
    g_ConversionCalls.clear();
    EXPECT_EQ(JS_LessThan(&out, &first, &second, true), 0);
    EXPECT_EQ(out.real, 1);
    EXPECT_EQ(g_ConversionCalls, "vw");
    g_ConversionCalls.clear();
    EXPECT_EQ(JS_LessThan(&out, &first, &second, false), 0);
    EXPECT_EQ(g_ConversionCalls, "wv");

    // The left operand cannot be converted, so the status is 1 and the message names that side.
    const RValue array = Array({});
    EXPECT_EQ(JS_LessThan(&out, &array, &first, true), 1);
    EXPECT_EQ(m_errors.Last(), "Comparison failed to convert left argument to primitive value.");
}

}  // namespace
