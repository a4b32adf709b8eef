// A builtin called from bytecode with fewer arguments than its row declares
// reads the missing ones as undefined, and is told how many were passed: by
// number, as a light row, and through a method value, in each loop. And
// @@delete@@ leaves the value compiled code hands it to its owner.
#include <string>

#include "Files/Code/Arguments.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Value/Method.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Function/Resource/Resource_Rows.h"
#include "tests/vm/VMTestSupport.h"

namespace {

// (a, b, c) -> "count|kind,kind,kind".
void F_TestShortKinds(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    std::string seen = std::to_string(argc) + "|";
    for (int i = 0; i < 3; ++i)
        seen += std::string(i ? "," : "") + RValue_KindName(&args[i]);
    RValue_SetString(&result, seen.c_str());
}

// (twenty values) -> "count|kind of the last".
void F_TestLastOfTwenty(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    RValue_SetString(&result, (std::to_string(argc) + "|" + RValue_KindName(&args[19])).c_str());
}

// (number) -> the number; an argument of another kind is reported.
void F_TestReadsReal(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    RValue_SetReal(&result, Arg_GetReal(args, 0));
}

enum class ShortLoop { Fast, Debug, Generic };

class ShortCallTest : public VMTest {
protected:
    void SetUp() override
    {
        VMTest::SetUp();
        Function_Add("test_kinds", F_TestShortKinds, 3, false);
        Function_Add("test_reads_real", F_TestReadsReal, 1, false);
        m_row = VMTest_Builtin("test_kinds");
        int32_t id;
        if (!Function_Find(g_ResourceScriptRows[0].name, &id))
            Function_AddRows(g_ResourceScriptRows);
    }

    void TearDown() override
    {
        g_VMDebugLoop = false;
        g_VMFastPaths = true;
        g_FunctionLight[m_row] = false;
        VMTest::TearDown();
    }

    std::string Outcome(const std::string& program, ShortLoop loop, bool light)
    {
        g_VMDebugLoop = loop == ShortLoop::Debug;
        g_VMFastPaths = loop != ShortLoop::Generic;
        g_FunctionLight[m_row] = light;
        Val result;
        Run(program, &result.v);
        return VMTest_MessageOf(&result.v);
    }

    // Pushes self and a method value holding the row, for callv.
    std::string Method() const { return "call @@This@@ 0\npush.d " + std::to_string(m_row) + "\nconv.d.v\n"; }
    // Pushes the row's number last, for script_execute.
    std::string Number() const { return "push.d " + std::to_string(m_row) + "\nconv.d.v\n"; }

