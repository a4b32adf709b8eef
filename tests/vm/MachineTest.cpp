// The machine: script calls and returns, arguments, locals, branches,
// builtin calls, stack growth in deep recursion, try/catch/finally across
// frames and runs, with-blocks over structs, the checker and the native
// stack guard.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/JS/JSArguments.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/RuntimeServices.h"
#include "Files/Code/VM/VM_Hooks.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/Method.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Script/Script.h"
#include "Lumbrix/CommandLine.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"
#include "tests/support/ScriptTestSupport.h"
#include "tests/vm/VMTestSupport.h"

namespace {

class MachineTest : public VMTest { };

// s0(n): fib(n) by recursion.
const char* kFib = R"(
    push.v -13 0
    push.d 2
    set.d.v 1
    bf recurse
    push.v -13 0
    ret.v
recurse:
    push.v -13 0
    push.d 1
    sub.d.v
    call 100000 1
    push.v -13 0
    push.d 2
    sub.d.v
    call 100000 1
    add.v.v
    ret.v
)";

// s1(n): counts down by recursion, returning the depth.
const char* kCountDown = R"(
    push.v -13 0
    push.d 0
    set.d.v 2
    bf deeper
    push.d 0
    conv.d.v
    ret.v
deeper:
    push.v -13 0
    push.d 1
    sub.d.v
    call 100001 1
    push.d 1
    add.d.v
    ret.v
)";

TEST_F(MachineTest, RecursiveScriptCalls)
{
    VMTest_SetScripts({VMTest_MakeCode(kFib, 1), VMTest_MakeCode(kCountDown, 1)});
    Val result;
    Run("push.d 20\nconv.d.v\ncall 100000 1\nret.v", &result.v);
    EXPECT_EQ(result.v.real, 6765);
}

// The stack grows many times over in the fast loop, the debug loop and the
// fast loop without its inline forms, every frame still in its place.
TEST_F(MachineTest, DeepRecursionGrowsTheStack)
{
    VMTest_SetScripts({VMTest_MakeCode(kFib, 1), VMTest_MakeCode(kCountDown, 1)});
    const struct {
        int depth;
        bool debug;
        bool fastPaths;
    } runs[] = {{10000, false, true}, {10000, true, true}, {10000, false, false}};
    for (const auto& run : runs) {
        g_VMDebugLoop = run.debug;
        g_VMFastPaths = run.fastPaths;
        Val result;
        Run("push.d " + std::to_string(run.depth) + "\nconv.d.v\ncall 100001 1\nret.v", &result.v);
        g_VMDebugLoop = false;
        g_VMFastPaths = true;
        EXPECT_EQ(result.v.real, run.depth)
            << run.depth << (run.debug ? " debug" : "") << (run.fastPaths ? "" : " generic");
    }
}

TEST_F(MachineTest, ReturnsAndArguments)
{
    VMTest_SetScripts({
        VMTest_MakeCode("push.d 1\npop.v.d -7 100002\n", 2),  // no ret: the real 0
        VMTest_MakeCode("exit\n", 0),  // exit: undefined
        VMTest_MakeCode("push.v -13 1\nret.v\n", 3),  // the second argument
        VMTest_MakeCode("push.v -13 2\nret.v\n", 1),  // an extra argument is kept
    });
    struct Case {
        const char* program;
        uint32_t kind;
        double real;
    } cases[] = {
        {"call 100000 0\nret.v", VALUE_REAL, 0},
        {"call 100001 0\nret.v", VALUE_UNDEFINED, 0},
        {"push.d 1\nconv.d.v\ncall 100002 1\nret.v", VALUE_UNDEFINED, 0},
        {"push.d 3\nconv.d.v\npush.d 2\nconv.d.v\npush.d 1\nconv.d.v\ncall 100003 3\nret.v", VALUE_REAL, 3},
    };
    for (const Case& c : cases) {
        Val result;
        Run(c.program, &result.v);
        EXPECT_EQ(RValue_Kind(&result.v), c.kind) << c.program;
        if (c.kind == VALUE_REAL) {
            EXPECT_EQ(result.v.real, c.real) << c.program;
        }
    }
}

TEST_F(MachineTest, ArgumentStoresAreSeenByTheCaller)
{
    std::unique_ptr<CCode> code(VMTest_MakeCode("push.d 9\nconv.d.v\npop.v.v -13 1\nexit\n", 2));
    RValue args[2];
    RValue_SetReal(&args[0], 1);
    RValue_SetReal(&args[1], 2);
    Val result;
    VMTest_Run(code.get(), &result.v, 2, args);
    EXPECT_EQ(args[1].real, 9);
    EXPECT_EQ(args[0].real, 1);
}

TEST_F(MachineTest, ArgumentVariablesBeyondTheCountAreUndefined)
{
    const std::string argument3 = std::to_string(g_BuiltinInstanceVariableCount + 2 + 3);
    std::unique_ptr<CCode> code(VMTest_MakeCode("push.v -15 " + argument3 + "\nret.v\n", 0));
    RValue args[2];
    RValue_SetReal(&args[0], 1);
    RValue_SetReal(&args[1], 2);
    Val result;
    VMTest_Run(code.get(), &result.v, 2, args);
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));
}

// argument[i] with any number outside the frame, -2 among them, reads as
// undefined; inside it the argument.
TEST_F(MachineTest, ArgumentByIndexOutsideTheFrameIsUndefined)
{
    const std::string argument = std::to_string(g_BuiltinInstanceVariableCount + 1);
    RValue args[2];
    RValue_SetReal(&args[0], 1);
    RValue_SetReal(&args[1], 2);
    for (const bool fast : {true, false}) {
        g_VMFastPaths = fast;
        for (const int i : {-2, -1, -3, 2, 5, 1}) {
            std::unique_ptr<CCode> code(
                VMTest_MakeCode("push.i " + std::to_string(i) + "\npush.v -15 " + argument + " idx\nret.v\n", 0));
            Val result;
            VMTest_Run(code.get(), &result.v, 2, args);
            if (i == 1)
                EXPECT_EQ(result.v.real, 2.0) << fast;
            else
                EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED)) << i << " " << fast;
        }
    }
    g_VMFastPaths = true;
}

