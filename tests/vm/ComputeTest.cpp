// The computing opcodes: typed arithmetic by operand pair, strings,
// division rules, shifts, comparisons with the epsilon, conversions, and
// their error texts.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Platform/ErrorPrint.h"
#include "tests/support/ScriptTestSupport.h"
#include "tests/vm/VMTestSupport.h"

namespace {

// Checks the VM's arithmetic, string, comparison and conversion instructions by assembling short
// programs, running them through the fixture and inspecting what they leave. Tables pair a program
// with its expected outcome; a test walks its table and reports a mismatch under the row's name. A
// value comes back from Run, while an error text comes from ThrownBy, or from an ErrorCapture
// where the run is meant to go on. In an instruction such as add.s.d the first type is the value
// on top, the second the one pushed before it.
struct NumberCase {
    const char* name;
    const char* program;
    // Compared with the result's real member whatever type the ret names, so it is a double for
    // int32, int64 and bool results too. The two 64-bit shift rows round: 2^64 - 4 and 2^63 - 4
    // are not doubles, and the nearest ones, 2^64 and 2^63, stand for them.
    double expected;
};

class ComputeTest : public VMTest { };

// Some rows in numbers: 1.5 plus "2.9" adds the text cut to 2, giving 3.5; an int32 shift by 33
// moves by 33 - 32 = 1 bit, so 1 becomes 2; -8 shifted right by one is -4, read back unsigned as
// 2^64 - 4, while shru gives 2^63 - 4. In the first bool and double row, 1 - 4294967297 is -2^32,
// whose low 32 bits are 0, so the two count as equal.
const NumberCase kNumbers[] = {
    {"int var plus real var is real", "push.i 1\nconv.i.v\npush.d 2.5\nconv.d.v\nadd.v.v\nret.v", 3.5},
    {"int32 addition wraps", "push.i 2147483647\npush.i 1\nadd.i.i\nret.i", -2147483648.0},
    {"double plus string truncates the parsed text", "push.d 1.5\npush.s \"2.9\"\nadd.s.d\nret.d", 3.5},
    {"int plus string parses a decimal int64", "push.i 5\npush.s \"12\"\nadd.s.i\nret.i", 17},
    {"rem truncates both operands", "push.d 7.9\npush.d 2.1\nrem.d.d\nret.d", 3},
    {"mod keeps the sign of the left operand", "push.i -7\npush.i 3\nmod.i.i\nret.i", -1},
    {"fmod of doubles", "push.d -7.5\npush.d 2\nmod.d.d\nret.d", -1.5},
    {"integer division truncates", "push.i 7\npush.i 2\ndiv.i.i\nret.i", 3},
    {"smallest int32 divided by -1 wraps", "push.i -2147483648\npush.i -1\ndiv.i.i\nret.i", -2147483648.0},
    {"smallest int32 remainder by -1 is 0", "push.i -2147483648\npush.i -1\nmod.i.i\nret.i", 0},
    {"int64 mixed with int32 stays integral", "push.l 5000000000\npush.i 2\nmul.i.l\nret.l", 1e10},
    {"sub of variables", "push.d 10\nconv.d.v\npush.d 4\nconv.d.v\nsub.v.v\nret.v", 6},
    {"and of doubles truncates", "push.d 6.7\npush.d 3.2\nand.d.d\nret.d", 2},
    {"logical or of bools", "push.b 0\npush.b 1\nor.b.b\nret.b", 1},
    {"xor of bools", "push.b 1\npush.b 1\nxor.b.b\nret.b", 0},
    {"shl int32 in 32 bits", "push.i 1\npush.i 33\nshl.i.i\nret.i", 2},
    {"shr of doubles reads the bits unsigned", "push.d -8\npush.d 1\nshr.d.d\nret.d", 18446744073709551612.0},
    {"unsigned shr clears the top bit", "push.d -8\npush.d 1\nshru.d.d\nret.d", 9223372036854775804.0},
    {"not of a double inverts the truncated bits", "push.d 5\nnot.d\nret.d", -6},
    {"not of a bool is logical", "push.b 1\nnot.b\nret.b", 0},
    {"neg of a bool gives -1", "push.b 1\nneg.b\nret.b", -1},
    {"neg of a string makes a real variable", "push.s \"2.5\"\nneg.s\nret.v", -2.5},
    {"conv float to double truncates", "push.f 2.75\nconv.f.d\nret.d", 2},
    {"conv float to variable widens exactly", "push.f 2.75\nconv.f.v\nret.v", 2.75},
    {"conv double to bool is above one half", "push.d 0.6\nconv.d.b\nret.b", 1},
    {"conv string true to bool", "push.s \"TRUE\"\nconv.s.v\nconv.v.b\nret.b", 1},
    {"set equal within the epsilon", "push.d 0.1\npush.d 0.2\nadd.d.d\npush.d 0.3\nset.d.d 3\nret.b", 1},
    {"set equal beyond the epsilon", "push.d 1.0\npush.d 1.00002\nset.d.d 3\nret.b", 0},
    {"set compares a number with a parsed string", "push.d 5\npush.s \"5.0\"\nset.s.d 3\nret.b", 1},
    {"set with an unparsed string is unequal", "push.d 5\npush.s \"abc\"\nset.s.d 3\nret.b", 0},
    {"set less than on strings", "push.s \"abc\"\npush.s \"abd\"\nset.s.s 1\nret.b", 1},
    {"set of int32 and double", "push.i 3\npush.d 2.5\nset.d.i 6\nret.b", 1},
    // A bool against a double: the difference cut to 32 bits, a difference
    // past the int64 range taken as the processor converts it (to INT64_MIN,
    // whose low bits are 0).
    {"set of a bool and a double cuts the difference to 32 bits", "push.b 1\npush.d 4294967297\nset.d.b 3\nret.b", 1},
    {"set of a bool and a double past the int64 range", "push.b 1\npush.d 1e19\nset.d.b 3\nret.b", 1},
    {"set of a double past the int64 range and a bool", "push.d -1e300\npush.b 0\nset.b.d 1\nret.b", 0},
    {"undefined is not equal to 0", "pop.v.u -12 100001\npushl 100001\npush.d 0\nset.d.v 4\nret.b", 1},
    {"two undefined values are equal", "pop.v.u -12 100001\npushl 100001\npushl 100001\nset.v.v 3\nret.b", 1},
    {"JS-style add of variables", "push.d 1\nconv.d.v\npush.d 2\nconv.d.v\nadd.v.v mode=1\nret.v", 3},
    {"JS-style strict equality", "push.d 1\nconv.d.v\npush.d 1\nconv.d.v\nset.v.v 14\nret.b", 1},
    {"JS-style less than with NaN is false", "push.s \"x\"\nconv.s.v\npush.d 1\nconv.d.v\nset.v.v 7\nret.b", 0},
};

TEST_F(ComputeTest, NumbersByOperandPair)
{
    for (const NumberCase& c : kNumbers) {
        Val result;
        Run(c.program, &result.v);
        // Fatal, because the real member of an undefined result means nothing; the first such row
        // ends the test, while a wrong number lets the later rows run.
        ASSERT_NE(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED)) << c.name;
        EXPECT_DOUBLE_EQ(result.v.real, c.expected) << c.name;
    }
}

