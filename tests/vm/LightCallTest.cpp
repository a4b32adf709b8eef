// Light builtin calls against full calls of the same rows: a light row's
// error, and the call stack that script code run by converting its struct
// argument sees, are a full call's, in each of the three loops; and a light
// call leaves the call stack and the collector's root stack as it found them.
#include <string>

#include "Files/Code/CallStack.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/JSConvert.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Value/Method.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Platform/ErrorPrint.h"
#include "tests/vm/VMTestSupport.h"

namespace {

enum class LightLoop { Fast, Debug, Generic };
constexpr LightLoop kLightLoops[] = {LightLoop::Fast, LightLoop::Debug, LightLoop::Generic};

// Sets a row's light flag for the scope's lifetime.
class LightFlag {
public:
    LightFlag(const char* name, bool light) : m_id(VMTest_Builtin(name)), m_saved(g_FunctionLight[m_id])
    {
        g_FunctionLight[m_id] = light;
    }
    ~LightFlag() { g_FunctionLight[m_id] = m_saved; }

private:
    int32_t m_id;
    bool m_saved;
};

std::string LightMemberText(VXObjectBase* object, const char* name)
{
    Val text;
    if (const RValue* member = VXObjectBase_FindMemberByName(object, name))
        JS_ToString(&text.v, member);
    return Text(text);
}

class LightCallTest : public VMTest {
protected:
    void TearDown() override
    {
        g_VMDebugLoop = false;
        g_VMFastPaths = true;
        VMTest::TearDown();
    }