// argument[i] at the ends of the index range and past the frame: a read is
// undefined and a write is refused, in each loop.
TEST_F(MachineTest, ArgumentByIndexAtTheEndsOfTheRange)
{
    const std::string argument = std::to_string(g_BuiltinInstanceVariableCount + 1);
    for (const int loop : {0, 1, 2}) {
        g_VMFastPaths = loop != 1;
        g_VMDebugLoop = loop == 2;
        for (const int i : {16, 2, -1, -2, 2147483647, -2147483647 - 1}) {
            const std::string index = "push.i " + std::to_string(i) + "\n";
            RValue args[2];
            RValue_SetReal(&args[0], 1);
            RValue_SetReal(&args[1], 2);
            std::unique_ptr<CCode> read(VMTest_MakeCode(index + "push.v -15 " + argument + " idx\nret.v\n", 0));
            Val result;
            VMTest_Thrown([&] { VMTest_Run(read.get(), &result.v, 2, args); });
            EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED)) << i << " loop " << loop;
            std::unique_ptr<CCode> write(VMTest_MakeCode(
                "push.d 40\nconv.d.v\n" + index + "pop.v.v -15 " + argument + " idx\npush.d 0\nconv.d.v\nret.v\n", 0));
            Val written;
            const std::string thrown = VMTest_Thrown([&] { VMTest_Run(write.get(), &written.v, 2, args); });
            EXPECT_NE(thrown.find("Variable set failed argument"), std::string::npos) << i << " loop " << loop;
        }
    }
    g_VMFastPaths = true;
    g_VMDebugLoop = false;
}

TEST_F(MachineTest, LocalsAndALoopSum)
{
    // local 100001 = 0; i 100002 = 0; while (i < 1000) { sum += i; i += 1 } return sum
    const char* program = R"(
        push.d 0
        pop.v.d -7 100001
        push.d 0
        pop.v.d -7 100002
    loop:
        pushl 100002
        push.d 1000
        set.d.v 1
        bf done
        pushl 100001
        pushl 100002
        add.v.v
        pop.v.v -7 100001
        pushl 100002
        push.d 1
        add.d.v
        pop.v.v -7 100002
        b loop
    done:
        pushl 100001
        ret.v
    )";
    Val result;
    Run(program, &result.v);
    EXPECT_EQ(result.v.real, 499500);
}

// s = ""; s += "x" 1000 times; return s. The caller gets the only reference
// to the string (the sanitizer run sees one released twice or kept).
TEST_F(MachineTest, AStringBuiltInALoopIsReturnedOwnedOnce)
{
    const char* program = R"(
        push.s ""
        conv.s.v
        pop.v.v -7 100001
        push.d 0
        conv.d.v
        pop.v.v -7 100002
    loop:
        pushl 100002
        push.d 1000
        set.d.v 1
        bf done
        pushl 100001
        push.s "x"
        conv.s.v
        add.v.v
        pop.v.v -7 100001
        pushl 100002
        push.d 1
        add.d.v
        pop.v.v -7 100002
        b loop
    done:
        pushl 100001
        ret.v
    )";
    Val result;
    Run(program, &result.v);
    ASSERT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_STRING));
    EXPECT_EQ(Text(result), std::string(1000, 'x'));
    EXPECT_EQ(result.v.str->refCount, 1);
}

TEST_F(MachineTest, BuiltinCallsPopTheirArgumentsAndPushTheResult)
{
    Val result;
    Run("push.d 1\nconv.d.v\npush.d 2\nconv.d.v\npush.d 3\nconv.d.v\ncall test_sum 3\nret.v", &result.v);
    EXPECT_EQ(result.v.real, 6);
    Val none;
    Run("call test_sum 0\nret.v", &none.v);
    EXPECT_EQ(none.v.real, 0);
}

// What the extension call service last received.
struct ExtensionCallSeen {
    int32_t id = -1;
    int32_t argc = -1;
    double first = 0;
};
ExtensionCallSeen g_ExtensionCallSeen;

// Calls of ids below 10 answer with the id; others cannot be made.
bool SeeExtensionCall(VXObjectBase*, VXObjectBase*, int32_t id, int32_t argc, RValue* args, RValue* result)
{
    g_ExtensionCallSeen = {id, argc, argc > 0 ? args[0].real : 0};
    if (id >= 10)
        return false;
    RValue_SetReal(result, id);
    return true;
}

TEST_F(MachineTest, NumbersFrom500000CallExtensionFunctions)
{
    const auto saved = g_RuntimeServices.callExtensionFunction;
    g_RuntimeServices.callExtensionFunction = SeeExtensionCall;
    const struct {
        const char* program;
        int32_t id;
        uint32_t kind;
    } cases[] = {
        {"push.d 4\nconv.d.v\ncall 500000 1\nret.v", 0, VALUE_REAL},
        {"push.d 4\nconv.d.v\ncall 500003 1\nret.v", 3, VALUE_REAL},
        {"push.d 4\nconv.d.v\ncall 500012 1\nret.v", 12, VALUE_UNDEFINED},
    };
    for (const auto& c : cases) {
        g_ExtensionCallSeen = {};
        Val result;
        Run(c.program, &result.v);
        EXPECT_EQ(g_ExtensionCallSeen.id, c.id) << c.program;
        EXPECT_EQ(g_ExtensionCallSeen.argc, 1);
        EXPECT_EQ(g_ExtensionCallSeen.first, 4);
        ASSERT_EQ(RValue_Kind(&result.v), c.kind) << c.program;
        if (c.kind == VALUE_REAL) {
            EXPECT_EQ(result.v.real, c.id);
        }
    }
    g_RuntimeServices.callExtensionFunction = saved;
}

TEST_F(MachineTest, DupAndSwap)
{
    Val result;
    // 5, 7 -> swap -> 7, 5 -> 7 - 5... sub takes right on top: left 7? after swap top is 5's slot below.
    Run("push.d 7\nconv.d.v\npush.d 5\nconv.d.v\ndupswap.v 1 1\nsub.v.v\nret.v", &result.v);
    EXPECT_EQ(result.v.real, -2);
    Val doubled;
    Run("push.s \"ab\"\nconv.s.v\ndup.v 0\nadd.v.v\nret.v", &doubled.v);
    EXPECT_EQ(Text(doubled), "abab");
    // 600 int32s, a variable among them, below one more: the swap moves them
    // all, as the checker takes it, however many bytes they are.
    std::string many = "pushi 7\npush.d 5\nconv.d.v\n";
    for (int i = 0; i < 596; ++i)
        many += "pushi 1\n";
    many += "dupswap.i 600 1\nconv.i.v\npop.v.v -7 1\n";
    for (int i = 0; i < 596; ++i)
        many += "popz.i\n";
    many += "push.d 10\nmul.d.v\npushl 1\nadd.v.v\nret.v";
    Val moved;
    Run(many, &moved.v);
    EXPECT_EQ(moved.v.real, 57);
}

TEST_F(MachineTest, CatchesARuntimeErrorOfABuiltin)
{
    Val result;
    Run(VMTest_InTry("push.s \"boom\"\nconv.s.v\ncall test_fail 1\npopz.v"), &result.v);
    ASSERT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_OBJECT));
    EXPECT_EQ(VMTest_MessageOf(&result.v), "boom");
    EXPECT_FALSE(g_ExceptionUnwinding);
}