    int32_t m_row = -1;
};

// A value under the arguments on the stack that a call reading past them
// would see.
const std::string kShortUnder = "push.d 99\nconv.d.v\n";

TEST_F(ShortCallTest, MissingArgumentsReadAsUndefinedOnEveryRoad)
{
    const std::string method = Method();
    const struct {
        const char* name;
        std::string program;
        const char* expected;
    } cases[] = {
        {"by number, none passed", kShortUnder + "call test_kinds 0\nret.v", "0|undefined,undefined,undefined"},
        {"by number, one passed", kShortUnder + "push.d 2\nconv.d.v\ncall test_kinds 1\nret.v",
         "1|number,undefined,undefined"},
        {"by number, all passed",
         "push.d 3\nconv.d.v\npush.d 2\nconv.d.v\npush.d 1\nconv.d.v\ncall test_kinds 3\nret.v",
         "3|number,number,number"},
        {"through a method value", kShortUnder + "push.d 2\nconv.d.v\n" + method + "callv 1\nret.v",
         "1|number,undefined,undefined"},
        {"through a method value, none passed", kShortUnder + method + "callv 0\nret.v",
         "0|undefined,undefined,undefined"},
        {"by script_execute", kShortUnder + "push.d 2\nconv.d.v\n" + Number() + "call script_execute 2\nret.v",
         "1|number,undefined,undefined"},
    };
    for (const auto& c : cases) {
        for (const ShortLoop loop : {ShortLoop::Fast, ShortLoop::Debug, ShortLoop::Generic}) {
            for (const bool light : {false, true})
                EXPECT_EQ(Outcome(c.program, loop, light), c.expected)
                    << c.name << ", loop " << int(loop) << (light ? ", light" : "");
        }
    }
}

// The filled slots are popped with the passed ones: what lies under them is
// where it was.
TEST_F(ShortCallTest, TheStackUnderAShortCallStaysAsItWas)
{
    const std::string method = Method();
    const std::string under = "push.d 40\nconv.d.v\npush.d 2\nconv.d.v\n";
    for (const std::string& call : {std::string("call test_kinds 0\n"), method + "callv 0\n"}) {
        for (const ShortLoop loop : {ShortLoop::Fast, ShortLoop::Debug, ShortLoop::Generic})
            EXPECT_EQ(Outcome(under + call + "popz.v\nadd.v.v\nret.v", loop, false), "42") << call << int(loop);
    }
}

// A method value's "length" is a member a script may overwrite: the builtin
// in it still reads the slots its row declares, those not passed undefined.
TEST_F(ShortCallTest, AMethodWhoseLengthWasOverwrittenStillPadsToTheRow)
{
    constexpr int32_t kMember = 100031;
    RValue number;
    RValue_SetReal(&number, m_row);
    RValue method;
    RValue_SetUndefined(&method);
    Method_Create(method, &number, nullptr);
    const int32_t length = Variable_FindSlot(method.obj, "length");
    ASSERT_GE(length, 0);
    RValue_Assign(VMTest_Self()->GetSlot(kMember), &method);
    RValue_Free(&method);
    const std::string self = "push.v -1 " + std::to_string(kMember) + "\n";
    for (const char* declared : {"0", "1", "100000", "-1"}) {
        const std::string program = std::string("push.d ") + declared + "\nconv.d.v\n" + self + "pop.v.v -9 " +
            std::to_string(length) + "\n" + kShortUnder + "call @@This@@ 0\n" + self + "callv 0\nret.v";
        for (const ShortLoop loop : {ShortLoop::Fast, ShortLoop::Debug, ShortLoop::Generic})
            EXPECT_EQ(Outcome(program, loop, false), "0|undefined,undefined,undefined") << declared << int(loop);
        // Native callers of the method value: what lies past the count is
        // never read.
        RValue stale[3];
        for (RValue& value : stale)
            RValue_SetReal(&value, 99);
        Val result;
        JS_CallFunction(nullptr, nullptr, &result.v, VMTest_Self()->GetSlot(kMember)->obj, 1, stale);
        EXPECT_EQ(VMTest_MessageOf(&result.v), "1|number,undefined,undefined") << declared;
    }
}

// An argument error of a builtin called through a method value names the
// builtin, from bytecode and from a native caller.
TEST_F(ShortCallTest, ArgumentErrorsThroughAMethodValueNameTheBuiltin)
{
    const std::string expected = "test_reads_real argument 1 incorrect type (string)";
    const std::string row = std::to_string(VMTest_Builtin("test_reads_real"));
    const std::string error = ThrownBy("push.s \"x\"\nconv.s.v\ncall @@This@@ 0\npush.d " + row +
                                       "\nconv.d.v\ncallv 1\nret.v");
    EXPECT_NE(error.find(expected), std::string::npos) << error;
    RValue number;
    RValue_SetReal(&number, VMTest_Builtin("test_reads_real"));
    Val method;
    Method_Create(method.v, &number, nullptr);
    ASSERT_EQ(method.Kind(), VALUE_OBJECT);
    Val text = Str("x");
    Val result;
    const std::string native = VMTest_Thrown(
        [&] { JS_CallFunction(nullptr, nullptr, &result.v, method.v.obj, 1, &text.v); });
    EXPECT_NE(native.find(expected), std::string::npos) << native;
}

// A builtin of any count reads a first argument that was not passed as
// undefined: script_execute reports it rather than run what lies there.
TEST_F(ShortCallTest, ScriptExecuteWithoutArgumentsReadsTheNumberAsUndefined)
{
    const std::string error = ThrownBy(kShortUnder + "call script_execute 0\nret.v");
    EXPECT_NE(error.find("argument 1 incorrect type (undefined)"), std::string::npos) << error;
}

// Compiled code hands @@delete@@ copies of values it still owns: the call
// leaves them to it, whatever they hold.
TEST_F(ShortCallTest, DeleteLeavesTheCallersValueToTheCaller)
{
    const std::string longText(1000, 'x');
    Val text = Str(longText.c_str());
    Val array = ArrayOf({Real(1), Str("two")});
    Val structure;
    RValue_NewStruct(&structure.v);
    for (const Val* value : {&text, &array, &structure})
        EXPECT_TRUE(CallOn(nullptr, nullptr, "@@delete@@", {*value}).IsUndefined());
    EXPECT_EQ(text.v.str->refCount, 1);
    EXPECT_EQ(Text(text), longText);
    EXPECT_EQ(array.v.arr->refCount, 1);
    EXPECT_STREQ(RValue_Text(&array.v.arr->items[1]), "two");
    EXPECT_EQ(RValue_Kind(&structure.v), VALUE_OBJECT);
}

// @@delete@@ called from bytecode on a local, twice, by number, through a
// method value and by script_execute, on a struct's member and on an array
// that holds itself: the local reads afterwards as it did before, and
// nothing is freed twice.
TEST_F(ShortCallTest, DeleteFromBytecodeLeavesTheVariableToItsOwner)
{
    const std::string row = std::to_string(VMTest_Builtin("@@delete@@"));
    const std::string local = "pushl 1\n";
    const struct {
        const char* name;
        std::string made;
    } values[] = {
        {"a long string", "push.s \"" + std::string(1000, 'x') + "\"\nconv.s.v\npop.v.v -7 1\n"},
        {"an array", "call @@NewLXLArray@@ 0\npop.v.v -7 1\npush.s \"two\"\nconv.s.v\npush.i 0\npop.v.v -7 1 idx\n"},
        {"an array holding itself", "call @@NewLXLArray@@ 0\npop.v.v -7 1\npushl 1\npush.i 0\npop.v.v -7 1 idx\n"},
        {"a struct", "call @@NewObject@@ 0\npop.v.v -7 1\n"},
    };
    const std::string deletes[] = {
        local + "call @@delete@@ 1\npopz.v\n",
        local + "call @@delete@@ 1\npopz.v\n" + local + "call @@delete@@ 1\npopz.v\n",
        local + "call @@This@@ 0\npush.d " + row + "\nconv.d.v\ncallv 1\npopz.v\n",
        local + "push.d " + row + "\nconv.d.v\ncall script_execute 2\npopz.v\n",
    };
    for (const auto& value : values) {
        const std::string kept = Outcome(value.made + local + "ret.v", ShortLoop::Fast, false);
        for (const std::string& remove : deletes) {
            for (const ShortLoop loop : {ShortLoop::Fast, ShortLoop::Debug, ShortLoop::Generic})
                EXPECT_EQ(Outcome(value.made + remove + local + "ret.v", loop, false), kept)
                    << value.name << ", " << remove << ", loop " << int(loop);
        }
    }
    const std::string member = "call @@NewObject@@ 0\npop.v.v -7 1\npush.s \"" + std::string(1000, 'y') +
        "\"\nconv.s.v\npushl 1\npop.v.v -9 100041\n";
    const std::string read = "pushl 1\npush.v -9 100041\nret.v";
    for (const ShortLoop loop : {ShortLoop::Fast, ShortLoop::Debug, ShortLoop::Generic})
        EXPECT_EQ(Outcome(member + "pushl 1\npush.v -9 100041\ncall @@delete@@ 1\npopz.v\n" + read, loop, false),
                  std::string(1000, 'y'))
            << int(loop);
}

// More than 16 arguments, short of the row's twenty: the rest are made on
// the interpreter's stack, in every loop, light or not.
TEST_F(ShortCallTest, AShortCallOfMoreThanSixteenArguments)
{
    Function_Add("test_last_of_twenty", F_TestLastOfTwenty, 20, false);
    const int32_t row = VMTest_Builtin("test_last_of_twenty");
    std::string seventeen;
    for (int i = 0; i < 17; ++i)
        seventeen += "push.d " + std::to_string(i) + "\nconv.d.v\n";
    for (const bool light : {false, true}) {
        g_FunctionLight[row] = light;
        for (const ShortLoop loop : {ShortLoop::Fast, ShortLoop::Debug, ShortLoop::Generic}) {
            EXPECT_EQ(Outcome(kShortUnder + seventeen + "call test_last_of_twenty 17\nret.v", loop, false),
                      "17|undefined")
                << int(loop) << light;
        }
    }
    g_FunctionLight[row] = false;
}

}  // namespace