// An array and undefined are an unrelated pair for the equality kinds,
// whichever side each is on; a relational kind with the array on the left
// is false without an error.
TEST_F(ComputeTest, AnArrayAgainstUndefinedGivesOneAnswerEitherWay)
{
    // The prefix stores undefined in the local first: pushing a local that was not set raises an
    // error instead of giving the value undefined.
    const std::string undefinedLocal = "pop.v.u -12 100001\n";
    const std::string array = "call @@NewLXLArray@@ 0\n";
    const std::string undefinedValue = "pushl 100001\n";
    const struct {
        const char* name;
        std::string program;
        double expected;
    } cases[] = {
        {"arr != undefined", undefinedLocal + array + undefinedValue + "set.v.v 4\nret.b", 1},
        {"undefined != arr", undefinedLocal + undefinedValue + array + "set.v.v 4\nret.b", 1},
        {"arr == undefined", undefinedLocal + array + undefinedValue + "set.v.v 3\nret.b", 0},
        {"undefined == arr", undefinedLocal + undefinedValue + array + "set.v.v 3\nret.b", 0},
        {"arr < undefined", undefinedLocal + array + undefinedValue + "set.v.v 1\nret.b", 0},
    };
    for (const bool fast : {true, false}) {
        g_VMFastPaths = fast;
        for (const auto& c : cases) {
            Val result;
            Run(c.program, &result.v);
            EXPECT_DOUBLE_EQ(result.v.real, c.expected) << c.name << (fast ? "" : ", fast paths off");
        }
    }
    // The switch is global and this fixture adds no TearDown to put it back, so later tests rely
    // on this line. The checks in the loop are EXPECTs, which do not leave the function early.
    g_VMFastPaths = true;
}