// A member of a caught exception as text.
std::string ExceptionText(const RValue* exception, const char* member)
{
    const RValue* value = VXObjectBase_FindMemberByName(exception->obj, member);
    const char* text = value ? RValue_Text(value) : nullptr;
    return text ? text : "";
}

// An argument error of a builtin, of the library or not, is named by the
// builtin, which is also the innermost record of the call stack.
TEST_F(MachineTest, ABuiltinsArgumentErrorNamesItAndItsCallRecord)
{
    for (const char* name : {"string_length", "test_fail"}) {
        const std::string body = std::string("call @@NewLXLArray@@ 0\ncall ") + name + " 1\npopz.v";
        Val result;
        Run(VMTest_InTry(body.c_str()), &result.v);
        ASSERT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_OBJECT)) << name;
        EXPECT_EQ(VMTest_MessageOf(&result.v),
                  std::string(name) + " argument 1 incorrect type (array) expecting a String (VXGS)");
        EXPECT_EQ(ExceptionText(&result.v, "script"), name);
        const RValue* trace = VXObjectBase_FindMemberByName(result.v.obj, "stacktrace");
        ASSERT_TRUE(trace && RValue_Kind(trace) == VALUE_ARRAY && trace->arr->length > 0) << name;
        EXPECT_STREQ(RValue_Text(Array_GetItemPtr(trace->arr, 0)), name);
    }
}

// Strings, variables and a with frame lie on the stacks of the failing frame
// and of its callers; the error releases each once (the sanitizer run sees a
// value that stays or goes twice), caught or not.
TEST_F(MachineTest, AnErrorReleasesWhatEveryFrameHolds)
{
    VMTest_SetScripts({VMTest_MakeCode("push.s \"held\"\nconv.s.v\npush.s \"boom\"\nconv.s.v\n"
                                       "call test_fail 1\npopz.v\npopz.v\nexit\n",
                                       0)});
    const char* inTheFailingFrame = "push.s \"kept\"\nconv.s.v\npush.s \"x\"\npush.s \"boom\"\nconv.s.v\n"
                                    "call test_fail 1\npopz.v\npopz.s\npopz.v";
    const char* inCallers = "push.s \"outer\"\ncall @@NewObject@@ 0\npushenv.struct end\nbody:\n"
                            "push.s \"in with\"\nconv.s.v\ncall 100000 0\npopz.v\npopz.v\nend:\npopenv body\npopz.s";
    const char* afterCopiesAndSwaps = "push.s \"a\"\nconv.s.v\npush.s \"b\"\nconv.s.v\ndupswap.v 1 1\ndup.v 0\n"
                                      "push.s \"boom\"\nconv.s.v\ncall test_fail 1\npopz.v\npopz.v\npopz.v\npopz.v";
    for (const char* body : {inTheFailingFrame, inCallers, afterCopiesAndSwaps}) {
        Val result;
        Run(VMTest_InTry(body), &result.v);
        EXPECT_EQ(VMTest_MessageOf(&result.v), "boom") << body;
        EXPECT_EQ(ThrownBy(std::string(body) + "\nexit"), "boom") << body;
    }
    // A throw from script code: the call's argument goes with the rest.
    Val thrown;
    Run(VMTest_InTry("push.s \"kept\"\nconv.s.v\npush.s \"boom\"\nconv.s.v\ncall @@throw@@ 1\npopz.v\npopz.v"),
        &thrown.v);
    EXPECT_EQ(Text(thrown), "boom");
}

// While errors are held back (is_nan reads its argument quietly, here
// through the valueOf of a struct), a fatal error of the interpreter ends
// the run it is in: in the valueOf's own code, or in a constructor that
// code calls on the struct from inside a with, each frame goes as an error
// takes it. The struct keeps its prototype, and a hundred calls leave the
// heap where it was.
TEST_F(MachineTest, AFatalErrorWhileErrorsAreHeldBackEndsItsRunWithEveryFrame)
{
    const char* failures[] = {
        "push.i 40000\nchkindex\npopz.i",
        "push.d 1\nconv.d.v\npushenv.struct e\nb:\ne:\npopenv b",
        "pushi -5\npushenv e\nb:\ne:\npopenv b",
    };
    const std::string callsConstructor = "push.d 1\nconv.d.v\npop.v.v -7 1\npushi -1\npushenv end\nbody:\n"
                                         "call 100001 0\npopz.v\nend:\npopenv body\npush.d 0\nconv.d.v\nret.v";
    std::unique_ptr<CCode> caller(VMTest_MakeCode("push.v -13 0\ncall is_nan 1\nret.v", 1));
    for (const char* failure : failures) {
        const std::string fails = std::string(failure) + "\npush.d 1\nconv.d.v\nret.v";
        for (const bool deep : {false, true}) {
            CCode* constructor = VMTest_MakeCode("push.d 2\nconv.d.v\npop.v.v -7 2\n" + fails);
            constructor->codeFlags |= CODE_INDEX_CONSTRUCTOR;
            VMTest_SetScripts({VMTest_MakeCode(deep ? callsConstructor : fails), constructor});
            // {valueOf: s0}, its prototype one of its own.
            Val object;
            JS_NewPlainObject(&object.v);
            Val prototype;
            JS_NewPlainObject(&prototype.v);
            object.v.obj->prototype = prototype.v.obj;
            Val valueOf;
            const Val number = 100000.0;
            Method_Create(valueOf.v, &number.v, nullptr);
            JS_PutProperty(object.v.obj, &valueOf.v, "valueOf", false);
            // The fast loop, the debug loop and the fast loop without its inline forms.
            for (const int loop : {0, 1, 2}) {
                const std::string where = std::string(failure) + (deep ? " in the constructor" : "") + ", loop " +
                    std::to_string(loop);
                g_VMDebugLoop = loop == 1;
                g_VMFastPaths = loop != 2;
                Val result;
                VMTest_Run(caller.get(), &result.v, 1, &object.v);
                const int64_t before = MemoryManager_DumpUsage(nullptr, nullptr, true);
                for (int i = 0; i < 100; ++i)
                    VMTest_Run(caller.get(), &result.v, 1, &object.v);
                EXPECT_LT(MemoryManager_DumpUsage(nullptr, nullptr, true) - before, 1000) << where;
                EXPECT_EQ(result.Kind(), uint32_t(VALUE_REAL)) << where;
                EXPECT_EQ(object.v.obj->prototype, prototype.v.obj) << where;
                object.v.obj->prototype = prototype.v.obj;
                g_VMDebugLoop = false;
                g_VMFastPaths = true;
            }
        }
    }
}