    // The run's value as text, or every member of the error it raised.
    std::string Outcome(const char* program, LightLoop loop)
    {
        g_VMDebugLoop = loop == LightLoop::Debug;
        g_VMFastPaths = loop != LightLoop::Generic;
        std::unique_ptr<CCode> code(VMTest_MakeCode(program));
        Val result;
        std::string outcome;
        try {
            VMTest_Run(code.get(), &result.v);
            outcome = "value " + VMTest_MessageOf(&result.v);
        } catch (const VXLXLException& raised) {
            VXObjectBase* error = raised.value.obj;
            for (const char* name : {"message", "longMessage", "script", "line", "stacktrace"})
                outcome += std::string(name) + ": " + LightMemberText(error, name) + "\n";
        }
        g_VMDebugLoop = false;
        g_VMFastPaths = true;
        return outcome;
    }
};

// An array handed to sqrt, under a record of an outer function: made for
// the call, and held in a local that the call reads in place.
const char* kWrongArgument = "push.d 1\nconv.d.v\ncall @@NewLXLArray@@ 0\ncall sqrt 1\nadd.v.v\nret.v";
const char* kWrongLocal = "call @@NewLXLArray@@ 0\npop.v.v -7 1\npushl 1\ncall sqrt 1\nret.v";

TEST_F(LightCallTest, AWrongArgumentRaisesTheErrorOfAFullCall)
{
    CallStackScope outer("test_outer", 3);
    const CallStackFrame* const head = g_pCallStackHead;
    const int32_t roots = g_RootStack.count;
    for (const char* program : {kWrongArgument, kWrongLocal}) {
        for (const LightLoop loop : kLightLoops) {
            std::string full;
            {
                LightFlag flag("sqrt", false);
                full = Outcome(program, loop);
            }
            LightFlag flag("sqrt", true);
            EXPECT_NE(full.find("script: sqrt\n"), std::string::npos) << full;
            EXPECT_EQ(Outcome(program, loop), full);
            EXPECT_EQ(g_pCallStackHead, head);
            EXPECT_EQ(g_RootStack.count, roots);
        }
    }
}

TEST_F(LightCallTest, AnErrorHeldBackLeavesTheFallbackAndNothingBehind)
{
    CallStackScope outer("test_outer", 3);
    const CallStackFrame* const head = g_pCallStackHead;
    const int32_t roots = g_RootStack.count;
    g_ErrorSuppressed = true;
    for (const LightLoop loop : kLightLoops)
        EXPECT_EQ(Outcome(kWrongArgument, loop), "value 1") << int(loop);
    g_ErrorSuppressed = false;
    g_ErrorPending = false;
    EXPECT_EQ(g_pCallStackHead, head);
    EXPECT_EQ(g_RootStack.count, roots);
}

// (): a struct whose valueOf runs script 0.
void F_TestValued(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    JS_NewPlainObject(&result);
    Val number(100000.0);
    Val method;
    Method_Create(method.v, &number.v, nullptr);
    JS_PutProperty(result.obj, &method.v, "valueOf", false);
}

// The call stack's names, the newest first, as test_note_stack last saw it.
std::string g_NotedStack;

// () -> 4, the call stack noted.
void F_TestNoteStack(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    g_NotedStack.clear();
    for (const CallStackFrame* frame = g_pCallStackHead; frame; frame = frame->previous)
        g_NotedStack += std::string(frame->name ? frame->name : "") + "|";
    RValue_SetReal(&result, 4.0);
}

TEST_F(LightCallTest, ScriptCodeConvertingAnArgumentSeesTheStackOfAFullCall)
{
    static const bool added = (Function_Add("test_valued", F_TestValued, 0, false),
                               Function_Add("test_note_stack", F_TestNoteStack, 0, false), true);
    (void)added;
    // s0, the struct's valueOf: 4, the stack noted.
    VMTest_SetScripts({VMTest_MakeCode("call test_note_stack 0\nret.v")});
    CallStackScope outer("test_outer", 3);
    const char* const program = "call test_valued 0\ncall sqrt 1\nret.v";
    for (const LightLoop loop : kLightLoops) {
        std::string full;
        {
            LightFlag flag("sqrt", false);
            EXPECT_EQ(Outcome(program, loop), "value 2");
            full = g_NotedStack;
        }
        EXPECT_EQ(full, "test_note_stack|sqrt|test_outer|");
        LightFlag flag("sqrt", true);
        EXPECT_EQ(Outcome(program, loop), "value 2");
        EXPECT_EQ(g_NotedStack, full);
    }
}

// a = [1]; b = a; x = -2; setowner 1; f(x); a[0] = 7; return b[0], with the
// argument pushed as a value or as the local. Every builtin call gives the
// array owner back to the code's self, so the write lands in the array that
// b shares.
std::string OwnerProgram(const char* builtin, const char* argument)
{
    return std::string("push.d 1\nconv.d.v\ncall @@NewLXLArray@@ 1\npop.v.v -7 1\npushl 1\npop.v.v -7 2\n"
                       "push.d -2\nconv.d.v\npop.v.v -7 3\npushi 1\nsetowner\n") +
        argument + "\ncall " + builtin +
        " 1\npopz.v\npush.d 7\nconv.d.v\npush.i 0\npop.v.v -7 1 idx\npush.i 0\npush.v -7 2 idx\nret.v";
}

TEST_F(LightCallTest, ALightCallPutsTheArrayOwnerBackAsAFullCallDoes)
{
    for (const char* argument : {"push.d -2\nconv.d.v", "pushl 3"}) {
        for (const LightLoop loop : kLightLoops) {
            EXPECT_EQ(Outcome(OwnerProgram("real", argument).c_str(), loop), "value 7") << int(loop);
            for (const bool light : {false, true}) {
                LightFlag flag("abs", light);
                EXPECT_EQ(Outcome(OwnerProgram("abs", argument).c_str(), loop), "value 7")
                    << argument << " " << int(loop) << light;
            }
        }
    }
}

void F_TestNothing(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*) { }

const BuiltinRow kLightRows[] = {{"test_light_row", F_TestNothing, 0, BUILTIN_LIGHT}};

TEST_F(LightCallTest, AReplacedRowIsNoLongerLight)
{
    static const bool added = (Function_AddRows(kLightRows), true);
    (void)added;
    const int32_t id = VMTest_Builtin("test_light_row");
    EXPECT_TRUE(g_FunctionLight[id]);
    Function_Replace("test_light_row", F_TestNothing);
    EXPECT_FALSE(g_FunctionLight[id]);
}

}  // namespace