TEST_F(ComputeTest, DivisionOfDoublesByZeroIsInfinite)
{
    Val result;
    // Doubles divide as IEEE 754 has it, 1 / 0 giving infinity, whereas an int32 division by 0
    // raises the DoDiv error listed in ErrorTexts.
    Run("push.d 1\npush.d 0\ndiv.d.d\nret.d", &result.v);
    EXPECT_TRUE(std::isinf(result.v.real));
}

// Serves two tests: expected is the text of the returned string in StringResults and the text of
// the raised error in ErrorTexts.
struct TextCase {
    const char* name;
    const char* program;
    const char* expected;
};

TEST_F(ComputeTest, StringResults)
{
    // The repeat count lies below the string, so push.i 3 and "ab" under mul.v.i give three
    // copies; a count of -1 gives an empty string, still of string kind, not undefined or an
    // error.
    const TextCase cases[] = {
        {"concatenation of string constants", "push.s \"ab\"\npush.s \"cd\"\nadd.s.s\nret.s", "abcd"},
        {"int times a string variable repeats it", "push.i 3\npush.s \"ab\"\nconv.s.v\nmul.v.i\nret.v", "ababab"},
        {"a negative count repeats nothing", "push.i -1\npush.s \"ab\"\nconv.s.v\nmul.v.i\nret.v", ""},
        {"conv int to string", "push.i -42\nconv.i.s\nret.s", "-42"},
        {"conv bool to string", "push.b 1\nconv.b.s\nret.s", "true"},
        {"JS-style add of a string and a number", "push.s \"n=\"\nconv.s.v\npush.d 2\nconv.d.v\nadd.v.v mode=1\nret.v",
         "n=2"},
    };
    for (const TextCase& c : cases) {
        Val result;
        Run(c.program, &result.v);
        EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_STRING)) << c.name;
        EXPECT_EQ(Text(result), c.expected) << c.name;
    }
}

// A string constant's record is made at its first push and shared by the
// later ones: a join never writes into it, and a value that holds it keeps
// its text after the string table is replaced.
TEST_F(ComputeTest, PushesOfAStringConstantShareItsRecord)
{
    // Both programs are assembled once and run twice. A join that wrote into the record of "ab"
    // would leave "abcd" there, and the second round would then give "abcdcd".
    std::unique_ptr<CCode> join(VMTest_MakeCode("push.s \"ab\"\nconv.s.v\npush.s \"cd\"\nconv.s.v\nadd.v.v\nret.v"));
    std::unique_ptr<CCode> constant(VMTest_MakeCode("push.s \"ab\"\nconv.s.v\nret.v"));
    Val joins[2];
    Val constants[2];
    for (int round = 0; round < 2; ++round) {
        VMTest_Run(join.get(), &joins[round].v);
        VMTest_Run(constant.get(), &constants[round].v);
        EXPECT_EQ(Text(joins[round]), "abcd");
    }
    EXPECT_EQ(constants[0].v.str, constants[1].v.str);

    // Assembling one more program is the step that replaces the string table; constant then pushes
    // its string from a new record.
    std::unique_ptr<CCode> other(VMTest_MakeCode("push.s \"another table\"\nconv.s.v\nret.v"));
    Val replaced;
    VMTest_Run(constant.get(), &replaced.v);
    // The addresses can be compared because constants[0] still holds the old record, so its memory
    // cannot have been given to the new one.
    EXPECT_NE(replaced.v.str, constants[0].v.str);
    EXPECT_EQ(Text(constants[0]), "ab");
    EXPECT_EQ(Text(replaced), "ab");
}