TEST_F(MachineTest, CatchesAThrowInACalledScript)
{
    VMTest_SetScripts({VMTest_MakeCode("push.d 5\nconv.d.v\ncall @@throw@@ 1\npopz.v\nexit\n", 0)});
    Val result;
    Run(VMTest_InTry("call 100000 0\npopz.v"), &result.v);
    EXPECT_EQ(result.v.real, 5);
}

TEST_F(MachineTest, CatchesAnErrorOfANestedRun)
{
    std::unique_ptr<CCode> inner(VMTest_MakeCode("push.s \"inner\"\nconv.s.v\ncall test_fail 1\nret.v\n"));
    const std::string which = std::to_string(VMTest_AddReentrant(inner.get()));
    Val result;
    Run(VMTest_InTry(("push.i " + which + "\nconv.i.v\ncall test_reenter 1\npopz.v").c_str()), &result.v);
    EXPECT_EQ(VMTest_MessageOf(&result.v), "inner");
}

// Where each test_where call ran, as the error report names it: "name:line".
std::vector<std::string> g_Where;

void F_TestWhere(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    VMRunningCodeInfo info{};
    if (VM_GetRunningCodeInfo(&info))
        g_Where.push_back(std::string(info.name) + ":" + std::to_string(info.line));
    RValue_SetUndefined(&result);
}

// An error three script calls deep names the innermost code and its line;
// once the outer run catches it, the running code is the outer one again.
TEST_F(MachineTest, TheRunningCodeIsTheInnermostFrameUntilAnOuterOneCatches)
{
    int32_t id = -1;
    if (!Function_Find("test_where", &id))
        Function_Add("test_where", F_TestWhere, 0, false);
    // s0(n): line 2 starts at byte 20 with the test_where call; at n < 1 it
    // fails, else it calls s0(n - 1).
    CCode* deep = VMTest_MakeCode(R"(
        push.d 1
        conv.d.v
        popz.v
        call test_where 0
        popz.v
        push.v -13 0
        push.d 1
        set.d.v 1
        bf deeper
        push.s "deep"
        conv.s.v
        call test_fail 1
        ret.v
    deeper:
        push.v -13 0
        push.d 1
        sub.d.v
        call 100000 1
        ret.v
    )",
                                  1);
    static int32_t pairs[] = {0, 0, 20, 2};
    deep->lineTable = new VMBuffer(reinterpret_cast<uint8_t*>(pairs), int32_t(sizeof(pairs)), 0, 0);
    deep->source = "a\nb\n";
    VMTest_SetScripts({deep});
    g_Where.clear();
    Val result;
    Run(R"(
        push.i -1
        conv.i.v
        push.i @caught
        conv.i.v
        call @@try_hook@@ 2
        popz.v
        push.d 3
        conv.d.v
        call 100000 1
        popz.v
        call @@try_unhook@@ 0
        popz.v
        push.s "no error"
        conv.s.v
        ret.v
    caught:
        call @@finish_catch@@ 0
        popz.v
        call @@try_unhook@@ 0
        popz.v
        call test_where 0
        popz.v
        ret.v
    )",
        &result.v);
    EXPECT_EQ(VMTest_MessageOf(&result.v), "deep");
    const std::string inner = "lxl_Script_s0:2";
    EXPECT_EQ(g_Where, (std::vector<std::string>{inner, inner, inner, inner, "test_code:0"}));
}

TEST_F(MachineTest, FinallyRethrowsWhatIsStillPending)
{
    const char* program = R"(
        push.i @finally
        conv.i.v
        push.i -1
        conv.i.v
        call @@try_hook@@ 2
        popz.v
        push.d 5
        conv.d.v
        call @@throw@@ 1
        popz.v
        push.d 0
        conv.d.v
    finally:
        call @@try_unhook@@ 0
        popz.v
        call @@finish_finally@@ 0
        popz.v
        ret.v
    )";
    EXPECT_EQ(ThrownBy(program), "Unable to find a handler for exception 5\n");
}

TEST_F(MachineTest, UncaughtErrorsLeaveTheRun)
{
    EXPECT_EQ(ThrownBy("push.s \"out\"\nconv.s.v\ncall test_fail 1\nret.v"), "out");
}

TEST_F(MachineTest, WithOverAStructRunsOnceWithItAsSelf)
{
    const char* program = R"(
        call @@NewObject@@ 0
        dup.v 0
        pushenv.struct end
    body:
        push.d 7
        conv.d.v
        pop.v.v -1 100005
    end:
        popenv body
        ret.v
    )";
    Val result;
    Run(program, &result.v);
    ASSERT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_OBJECT));
    const RValue* x = result.v.obj->FindMember(100005);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->real, 7);
}

// Catch code reached by a throw inside a with block runs with the with's
// struct as self until it unhooks its try record; the throw may come from the
// block itself or from a script it calls. The result holds self after the
// unhook, then self in the catch code.
TEST_F(MachineTest, CatchCodeKeepsTheSelfOfTheThrowUntilItUnhooks)
{
    VMTest_SetScripts({VMTest_MakeCode("push.d 5\nconv.d.v\ncall @@throw@@ 1\npopz.v\nexit\n", 0)});
    const char* program = R"(
        push.i -1
        conv.i.v
        push.i @catch
        conv.i.v
        call @@try_hook@@ 2
        popz.v
        call @@NewObject@@ 0
        pushenv.struct end
    body:
        push.d 7
        conv.d.v
        pop.v.v -1 100005
        %THROW%
    end:
        popenv body
        call @@try_unhook@@ 0
        popz.v
        push.s "no error"
        conv.s.v
        ret.v
    catch:
        popz.v
        call @@This@@ 0
        call @@finish_catch@@ 0
        popz.v
        call @@try_unhook@@ 0
        popz.v
        call @@This@@ 0
        call @@NewLXLArray@@ 2
        ret.v
    )";
    for (const char* thrower : {"push.d 5\nconv.d.v\ncall @@throw@@ 1\npopz.v", "call 100000 0\npopz.v"}) {
        std::string text = program;
        text.replace(text.find("%THROW%"), 7, thrower);
        Val result;
        Run(text, &result.v);
        ASSERT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_ARRAY)) << thrower;
        ASSERT_EQ(result.v.arr->length, 2) << thrower;
        const RValue* afterUnhook = Array_GetItemPtr(result.v.arr, 0);
        const RValue* inCatch = Array_GetItemPtr(result.v.arr, 1);
        ASSERT_EQ(RValue_Kind(inCatch), uint32_t(VALUE_OBJECT)) << thrower;
        const RValue* marker = inCatch->obj->FindMember(100005);
        ASSERT_NE(marker, nullptr) << thrower << ": catch code runs with the try's self";
        EXPECT_EQ(marker->real, 7);
        EXPECT_EQ(afterUnhook->obj, VMTest_Self()) << thrower;
    }
}

// A member that one object lacks is read from the running code's statics;
// a write still goes to the object, whose own member then hides the static.
TEST_F(MachineTest, AMemberOneObjectLacksIsReadFromTheRunningCodesStatics)
{
    const char* throughSelf = R"(
        push.d 7
        conv.d.v
        pop.v.v -16 100020
        call @@NewObject@@ 0
        pushenv.struct end
    body:
        push.v -1 100020
        push.d 9
        conv.d.v
        pop.v.v -1 100020
        push.v -1 100020
        add.v.v
        push.v -16 100020
        add.v.v
        pop.v.v -16 100021
    end:
        popenv body
        push.v -16 100021
        ret.v
    )";
    for (const bool fast : {true, false}) {
        g_VMFastPaths = fast;
        Val result;
        Run(throughSelf, &result.v);
        EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_REAL)) << fast;
        EXPECT_EQ(result.v.real, 7 + 9 + 7) << fast;
    }
    g_VMFastPaths = true;

    // Other, in a with-block nested in another over a new struct.
    const char* throughOther = R"(
        push.d 5
        conv.d.v
        pop.v.v -16 100020
        call @@NewObject@@ 0
        pushenv.struct outerEnd
    outer:
        call @@NewObject@@ 0
        pushenv.struct innerEnd
    inner:
        push.v -2 100020
        pop.v.v -16 100021
    innerEnd:
        popenv inner
    outerEnd:
        popenv outer
        push.v -16 100021
        ret.v
    )";
    Val other;
    Run(throughOther, &other.v);
    EXPECT_EQ(RValue_Kind(&other.v), uint32_t(VALUE_REAL));
    EXPECT_EQ(other.v.real, 5);
}

TEST_F(MachineTest, MalformedBodiesNeverRun)
{
    struct Case {
        const char* name;
        const char* program;
        const char* fault;
    } cases[] = {
        {"pops below its frame", "popz.v\nexit", "Malformed bytecode at offset 0: pops below its frame"},
        {"two depths", "pushi 1\nbt here\npushi 5\nhere:\nexit",
         "Malformed bytecode at offset 12: instruction reached at two stack depths"},
        {"unknown opcode", ".word 0x01000000", "Malformed bytecode at offset 0: unknown opcode"},
        {"branch into an operand", ".word 0xB6000002\npush.d 1\nexit",
         "Malformed bytecode at offset 0: branch to no instruction"},
        {"function number", "call 99999 0\nexit", "Malformed bytecode at offset 0: function number out of range"},
        {"debugger string", ".word 0xC0070000\n.word 0\nexit",
         "Malformed bytecode at offset 0: debugger string in game bytecode"},
        {"past the end", ".word 0xC0000000", "Malformed bytecode at offset 0: instruction runs past the end"},
        {"pushv of a literal type", ".word 0x80000001\nexit",
         "Malformed bytecode at offset 0: malformed variable push"},
        // A value read as another type than it was pushed as could forge a pointer.
        {"doubles read as a variable", "push.d 1\npush.d 2\nneg.v\nexit",
         "Malformed bytecode at offset 24: operand of another type than its value"},
        {"a double read as a string", "push.d 1\nconv.s.v\npopz.v\nexit",
         "Malformed bytecode at offset 12: operand of another type than its value"},
        {"half a variable read as a double", "push.d 1\nconv.d.v\npopz.d\npopz.d\nexit",
         "Malformed bytecode at offset 16: operand of another type than its value"},
        {"doubles read as a variable's target", "push.d 1\npush.d 2\npush.v -9 100005\nexit",
         "Malformed bytecode at offset 24: operand of another type than its value"},
        {"a variable's scope from a string", "push.s \"x\"\npush.v -1 100005 stackscope\nexit",
         "Malformed bytecode at offset 8: operand of another type than its value"},
        {"two kinds at one place", "pushi 1\nbt other\npush.d 1\nb join\nother:\npush.s \"x\"\njoin:\npopz.d\nexit",
         "Malformed bytecode at offset 32: instruction reached with two kinds of values"},
        {"a move splits a value", "push.d 1\nconv.d.v\npushi 2\ndupswap.i 1 1\npopz.i\npopz.v\nexit",
         "Malformed bytecode at offset 20: move splits a value"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThrownBy(c.program), c.fault) << c.name;
}

// A read for writing's reference names an array's cell; kept past its
// write (in a variable, a return value, an argument, a copy) it would outlive
// the array, and a later popaf through it would write into freed memory.
// Only the instructions of the write take it, and popaf takes nothing else.
TEST_F(MachineTest, AnElementReferenceGoesOnlyToTheInstructionsOfItsWrite)
{
    const std::string reference = "push.i 0\npush.v -7 1 write\n";
    const std::string used = "Malformed bytecode at offset 16: element reference used as a value";
    const struct {
        const char* name;
        std::string program;
        std::string fault;
    } refused[] = {
        {"stored in a local", reference + "pop.v.v -7 2\nexit", used},
        {"stored in a global, for a later popaf",
         reference + "pop.v.v -5 100005\npush.d 1\nconv.d.v\npush.v -5 100005\npush.i 0\npopaf\nexit", used},
        {"returned", reference + "ret.v", used},
        {"passed to a builtin", reference + "call test_sum 1\npopz.v\nexit", used},
        {"a member read's target", reference + "push.v -9 100005\npopz.v\nexit", used},
        {"a with block's target", reference + "pushenv.struct end\nbody:\nend:\npopenv body\nexit", used},
        {"dropped", reference + "popz.v\nexit", used},
        // A copy, which a compound assignment makes so as to evaluate the
        // row once, goes to the same instructions alone.
        {"copied, the copy dropped", reference + "dup.v 0\npopz.v\npopz.v\nexit",
         "Malformed bytecode at offset 20: element reference used as a value"},
        {"copied, the copy stored", reference + "dup.v 0\npop.v.v -7 2\npopz.v\nexit",
         "Malformed bytecode at offset 20: element reference used as a value"},
        {"copied as integers, the copy returned", reference + "push.i 0\ndup.i 4\npopz.i\nret.v",
         "Malformed bytecode at offset 32: element reference used as a value"},
        {"copied, the copy passed to a builtin", reference + "dup.v 0\ncall test_sum 1\npopz.v\nexit",
         "Malformed bytecode at offset 20: element reference used as a value"},
        {"copied, the copy thrown", reference + "dup.v 0\ncall @@throw@@ 1\npopz.v\nexit",
         "Malformed bytecode at offset 20: element reference used as a value"},
        {"copied as integers, read as doubles", reference + "dup.i 3\npopz.d\npopz.d\nexit",
         "Malformed bytecode at offset 20: element reference used as a value"},
        {"half of it copied as integers", reference + "dup.i 1\npopz.i\npopz.i\nexit", used},
        {"added to", reference + "push.d 1\nconv.d.v\nadd.v.v\npopz.v\nexit",
         "Malformed bytecode at offset 32: element reference used as a value"},
        {"pushac's, stored", reference + "push.i 0\npushac\npop.v.v -7 2\nexit",
         "Malformed bytecode at offset 28: element reference used as a value"},
        {"popaf given a value for its reference", "push.d 1\nconv.d.v\npushl 1\npush.i 0\npopaf\nexit",
         "Malformed bytecode at offset 32: operand of another type than its value"},
        {"a reference on one path and a value on the other",
         "pushi 1\nbt value\n" + reference + "b join\nvalue:\npushl 1\njoin:\npush.i 0\npushaf\npopz.v\nexit",
         "Malformed bytecode at offset 36: instruction reached with two kinds of values"},
    };
    for (const auto& c : refused)
        EXPECT_EQ(ThrownBy(c.program), c.fault) << c.name;
    // The write's own instructions take it: a read of its cell, a level
    // deeper, and the store.
    const char* written = R"(
        push.d 5
        conv.d.v
        push.i 2
        push.v -7 1 write
        push.i 1
        pushac
        push.i 0
        popaf
        push.i 2
        push.v -7 1 write
        push.i 1
        pushaf
        push.i 0
        pushaf
        ret.v
    )";
    Val result;
    Run(written, &result.v);
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_REAL));
    EXPECT_EQ(result.v.real, 5);
}