TEST_F(ComputeTest, StringRepeatStopsAtTheStringLimit)
{
    // With two bytes a copy, 1073741823 copies make 2147483646 bytes, exactly the limit, and one
    // more makes 2147483648. For the count 1e300 the message gives the int64 maximum as the
    // length, and a negative count comes to length 0 however large it is.
    const struct {
        const char* name;
        const char* program;
        int64_t length;  // -1: refused with the message
        const char* message;
    } cases[] = {
        {"at the limit", "push.i 1073741823\npush.s \"ab\"\nconv.s.v\nmul.v.i\nret.v", 2147483646, ""},
        {"one count past it", "push.i 1073741824\npush.s \"ab\"\nconv.s.v\nmul.v.i\nret.v", -1,
         "string :: resulting string of 2147483648 bytes is longer than the limit of 2147483646 bytes"},
        {"past the 32-bit length", "push.l 4294967297\npush.s \"ab\"\nconv.s.v\nmul.v.l\nret.v", -1,
         "string :: resulting string of 8589934594 bytes is longer than the limit of 2147483646 bytes"},
        {"past the int64 range", "push.d 1e300\npush.s \"a\"\nconv.s.v\nmul.v.d\nret.v", -1,
         "string :: resulting string of 9223372036854775807 bytes is longer than the limit of 2147483646 bytes"},
        {"a negative count", "push.d -1e300\npush.s \"ab\"\nconv.s.v\nmul.v.d\nret.v", 0, ""},
    };
    for (const auto& c : cases) {
        ErrorCapture errors;
        Val result;
        Run(c.program, &result.v);
        EXPECT_EQ(errors.Last(), c.message) << c.name;
        if (c.length < 0) {
            EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED)) << c.name;
            continue;
        }
        ASSERT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_STRING)) << c.name;
        EXPECT_EQ(result.v.str->length, c.length) << c.name;
        // strlen stops at the first zero byte, so it agrees with the stored length when the
        // terminator sits right after the last copy and nowhere before.
        EXPECT_EQ(strlen(result.v.str->text), uint64_t(c.length)) << c.name;
    }
}

TEST_F(ComputeTest, IntegerKindsSurviveVariables)
{
    Val result;
    Run("push.l 7\nconv.l.v\npush.l 8\nconv.l.v\nadd.v.v\nret.v", &result.v);
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_INT64));
    EXPECT_EQ(result.v.v64, 15);
}

TEST_F(ComputeTest, ErrorTexts)
{
    // A divisor of 0.5 counts as zero for rem, which cuts both operands to integers first: 5 / 0.
    // For mod the double 0.00000000001 is near enough to zero to be refused.
    const TextCase cases[] = {
        {"string left, number right", "push.s \"ab\"\nconv.s.v\npush.d 1\nconv.d.v\nadd.v.v\nret.v",
         "DoAdd :: Execution Error"},
        {"rem by a double below one", "push.d 5\npush.d 0.5\nrem.d.d\nret.d", "DoRem :: Divide by zero"},
        {"mod by a tiny double", "push.d 5\npush.d 0.00000000001\nmod.d.d\nret.d", "DoMod :: Divide by zero"},
        {"integer division by zero", "push.i 5\npush.i 0\ndiv.i.i\nret.i", "DoDiv :: Divide by zero"},
        {"sub of an unparsable string", "push.d 5\npush.s \"x\"\nconv.s.v\nsub.v.d\nret.v",
         "unable to convert string \"x\" to float"},
        {"relational compare of arrays", "call @@NewLXLArray@@ 0\ncall @@NewLXLArray@@ 0\nset.v.v 1\nret.b",
         "illegal array use"},
        {"neg of an array", "call @@NewLXLArray@@ 0\nneg.v\nret.v", "DoNeg :1: illegal array use"},
        {"not of undefined", "pop.v.u -12 100001\npushl 100001\nnot.v\nret.v", "DoNot :: Malformed variable"},
        {"conv of undefined to a real", "pop.v.u -12 100001\npushl 100001\nconv.v.d\nret.d",
         "DoConv :1: illegal undefined/null use"},
        {"a read that finds nothing", "push.v -14 199999\nret.v",
         "Variable <unknown_object>.<unknown variable>(199999, -2147483648) not set before reading it."},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(ThrownBy(c.program), c.expected) << c.name;
}

TEST_F(ComputeTest, RelationalCompareWithUnparsedStringReportsAndGoesOn)
{
    // With the capture in place the report does not end the run: the comparison comes out false
    // and ret.b still executes.
    ErrorCapture errors;
    Val result;
    Run("push.d 5\npush.s \"abc\"\nset.s.d 1\nret.b", &result.v);
    EXPECT_EQ(errors.Last(), "unable to convert string \"abc\" to float");
    EXPECT_EQ(result.v.real, 0.0);
}

TEST_F(ComputeTest, ConvOfAnUnknownBoolTextReportsAndGivesFalse)
{
    ErrorCapture errors;
    Val result;
    // The text "TRUE" converts, as a row of kNumbers shows; "yes" is not among the accepted words,
    // so the value becomes false after the report.
    Run("push.s \"yes\"\nconv.s.v\nconv.v.b\nret.b", &result.v);
    EXPECT_EQ(errors.Last(), "unable to convert string \"yes\" to bool");
    EXPECT_EQ(result.v.real, 0.0);
}

}  // namespace