// A script's pointer value in an array's cell, read a level deeper or
// written through, is a value that is not an array, not the address of one.
TEST_F(MachineTest, APointerValueIsIndexedAsAnyOtherValue)
{
    const std::string pointerInLocal = "push.d 4096\nconv.d.v\ncall ptr 1\npush.i 0\npop.v.v -7 1 idx\n";
    EXPECT_EQ(ThrownBy(pointerInLocal + "push.i 0\npush.v -7 1 idx\npush.i 0\npushaf\nret.v"),
              "trying to index a variable which is not an array");
    EXPECT_EQ(ThrownBy(pointerInLocal +
                       "push.d 1\nconv.d.v\npush.i 0\npush.v -7 1 idx\npush.i 0\npushac\npush.i 0\n"
                       "popaf\nexit"),
              "variable is not an array");
}

// The fast loop makes a frame's room from this depth alone.
TEST_F(MachineTest, TheCheckerFindsTheDeepestStackOfEveryPath)
{
    const struct {
        const char* name;
        const char* program;
        int32_t depth;
    } cases[] = {
        {"a value pushed and dropped", "pushi 1\npopz.i\nexit", 4},
        {"two variables added", "push.d 1\nconv.d.v\npush.d 2\nconv.d.v\nadd.v.v\nret.v", 32},
        {"the deeper of two branches",
         "pushi 1\nbt deep\npush.d 1\npopz.d\nexit\ndeep:\npush.d 1\npush.d 2\n"
         "popz.d\npopz.d\nexit",
         16},
        {"values left at the end of the code", "push.d 1\npush.d 2", 16},
    };
    for (const auto& c : cases) {
        std::unique_ptr<CCode> code(VMTest_MakeCode(c.program));
        ASSERT_TRUE(VMBuffer_Prepare(code->bytecode)) << c.name;
        EXPECT_EQ(code->bytecode->maxDepth, c.depth) << c.name;
    }
}

TEST_F(MachineTest, ChkindexBounds)
{
    EXPECT_EQ(ThrownBy("push.i 31999\nchkindex\npopz.i\nexit"), "");
    EXPECT_EQ(ThrownBy("push.i 32000\nchkindex\npopz.i\nexit"), "Array index must be < 32000");
    EXPECT_EQ(ThrownBy("push.i -1\nchkindex\npopz.i\nexit"), "Array index must be positive");
}

// An array-style access takes its key as a real truncated to 32 bits. A key
// past the int32 range, NaN too, converts as the processor converts it, to
// the index that names the whole value: the read gives the array itself and
// the store leaves the array as it was.
TEST_F(MachineTest, AnArrayStyleKeyPastTheInt32RangeNamesTheWholeArray)
{
    const std::string array = "push.d 30\nconv.d.v\npush.d 20\nconv.d.v\npush.d 10\nconv.d.v\n"
                              "call @@NewLXLArray@@ 3\npop.v.v -7 1\n";
    const struct {
        const char* key;
        int32_t element;  // -1 for the whole array
    } cases[] = {
        {"push.d 1.9\nconv.d.v", 1},
        {"push.d -0.5\nconv.d.v", 0},
        {"push.i 2\nconv.i.v", 2},
        {"push.d 2147483648\nconv.d.v", -1},
        {"push.d -1e300\nconv.d.v", -1},
        {"push.d 1e300\nconv.d.v", -1},
        {"push.d 0\nconv.d.v\npush.d 0\ndiv.d.v", -1},
    };
    for (const auto& c : cases) {
        Val read;
        Run(array + c.key + "\npushl 1\npush.v -10 0\nret.v", &read.v);
        if (c.element >= 0) {
            EXPECT_EQ(read.v.real, 10.0 * (c.element + 1)) << c.key;
        } else {
            ASSERT_EQ(RValue_Kind(&read.v), uint32_t(VALUE_ARRAY)) << c.key;
            EXPECT_EQ(read.v.arr->length, 3) << c.key;
        }
        Val stored;
        Run(array + "push.d 5\nconv.d.v\n" + c.key + "\npushl 1\npop.v.v -10 0\npushl 1\nret.v", &stored.v);
        ASSERT_EQ(RValue_Kind(&stored.v), uint32_t(VALUE_ARRAY)) << c.key;
        ASSERT_EQ(stored.v.arr->length, 3) << c.key;
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(stored.v.arr->items[i].real, i == c.element ? 5.0 : 10.0 * (i + 1)) << c.key << " " << i;
    }
}

// pop's move form takes k and j from its word: one that leaves a value in
// two places would have it released twice, one that drops a value leaks
// it, and one that cuts through a value leaves a half to be read as a whole.
TEST_F(MachineTest, AMoveThatCopiesDropsOrSplitsAValueIsRefused)
{
    const std::string strings = "push.s \"a\"\nconv.s.v\npush.s \"b\"\nconv.s.v\npush.s \"c\"\nconv.s.v\n"
                                "push.s \"d\"\nconv.s.v\n";
    const std::string drop = "popz.v\npopz.v\npopz.v\npopz.v\nexit";
    const struct {
        const char* name;
        std::string program;
        const char* fault;
    } refused[] = {
        {"k twice the width", strings + "pop.e.v 8 0\n" + drop,
         "Malformed bytecode at offset 48: move leaves a value in two places"},
        {"k twice the width, the top popped", strings + "pop.e.v 8 4\npopz.v\npopz.v\npopz.v\nexit",
         "Malformed bytecode at offset 48: move drops a value"},
        {"an exchange and a pop", strings + "pop.e.v 4 4\npopz.v\npopz.v\npopz.v\nexit",
         "Malformed bytecode at offset 48: move drops a value"},
        {"k below the width", strings + "pop.e.v 1 0\n" + drop, "Malformed bytecode at offset 48: move splits a value"},
        {"a string exchanged with an integer", "push.s \"a\"\npushi 1\npop.e.s 1 0\npopz.i\npopz.s\nexit",
         "Malformed bytecode at offset 12: move splits a value"},
    };
    for (const auto& c : refused)
        EXPECT_EQ(ThrownBy(c.program), c.fault) << c.name;
    // k equal to the width exchanges the top two values.
    Val result;
    Run("push.d 7\nconv.d.v\npush.d 5\nconv.d.v\npop.e.v 4 0\nsub.v.v\nret.v", &result.v);
    EXPECT_EQ(result.v.real, -2);
    Val text;
    Run("push.s \"a\"\nconv.s.v\npush.s \"b\"\nconv.s.v\npop.e.v 4 0\nadd.v.v\nret.v", &text.v);
    EXPECT_EQ(Text(text), "ba");
}

TEST_F(MachineTest, BuffersOverOneBodySharePreparedTables)
{
    std::unique_ptr<CCode> first(VMTest_MakeCode("pushi 1\npopz.i\nexit"));
    VMBuffer second(first->bytecode->code, first->bytecode->size, 0, 0);
    ASSERT_TRUE(VMBuffer_Prepare(first->bytecode));
    ASSERT_TRUE(VMBuffer_Prepare(&second));
    EXPECT_EQ(second.handlers, first->bytecode->handlers);
    EXPECT_EQ(second.indexMap, first->bytecode->indexMap);
}

// The tables a body's buffers share reach as far as the length they were
// made for: a buffer over the same start with another length is refused,
// whichever of the two is prepared first, and never reads past the other.
TEST_F(MachineTest, BuffersOverOneStartWithTwoLengthsAreRefused)
{
    for (const bool longerFirst : {true, false}) {
        std::unique_ptr<CCode> longer(VMTest_MakeCode("pushi 1\npopz.i\nexit\npushi 2\npopz.i\nexit"));
        VMBuffer shorter(longer->bytecode->code, 12, 0, 0);
        VMBuffer* first = longerFirst ? longer->bytecode : &shorter;
        VMBuffer* second = longerFirst ? &shorter : longer->bytecode;
        ASSERT_TRUE(VMBuffer_Prepare(first)) << longerFirst;
        EXPECT_EQ(VMTest_Thrown([&] { VMBuffer_Prepare(second); }),
                  "Malformed bytecode at offset 0: body shared with another length")
            << longerFirst;
        EXPECT_TRUE(second->invalid) << longerFirst;
    }
}

// The collector reads a frame's stack through the one map a body's buffers
// share: two entries that reach one instruction with different values
// below it would have one of them misread, so the second is refused, and
// one that leaves the same values there shares it.
TEST_F(MachineTest, EntriesIntoOneBodyMustLeaveTheSameValuesWhereTheyMeet)
{
    // At 0: an integer, then to join. At 12: a variable, then to join. At
    // 24: join alone.
    std::unique_ptr<CCode> first(VMTest_MakeCode("push.i 5\nb join\npushl 1\njoin:\nexit"));
    uint8_t* code = first->bytecode->code;
    const int32_t size = first->bytecode->size;
    VMBuffer variable(code, size, 0, 0, 12);
    VMBuffer none(code, size, 0, 0, 20);
    ASSERT_TRUE(VMBuffer_Prepare(first->bytecode));
    EXPECT_TRUE(VMBuffer_Prepare(&none));
    EXPECT_EQ(VMTest_Thrown([&] { VMBuffer_Prepare(&variable); }),
              "Malformed bytecode at offset 20: instruction reached with two kinds of values from two entries");
    EXPECT_TRUE(variable.invalid);
}

TEST_F(MachineTest, MethodValuesCallBytecodeScripts)
{
    VMTest_SetScripts({VMTest_MakeCode("push.v -13 0\npush.d 1\nadd.d.v\nret.v", 1)});
    Val result;
    // callv: the argument, the self value, then the function number on top.
    Run("push.d 41\nconv.d.v\ncall @@This@@ 0\npush.d 100000\nconv.d.v\ncallv 1\nret.v", &result.v);
    EXPECT_EQ(result.v.real, 42);
}

// s0(): a static counter, one more on every call.
const char* kStaticCounter = R"(
    isstaticok
    bt ready
    push.d 0
    pop.v.d -16 100006
    setstatic
ready:
    push.v -16 100006
    push.d 1
    add.d.v
    pop.v.v -16 100006
    push.v -16 100006
    ret.v
)";

// Making a method of a function whose statics exist keeps them, and every
// method made of it shares them as the prototype of what it constructs.
TEST_F(MachineTest, MethodsMadeOfAFunctionKeepItsStatics)
{
    VMTest_SetScripts({VMTest_MakeCode(kStaticCounter)});
    std::unique_ptr<CCode> count(VMTest_MakeCode("call 100000 0\nret.v"));
    // [the count, the method]: method(self, the counter) and a call of it.
    std::unique_ptr<CCode> viaMethod(VMTest_MakeCode("push.d 100000\nconv.d.v\ncall @@This@@ 0\ncall method 2\n"
                                                     "dup.v 0\ncall @@This@@ 0\ndupswap.v 1 1\ncallv 0\n"
                                                     "call @@NewLXLArray@@ 2\nret.v"));
    auto countOf = [](const Val& made) { return RValue_GetReal(Array_GetItemPtr(made.v.arr, 0)); };
    auto methodOf = [](const Val& made) { return Method_FromValue(Array_GetItemPtr(made.v.arr, 1)); };
    Val result;
    VMTest_Run(count.get(), &result.v);
    EXPECT_EQ(result.v.real, 1);
    VMTest_Run(count.get(), &result.v);
    EXPECT_EQ(result.v.real, 2);
    VXObjectBase* statics = Script_Get(0)->GetCode()->staticStruct;
    ASSERT_NE(statics, nullptr);
    Val first;
    VMTest_Run(viaMethod.get(), &first.v);
    ASSERT_EQ(RValue_Kind(&first.v), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(countOf(first), 3) << "the statics start over";
    Val second;
    VMTest_Run(viaMethod.get(), &second.v);
    ASSERT_EQ(RValue_Kind(&second.v), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(countOf(second), 4);
    ASSERT_NE(methodOf(first), nullptr);
    ASSERT_NE(methodOf(second), nullptr);
    EXPECT_EQ(methodOf(first)->staticStruct, statics);
    EXPECT_EQ(methodOf(second)->staticStruct, statics);
    EXPECT_EQ(Script_Get(0)->staticStruct, statics);
    EXPECT_EQ(Script_Get(0)->GetCode()->staticStruct, statics);
    VMTest_Run(count.get(), &result.v);
    EXPECT_EQ(result.v.real, 5);
}

// A constructor run by callv on another self than its caller's gives that
// self its prototype back when it returns, and leaves the caller's alone:
// the caller's self never takes the other's prototype (a native class's,
// whose properties would then read the caller as an object of the class).
TEST_F(MachineTest, AConstructorOnAnotherSelfGivesThatSelfItsPrototypeBack)
{
    CCode* constructor = VMTest_MakeCode("push.d 1\nconv.d.v\nret.v");
    constructor->codeFlags |= CODE_INDEX_CONSTRUCTOR;
    VMTest_SetScripts({constructor});
    Val prototype;
    JS_NewPlainObject(&prototype.v);
    Val other;
    JS_NewPlainObject(&other.v);
    other.v.obj->prototype = prototype.v.obj;
    VXObjectBase* const selfPrototype = VMTest_Self()->prototype;
    std::unique_ptr<CCode> caller(VMTest_MakeCode("push.v -13 0\npush.d 100000\nconv.d.v\ncallv 0\nret.v", 1));
    Val result;
    VMTest_Run(caller.get(), &result.v, 1, &other.v);
    EXPECT_EQ(RValue_GetReal(&result.v), 1);
    EXPECT_EQ(other.v.obj->prototype, prototype.v.obj);
    EXPECT_EQ(VMTest_Self()->prototype, selfPrototype);
    VMTest_Self()->prototype = selfPrototype;
}

// A method value over script number script (or test_sum when -1), bound to
// boundSelf when given, carrying the bound arguments 10 and 20 and, when
// length is not negative, a "length".
CScriptRef* MethodWithBoundArguments(int32_t script, VXObjectBase* boundSelf, double length)
{
    auto* method = new CScriptRef(2, VALUE_UNSET);
    if (script >= 0)
        method->script = Script_Get(script);
    else
        method->builtin = g_Functions[VMTest_Builtin("test_sum")].function;
    if (boundSelf) {
        method->boundSelf.obj = boundSelf;
        method->boundSelf.flags = 0;
        method->boundSelf.kind = VALUE_OBJECT;
    }
    RValue values[2];
    RValue_SetReal(&values[0], 10);
    RValue_SetReal(&values[1], 20);
    RValue bound;
    JS_CreateArgumentsObject(&bound, nullptr, 2, values, true);
    method->AddRValue("[[BoundArgs]]", &bound, 0);
    if (length >= 0)
        method->AddReal("length", length, 0);
    return method;
}

TEST_F(MachineTest, CallvPutsBoundArgumentsFirstAndPadsToTheLength)
{
    VMTest_SetScripts({VMTest_MakeCode("push.v -13 0\nret.v"), VMTest_MakeCode("push.v -13 2\nret.v"),
                       VMTest_MakeCode("call @@This@@ 0\nret.v")});
    // callv of argument 0 with the argument 1 and self.
    std::unique_ptr<CCode> caller(
        VMTest_MakeCode("push.d 1\nconv.d.v\ncall @@This@@ 0\npush.v -13 0\ncallv 1\nret.v", 1));
    VXObjectBase* bound = VXObjectBase_Alloc(2, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    const struct {
        const char* name;
        int32_t script;
        bool bind;
        double length;
        uint32_t kind;
        double real;
    } cases[] = {
        {"bound arguments come first", 0, true, -1, VALUE_REAL, 10},
        {"the call's own arguments follow them", 1, true, -1, VALUE_REAL, 1},
        {"a native method gets them too", -1, true, -1, VALUE_REAL, 31},
        {"without a bound self there are none", 0, false, -1, VALUE_REAL, 1},
        {"a length pads the missing arguments with undefined", 1, false, 3, VALUE_UNDEFINED, 0},
    };
    for (const auto& c : cases) {
        CScriptRef* method = MethodWithBoundArguments(c.script, c.bind ? bound : nullptr, c.length);
        RValue argument;
        argument.obj = method;
        argument.flags = 0;
        argument.kind = VALUE_OBJECT;
        Val result;
        VMTest_Run(caller.get(), &result.v, 1, &argument);
        EXPECT_EQ(RValue_Kind(&result.v), c.kind) << c.name;
        if (c.kind == VALUE_REAL) {
            EXPECT_EQ(result.v.real, c.real) << c.name;
        }
        VXObjectBase_Release(method, false);
    }
    CScriptRef* method = MethodWithBoundArguments(2, bound, -1);
    RValue argument;
    argument.obj = method;
    argument.flags = 0;
    argument.kind = VALUE_OBJECT;
    Val self;
    VMTest_Run(caller.get(), &self.v, 1, &argument);
    EXPECT_EQ(self.v.obj, bound);
    VXObjectBase_Release(method, false);
    VXObjectBase_Release(bound, false);
}

// A script function called through the runtime gets its arguments padded to
// its "length". A length past the int32 range, NaN too, converts as the
// processor converts it, to a negative count, and pads nothing.
TEST_F(MachineTest, AFunctionLengthPastTheInt32RangePadsNothing)
{
    const int32_t argumentCount = Variable_BuiltIn_Find("argument_count");
    VMTest_SetScripts({VMTest_MakeCode("pushb " + std::to_string(argumentCount) + "\nret.v")});
    const struct {
        double length;
        double count;
    } cases[] = {
        {3, 3}, {3.9, 3}, {0.5, 1}, {4294967299.0, 1}, {1e300, 1}, {-1e300, 1}, {std::nan(""), 1},
    };
    for (const auto& c : cases) {
        auto* function = new CScriptRef(2, VALUE_UNSET);
        function->script = Script_Get(0);
        function->AddReal("length", c.length, 0);
        RValue argument;
        RValue_SetReal(&argument, 7);
        Val result;
        JS_CallFunction(VMTest_Self(), VMTest_Self(), &result.v, function, 1, &argument);
        EXPECT_EQ(result.v.real, c.count) << c.length;
        VXObjectBase_Release(function, false);
    }
}

TEST(MachineDeathTest, NativeStackOverflowEndsTheProcess)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            g_CommandLine.headless = true;
            ErrorCapture errors;
            CCode* code = VMTest_MakeCode("push.i 0\nconv.i.v\ncall test_reenter 1\nret.v");
            const int32_t which = VMTest_AddReentrant(code);
            code->bytecode->code[4] = uint8_t(which);
            Val result;
            VMTest_Run(code, &result.v);
        },
        testing::ExitedWithCode(1), "");
}

}  // namespace
