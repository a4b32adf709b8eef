// Collections in the middle of a run: every value the running code can still
// reach, which only the interpreter's stack may hold, stays alive. Each
// program runs in the fast loop, the debug loop and the fast loop without
// its inline forms, with the collection its builtin makes and without it,
// and must give the answer of the run without.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Files/Code/Code.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/VM/VM_Breakpoint.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/Method.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Variable/Variable_Global.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Debug/Profiler.h"
#include "Files/Function/Resource/Resource_Rows.h"
#include "Files/Script/Script.h"
#include "Lumbrix/FrameState.h"
#include "Lumbrix/RunnerState.h"
#include "Platform/ErrorPrint.h"
#include "tests/support/TestConsole.h"
#include "tests/vm/VMTestSupport.h"

namespace {

enum class RunLoop { Fast, Debug, Generic };
constexpr RunLoop kRunLoops[] = {RunLoop::Fast, RunLoop::Debug, RunLoop::Generic};

bool g_CollectionOn = false;
int32_t g_CollectionFreed = 0;

// () -> undefined, after a whole collection when the test asks for one.
void F_TestCollectIf(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    if (g_CollectionOn) {
        const int32_t before = g_GC.table.liveCount;
        GC_Collect(GC_LOAD_GENERATION);
        GC_WaitForThread();
        g_CollectionFreed += before - g_GC.table.liveCount;
    }
    RValue_SetUndefined(&result);
}

// Whether the collector's table still holds the object; a freed one is
// never read.
bool Collection_Alive(const VXObjectBase* object)
{
    for (int32_t i = 0; object && i < g_GC.table.capacity; ++i) {
        if (g_GC.table.objects[i] == object)
            return true;
    }
    return false;
}

// The member x (100012) of a live struct, or -1 for one the collection freed.
double Collection_X(VXObjectBase* object)
{
    if (!Collection_Alive(object))
        return -1.0;
    const RValue* x = object->FindMember(100012);
    return x && RValue_Kind(x) == VALUE_REAL ? x->real : -1.0;
}

// () -> self.x after the collection, -1 when it freed self.
void F_TestSelfX(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args)
{
    F_TestCollectIf(result, self, other, argc, args);
    RValue_SetReal(&result, Collection_X(self));
}

// The accessor member p (100013): its getter gives self.x after the
// collection, its setter notes self.x plus the x of the struct it is given.
double g_SetterSaw = 0.0;

RValue& Collection_Get(VXObjectBase* self, VXObjectBase* other, RValue& result, int, RValue**)
{
    F_TestCollectIf(result, self, other, 0, nullptr);
    RValue_SetReal(&result, Collection_X(self));
    return result;
}

RValue& Collection_Set(VXObjectBase* self, VXObjectBase* other, RValue& result, int, RValue** args)
{
    RValue value = *args[0];
    F_TestCollectIf(result, self, other, 0, nullptr);
    const double given = RValue_Kind(&value) == VALUE_OBJECT ? Collection_X(value.obj) : -1.0;
    const double own = Collection_X(self);
    g_SetterSaw = given < 0.0 || own < 0.0 ? -1.0 : own + given;
    return result;
}

// () -> a struct {x: 41, p: the accessor}, held by nothing else.
void F_TestAccessorStruct(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    VXObjectBase* object = VXObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    GCRootScope root(object);
    RValue x;
    RValue_SetReal(&x, 41.0);
    RValue_CopyIntoObject(object->FindOrAllocMember(100012), &x);
    RValue accessor;
    accessor.obj = Property_Create(nullptr, Collection_Get, Collection_Set);
    accessor.flags = 0;
    accessor.kind = VALUE_OBJECT;
    RValue_CopyIntoObject(object->FindOrAllocMember(100013), &accessor);
    result.obj = object;
    result.flags = 0;
    result.kind = VALUE_OBJECT;
}

// (x) -> a struct {x, valueOf: script 0}, held by nothing else.
void F_TestCollectingValued(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    JS_NewPlainObject(&result);
    GCRootScope root(result.obj);
    RValue_CopyIntoObject(result.obj->FindOrAllocMember(100012), &args[0]);
    RValue number;
    RValue_SetReal(&number, 100000.0);
    RValue method;
    RValue_SetUndefined(&method);
    Method_Create(method, &number, nullptr);
    JS_PutProperty(result.obj, &method, "valueOf", false);
}

// () -> what the accessor's setter noted last.
void F_TestSetterSaw(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    RValue_SetReal(&result, g_SetterSaw);
}

// How the next instruction waits before it runs: at a break the debugger
// asked for, or in the debugger's poll of a long run.
enum class PauseKind { Break, Poll };
PauseKind g_PauseKind = PauseKind::Break;

// () -> a struct {x: 41}, held by nothing else; the instruction after the
// call waits for the debugger before it takes the struct.
void F_TestStructThenPause(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    VXObjectBase* object = VXObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    RValue_SetReal(object->FindOrAllocMember(100012), 41.0);
    result.obj = object;
    result.flags = 0;
    result.kind = VALUE_OBJECT;
    if (g_PauseKind == PauseKind::Break) {
        g_VMBreakRequest = 1;
        return;
    }
    g_RunFlag = 1;
    g_VMDebugInstructionCount = 1 << 30;
    g_VMLastPollTime = INT64_MIN / 2;
}

// What the debugger's code may do meanwhile (a watch, a condition): a
// collection, then structs {x: 99} in what it freed.
void Collection_WhileWaiting()
{
    RValue ignored;
    F_TestCollectIf(ignored, nullptr, nullptr, 0, nullptr);
    for (int i = 0; i < 8; ++i)
        RValue_SetReal(VXObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false)->FindOrAllocMember(100012), 99.0);
}

// A debug server whose wait and poll only run that code.
void FakeServer_Poll()
{
    Collection_WhileWaiting();
}
int32_t FakeServer_Wait()
{
    Collection_WhileWaiting();
    return 0;
}
void FakeServer_Packet(vxSocket*, IBuffer*, uint8_t*, int32_t) { }
void FakeServer_Nothing() { }
bool FakeServer_Condition(const uint8_t*, int32_t)
{
    return true;
}
constexpr DebugServerEntries kFakeServer = {FakeServer_Poll,    FakeServer_Packet,   FakeServer_Nothing,
                                            FakeServer_Nothing, FakeServer_Wait,     FakeServer_Nothing,
                                            FakeServer_Nothing, FakeServer_Condition};

std::string Collection_Describe(const RValue& v)
{
    if (RValue_Kind(&v) == VALUE_STRING)
        return std::string("string ") + (RValue_Text(&v) ? RValue_Text(&v) : "");
    if (RValue_Kind(&v) != VALUE_REAL)
        return "kind " + std::to_string(RValue_Kind(&v));
    char text[64];
    snprintf(text, sizeof(text), "real %.17g", v.real);
    return text;
}

class CollectionTest : public VMTest {
protected:
    void SetUp() override
    {
        VMTest::SetUp();
        struct Row {
            const char* name;
            BuiltinFunction function;
            int32_t argc;
        };
        const Row functions[] = {
            {"test_collect_if", F_TestCollectIf, 0},
            {"test_self_x", F_TestSelfX, 0},
            {"test_accessor_struct", F_TestAccessorStruct, 0},
            {"test_setter_saw", F_TestSetterSaw, 0},
            {"test_collecting_valued", F_TestCollectingValued, 1},
            {"test_struct_then_pause", F_TestStructThenPause, 0},
        };
        int32_t id;
        for (const Row& row : functions) {
            if (!Function_Find(row.name, &id))
                Function_Add(row.name, row.function, row.argc, false);
        }
        if (!Function_Find("script_execute_ext", &id))
            Function_AddRows(g_ResourceScriptRows);
        g_SetterSaw = 0.0;
        m_enabled = g_GCSettings.enabled;
        GC_Enable(true);
        GC_SetThreadedFreeing(false);
        // What the tests keep stays: the global object and the roots' container.
        GC_SetEngineRoot(GC_ROOT_LAYER_SCRIPT_SELF, g_pGlobalObject);
        GC_SetEngineRoot(GC_ROOT_CAMERA_SELF, g_pGlobalContainer);
    }

    void TearDown() override
    {
        g_CollectionOn = false;
        g_VMDebugLoop = false;
        g_VMFastPaths = true;
        GC_SetEngineRoot(GC_ROOT_LAYER_SCRIPT_SELF, nullptr);
        GC_SetEngineRoot(GC_ROOT_CAMERA_SELF, nullptr);
        GC_SetThreadedFreeing(true);
        GC_Enable(m_enabled);
        VMTest::TearDown();
    }

    std::string Outcome(const std::string& program, RunLoop loop, bool collecting)
    {
        g_VMDebugLoop = loop == RunLoop::Debug;
        g_VMFastPaths = loop != RunLoop::Generic;
        g_CollectionOn = collecting;
        g_CollectionFreed = 0;
        Val result;
        const std::string thrown = VMTest_Thrown([&] { Run(program, &result.v); });
        g_CollectionOn = false;
        g_VMDebugLoop = false;
        g_VMFastPaths = true;
        return thrown.empty() ? Collection_Describe(result.v) : "error " + thrown;
    }

    // The program's answer without the collection, which must be the
    // expected one, and with it in every loop; the collection must free
    // something, so that it could have freed what the program still reaches.
    void ExpectSameAnswer(const char* name, const std::string& program, const std::string& expected)
    {
        for (const RunLoop loop : kRunLoops) {
            EXPECT_EQ(Outcome(program, loop, false), expected) << name << " without a collection, loop " << int(loop);
            EXPECT_EQ(Outcome(program, loop, true), expected) << name << " with a collection, loop " << int(loop);
            EXPECT_GT(g_CollectionFreed, 0) << name << ", loop " << int(loop);
        }
    }

private:
    bool m_enabled = true;
};

// The members of self the programs use: m 100040, n 100041, count 100042,
// k 100043.

// s0(): self.m = 0, a collection, self.n = [7, 7] in blocks the collection
// may have freed; returns 1.
const char* kDropAndCollect = R"(
    push.d 0
    conv.d.v
    pop.v.v -1 100040
    call test_collect_if 0
    popz.v
    push.d 7
    conv.d.v
    push.i 0
    pop.v.v -1 100041 idx
    push.d 7
    conv.d.v
    push.i 1
    pop.v.v -1 100041 idx
    push.d 1
    conv.d.v
    ret.v
)";

// s1(): [[0, 0]], made in locals that go with the frame.
const char* kMakeRows = R"(
    push.d 0
    conv.d.v
    push.i 0
    pop.v.v -7 1 idx
    push.d 0
    conv.d.v
    push.i 1
    pop.v.v -7 1 idx
    pushl 1
    push.i 0
    pop.v.v -7 2 idx
    pushl 2
    ret.v
)";

// Empties m and n of self.
const char* kClearMembers = R"(
    push.d 0
    conv.d.v
    pop.v.v -1 100040
    push.d 0
    conv.d.v
    pop.v.v -1 100041
)";

// A 2-D write keeps the array its element reference names while the index
// is computed by code that drops the array's last other holder and collects:
// through a read for writing of self.m, through pushac one level deeper, and
// over a call's result that nothing else holds. The store lands in the kept
// array, and self.n, made after the collection, keeps its values.
TEST_F(CollectionTest, AnElementReferenceKeepsItsArrayWhileTheIndexIsComputed)
{
    VMTest_SetScripts({VMTest_MakeCode(kDropAndCollect), VMTest_MakeCode(kMakeRows)});
    const std::string tail = R"(
        call 100000 0
        conv.v.i
        popaf
        push.i 1
        push.v -1 100041 idx
        ret.v
    )";
    // self.m = [[0, 0]]; self.m[0][f()] = 5
    const std::string twoLevels = std::string(kClearMembers) + R"(
        call 100001 0
        pop.v.v -1 100040
        push.d 5
        conv.d.v
        push.i 0
        push.v -1 100040 write
    )" + tail;
    // self.m = [[[0, 0]]]; self.m[0][0][f()] = 5
    const std::string threeLevels = std::string(kClearMembers) + R"(
        call 100001 0
        push.i 0
        pop.v.v -7 1 idx
        pushl 1
        pop.v.v -1 100040
        push.d 0
        conv.d.v
        pop.v.v -7 1
        push.d 5
        conv.d.v
        push.i 0
        push.v -1 100040 write
        push.i 0
        pushac
    )" + tail;
    // mk()[0][f()] = 5
    const std::string overACall = std::string(kClearMembers) + R"(
        push.d 5
        conv.d.v
        call 100001 0
        push.i 0
        pushac
    )" + tail;
    ExpectSameAnswer("two levels", twoLevels, "real 7");
    ExpectSameAnswer("through pushac", threeLevels, "real 7");
    ExpectSameAnswer("over a call's result", overACall, "real 7");
}

// s1(): self.count + 1, a collection; returns 1.
const char* kCountedRow = R"(
    push.v -1 100042
    push.d 1
    add.d.v
    pop.v.v -1 100042
    call test_collect_if 0
    popz.v
    push.d 1
    conv.d.v
    ret.v
)";

// A program's text with $A replaced by the reference of the array it works
// on (self.m or local 1).
std::string WithArray(std::string text, const char* array)
{
    for (size_t at = text.find("$A"); at != std::string::npos; at = text.find("$A", at))
        text.replace(at, 2, array);
    return text;
}

// $A = [[1, 2], [3, 4]], written element by element.
std::string FillRows()
{
    std::string text;
    for (int32_t i = 0; i < 4; ++i)
        text += "push.d " + std::to_string(i + 1) + "\nconv.d.v\npush.i " + std::to_string(i / 2) +
            "\npush.v $A write\npush.i " + std::to_string(i % 2) + "\npopaf\n";
    return text;
}

// $A = [[[7]]].
const char* kFillCube = "push.d 7\nconv.d.v\npush.i 0\npush.v $A write\npush.i 0\npushac\npush.i 0\npopaf\n";
// $A = [0, [[7]]].
const char* kFillCubeAtOne = "push.d 7\nconv.d.v\npush.i 1\npush.v $A write\npush.i 0\npushac\npush.i 0\npopaf\n";
const char* kRowElement = "push.i 1\npush.v $A idx\npush.i 0\npushaf\n";
const char* kCubeElement = "push.i 0\npush.v $A idx\npush.i 0\npushaf\npush.i 0\npushaf\n";

// a[i][j] += x, a[i][j]++ and their kin, laid out so that the row is
// evaluated once: its reference (with the index below it) is copied by dup,
// as integers or as a variable, the copy is read, and the result goes below
// the reference by dupswap for popaf. Each runs on self.m and on a local,
// with a collection while the reference and its copy are on the stack, and
// in rows marked so with the array's last other holder dropped: the store
// lands in the array the reference keeps, and self.n, made after the
// collection, keeps its values.
TEST_F(CollectionTest, AnElementIsReadAndWrittenThroughOneEvaluationOfItsRow)
{
    VMTest_SetScripts({VMTest_MakeCode(kDropAndCollect), VMTest_MakeCode(kCountedRow)});
    const std::string collect = "call test_collect_if 0\npopz.v\n";
    const std::string rows = FillRows();
    const struct {
        const char* name;
        std::string program;
        const char* expected;
        bool selfOnly;
    } cases[] = {
        {"a[1][0] += 5, the reference and index copied as integers",
         rows + "push.i 1\npush.v $A write\npush.i 0\ndup.i 4\nsavearef\npushaf\n" + collect +
             "push.d 5\nadd.d.v\nrestorearef\ndupswap.i 4 5\npopaf\n" + kRowElement + "ret.v",
         "real 8", false},
        {"a[1][0] += 5, the reference copied as a variable",
         rows + "push.i 1\npush.v $A write\ndup.v 0\n" + collect +
             "push.i 0\nsavearef\npushaf\npush.d 5\nadd.d.v\nrestorearef\ndupswap.v 1 1\npush.i 0\npopaf\n" +
             kRowElement + "ret.v",
         "real 8", false},
        {"a[1][0]++ as a statement",
         rows + "push.i 1\npush.v $A write\npush.i 0\ndup.i 4\npushaf\n" + collect +
             "pushi 1\nadd.i.v\ndupswap.i 4 5\npopaf\n" + kRowElement + "ret.v",
         "real 4", false},
        {"a[1][0]++ as a value: the old value, then the element",
         rows + "push.i 1\npush.v $A write\npush.i 0\ndup.i 4\npushaf\ndup.v 0\n" + collect +
             "pushi 1\nadd.i.v\ndupswap.v 1 1\ndupswap.i 4 9\ndupswap.i 4 5\npopaf\npush.d 100\nmul.d.v\n" +
             kRowElement + "add.v.v\nret.v",
         "real 304", false},
        {"--a[1][0] as a value: the new value, then the element",
         rows + "push.i 1\npush.v $A write\npush.i 0\ndup.i 4\npushaf\npushi 1\nsub.i.v\ndup.v 0\n" + collect +
             "dupswap.i 4 9\ndupswap.i 4 5\npopaf\npush.d 100\nmul.d.v\n" + kRowElement + "add.v.v\nret.v",
         "real 202", false},
        {"a[f()][0] += 5 calls f once",
         rows +
             "call 100001 0\nconv.v.i\npush.v $A write\npush.i 0\ndup.i 4\npushaf\npush.d 5\nadd.d.v\n"
             "dupswap.i 4 5\npopaf\n" +
             kRowElement + "push.d 100\nmul.d.v\npush.v -1 100042\nadd.v.v\nret.v",
         "real 801", false},
        {"a[0][0][0] += 1 through pushac",
         std::string(kFillCube) + "push.i 0\npush.v $A write\npush.i 0\npushac\npush.i 0\ndup.i 4\nsavearef\npushaf\n" +
             collect + "pushi 1\nadd.i.v\nrestorearef\ndupswap.i 4 5\npopaf\n" + kCubeElement + "ret.v",
         "real 8", false},
        {"a[f()][0][0]++ through pushac calls f once",
         std::string(kFillCubeAtOne) +
             "call 100001 0\nconv.v.i\npush.v $A write\npush.i 0\npushac\npush.i 0\ndup.i 4\npushaf\npushi 1\n"
             "add.i.v\ndupswap.i 4 5\npopaf\npush.i 1\npush.v $A idx\npush.i 0\npushaf\npush.i 0\npushaf\n"
             "push.d 100\nmul.d.v\npush.v -1 100042\nadd.v.v\nret.v",
         "real 801", false},
        {"a[0][0][0] += 1 through pushac, the reference copied as a variable",
         std::string(kFillCube) + "push.i 0\npush.v $A write\npush.i 0\npushac\ndup.v 0\n" + collect +
             "push.i 0\npushaf\npushi 1\nadd.i.v\ndupswap.v 1 1\npush.i 0\npopaf\n" + kCubeElement + "ret.v",
         "real 8", false},
        {"a[1][0] += f(), f dropping a",
         rows +
             "push.i 1\npush.v $A write\npush.i 0\ndup.i 4\npushaf\ncall 100000 0\nadd.v.v\ndupswap.i 4 5\n"
             "popaf\npush.i 1\npush.v -1 100041 idx\nret.v",
         "real 7", true},
        {"a[1][f()] += 1 with the reference copied as a variable, f dropping a",
         rows +
             "push.i 1\npush.v $A write\ndup.v 0\ncall 100000 0\nconv.v.i\npushaf\npushi 1\nadd.i.v\n"
             "dupswap.v 1 1\npush.i 1\npopaf\npush.i 1\npush.v -1 100041 idx\nret.v",
         "real 7", true},
        {"a[0][0][0] += f() through pushac, f dropping a",
         std::string(kFillCube) +
             "push.i 0\npush.v $A write\npush.i 0\npushac\npush.i 0\ndup.i 4\npushaf\n"
             "call 100000 0\nadd.v.v\ndupswap.i 4 5\npopaf\npush.i 1\npush.v -1 100041 idx\nret.v",
         "real 7", true},
        {"a[1][0] += f(), f throwing: the error takes the reference and its copy, and nothing is stored",
         "push.i -1\nconv.i.v\npush.i @catch\nconv.i.v\ncall @@try_hook@@ 2\npopz.v\n" + rows +
             "push.i 1\npush.v $A write\ndup.v 0\n" + collect +
             "push.d 5\nconv.d.v\ncall @@throw@@ 1\npopz.v\npush.i 0\npushaf\ndupswap.v 1 1\npush.i 0\npopaf\n"
             "b done\ncatch:\ncall @@finish_catch@@ 0\npopz.v\npopz.v\ndone:\ncall @@try_unhook@@ 0\npopz.v\n" +
             kRowElement + "ret.v",
         "real 3", false},
    };
    const std::string prologue = "call @@NewObject@@ 0\npopz.v\n" + std::string(kClearMembers) +
        "push.d 0\nconv.d.v\npop.v.v -1 100042\n";
    for (const auto& c : cases) {
        for (const char* array : {"-1 100040", "-7 1"}) {
            if (c.selfOnly && array[1] == '7')
                continue;
            const std::string name = std::string(c.name) + " on " + array;
            ExpectSameAnswer(name.c_str(), WithArray(prologue + c.program, array), c.expected);
        }
    }
}

// A read for writing that finds no cell (an argument scope's copy, a whole
// value read with no index) leaves the value it found, held so that the
// reference owns nothing: a compound assignment's copy of it, made as
// integers, is not released once more, a store through it is refused, and
// the collection frees what held it.
TEST_F(CollectionTest, AReadForWritingThatFindsNoCellLeavesAReferenceThatOwnsNothing)
{
    const std::string read = "push.i 0\npush.v -13 0 write\npush.i -2147483648\n";
    std::unique_ptr<CCode> twice(VMTest_MakeCode(read + "dup.i 4\npushaf\ndupswap.i 4 5\npushaf\nadd.v.v\nret.v", 1));
    std::unique_ptr<CCode> stored(VMTest_MakeCode("push.d 1\nconv.d.v\n" + read + "popaf\nexit", 1));
    Val argument;
    RValue_SetString(&argument.v, "abc");
    for (const RunLoop loop : kRunLoops) {
        g_VMDebugLoop = loop == RunLoop::Debug;
        g_VMFastPaths = loop != RunLoop::Generic;
        Val result;
        VMTest_Run(twice.get(), &result.v, 1, &argument.v);
        EXPECT_EQ(Collection_Describe(result.v), "string abcabc") << int(loop);
        EXPECT_EQ(VMTest_Thrown([&] { VMTest_Run(stored.get(), &result.v, 1, &argument.v); }), "Array setup incorrect")
            << int(loop);
        g_CollectionOn = true;
        Val ignored;
        F_TestCollectIf(ignored.v, nullptr, nullptr, 0, nullptr);
        g_CollectionOn = false;
        EXPECT_EQ(argument.v.str->refCount, 1) << int(loop);
        EXPECT_STREQ(RValue_Text(&argument.v), "abc") << int(loop);
    }
}

// use(mk()): a script's argument, held by nothing but the argument area
// above its frame, outlives a collection in the script; a struct made after
// it does not take its place.
TEST_F(CollectionTest, AScriptsArgumentOutlivesACollectionInTheScript)
{
    // s0(): {x: 41}.  s1(a): a collection, n = {x: 99}, then a.x.
    VMTest_SetScripts({VMTest_MakeCode(R"(
        call @@NewObject@@ 0
        pop.v.v -7 1
        push.d 41
        conv.d.v
        pushl 1
        pop.v.v -9 100012
        pushl 1
        ret.v
    )"),
                       VMTest_MakeCode(R"(
        call test_collect_if 0
        popz.v
        call @@NewObject@@ 0
        pop.v.v -7 1
        push.d 99
        conv.d.v
        pushl 1
        pop.v.v -9 100012
        push.v -13 0
        push.v -9 100012
        ret.v
    )",
                                       1)});
    ExpectSameAnswer("use(mk())", "call 100000 0\ncall 100001 1\nret.v", "real 41");
}

// with (A) { with (B) { with (C) { collect } } }: the outer structs, fresh and
// held only by the with records on the stack, survive a collection at any
// depth; each level adds its self's x after the inner block, 1 + 10 + 300.
TEST_F(CollectionTest, TheStructsOfNestedWithBlocksSurviveACollection)
{
    const char* program = R"(
        push.d 0
        conv.d.v
        pop.v.v -7 0
        call @@NewObject@@ 0
        pushenv.struct endA
    bodyA:
        push.d 3
        conv.d.v
        pop.v.v -1 100012
        call @@NewObject@@ 0
        pushenv.struct endB
    bodyB:
        push.d 1
        conv.d.v
        pop.v.v -1 100012
        call @@NewObject@@ 0
        pushenv.struct endC
    bodyC:
        push.d 1
        conv.d.v
        pop.v.v -1 100012
        call test_collect_if 0
        popz.v
        call @@NewObject@@ 0
        pop.v.v -7 1
        call @@NewObject@@ 0
        pop.v.v -7 2
        pushl 0
        push.v -1 100012
        add.v.v
        pop.v.v -7 0
    endC:
        popenv bodyC
        push.v -1 100012
        push.d 10
        mul.d.v
        pushl 0
        add.v.v
        pop.v.v -7 0
    endB:
        popenv bodyB
        push.v -1 100012
        push.d 100
        mul.d.v
        pushl 0
        add.v.v
        pop.v.v -7 0
    endA:
        popenv bodyA
        pushl 0
        ret.v
    )";
    ExpectSameAnswer("three with blocks", program, "real 311");
}

// array_sort(mk(), method(self, cmp)): the array and the method, held only
// as the arguments of the builtin still running, outlive collections in
// the comparator, which counts its calls in self.count.
TEST_F(CollectionTest, ABuiltinsArgumentsOutliveACollectionInScriptItCalls)
{
    // s0(): [3, 1, 2].  s1(a, b): a collection, then a - b.
    VMTest_SetScripts({VMTest_MakeCode(R"(
        push.d 3
        conv.d.v
        push.i 0
        pop.v.v -7 1 idx
        push.d 1
        conv.d.v
        push.i 1
        pop.v.v -7 1 idx
        push.d 2
        conv.d.v
        push.i 2
        pop.v.v -7 1 idx
        pushl 1
        ret.v
    )"),
                       VMTest_MakeCode(R"(
        call test_collect_if 0
        popz.v
        call @@NewObject@@ 0
        popz.v
        push.d 3
        conv.d.v
        call array_create 1
        popz.v
        push.v -1 100042
        push.d 1
        add.d.v
        pop.v.v -1 100042
        push.v -13 0
        push.v -13 1
        sub.v.v
        ret.v
    )",
                                       2)});
    const char* program = R"(
        push.d 0
        conv.d.v
        pop.v.v -1 100042
        push.i 100001
        conv.i.v
        call @@This@@ 0
        call method 2
        call 100000 0
        call array_sort 2
        popz.v
        push.v -1 100042
        ret.v
    )";
    ExpectSameAnswer("array_sort(mk(), method(self, cmp))", program, "real 3");
}

// try { try { throw {x: 41} } finally { collect; n = {x: 99} } } catch (e)
// { return e.x }: the value a throw left pending, held by nothing else while
// the finally code runs, is the one the catch code gets.
TEST_F(CollectionTest, ThePendingExceptionsValueOutlivesACollectionInFinallyCode)
{
    const char* program = R"(
        push.i -1
        conv.i.v
        push.i @caught
        conv.i.v
        call @@try_hook@@ 2
        popz.v
        push.i @finally
        conv.i.v
        push.i -1
        conv.i.v
        call @@try_hook@@ 2
        popz.v
        call @@NewObject@@ 0
        pop.v.v -7 1
        push.d 41
        conv.d.v
        pushl 1
        pop.v.v -9 100012
        pushl 1
        push.d 0
        conv.d.v
        pop.v.v -7 1
        call @@throw@@ 1
        popz.v
        push.d 0
        conv.d.v
    finally:
        popz.v
        call @@try_unhook@@ 0
        popz.v
        call test_collect_if 0
        popz.v
        call @@NewObject@@ 0
        pop.v.v -7 2
        push.d 99
        conv.d.v
        pushl 2
        pop.v.v -9 100012
        call @@finish_finally@@ 0
        popz.v
        call @@try_unhook@@ 0
        popz.v
        push.d 0
        conv.d.v
        ret.v
    caught:
        push.v -9 100012
        pop.v.v -7 3
        call @@finish_catch@@ 0
        popz.v
        call @@try_unhook@@ 0
        popz.v
        pushl 3
        ret.v
    )";
    ExpectSameAnswer("a throw through finally code", program, "real 41");
}

// try { fail("boom") } catch (e) { C() on e; return is_method(e.toString) }:
// while a constructor runs on the exception, the prototype that gives its
// toString is held by the constructor's frame alone, and it outlives a collection in the
// constructor, which fills what the collection freed with new structs. The
// constructor runs by callv with e as self and from inside with (e).
TEST_F(CollectionTest, ThePrototypeAConstructorsSelfGetsBackOutlivesACollectionInIt)
{
    CCode* constructor = VMTest_MakeCode(R"(
        call test_collect_if 0
        popz.v
        call @@NewObject@@ 0
        popz.v
        call @@NewObject@@ 0
        popz.v
        push.d 1
        conv.d.v
        ret.v
    )");
    constructor->codeFlags |= CODE_INDEX_CONSTRUCTOR;
    VMTest_SetScripts({constructor});
    const std::string caught = R"(
        push.i -1
        conv.i.v
        push.i @caught
        conv.i.v
        call @@try_hook@@ 2
        popz.v
        push.s "boom"
        conv.s.v
        call test_fail 1
        popz.v
        push.d 0
        conv.d.v
        ret.v
    caught:
        pop.v.v -7 1
        call @@finish_catch@@ 0
        popz.v
        call @@try_unhook@@ 0
        popz.v
    )";
    // is_method(e.toString), from its prototype.
    const std::string result = "pushl 1\npush.v -9 " + std::to_string(Variable_FindOrAllocSlot(nullptr, "toString")) +
        "\ncall is_method 1\nret.v\n";
    ExpectSameAnswer("by callv", caught + "pushl 1\npush.d 100000\nconv.d.v\ncallv 0\npopz.v\n" + result, "real 1");
    ExpectSameAnswer("inside with",
                     caught + "pushl 1\npushi -9\npushenv end\nbody:\ncall 100000 0\npopz.v\nend:\npopenv body\n" +
                         result,
                     "real 1");
}

}  // namespace

namespace {

// callv of a native function on a fresh struct as self: the struct, and the
// function value made of a function number or by method(), are held by
// nothing but the call while the function collects.
TEST_F(CollectionTest, ACallvsFunctionAndSelfOutliveACollectionInTheNativeFunction)
{
    int32_t function = -1;
    ASSERT_TRUE(Function_Find("test_self_x", &function));
    // s = {x: 41}, left on the stack as the self value, the local cleared.
    const std::string self = R"(
        call @@NewObject@@ 0
        pop.v.v -7 1
        push.d 41
        conv.d.v
        pushl 1
        pop.v.v -9 100012
        pushl 1
        push.d 0
        conv.d.v
        pop.v.v -7 1
    )";
    const std::string number = "push.i " + std::to_string(function) + "\nconv.i.v\n";
    ExpectSameAnswer("a function number", self + number + "callv 0\nret.v", "real 41");
    ExpectSameAnswer("a method value", self + number + "call @@This@@ 0\ncall method 2\ncallv 0\nret.v", "real 41");
}

// A read and a store of a member whose accessor is native, on a struct held
// by nothing but the instruction (a call's result): the struct, and the
// value stored, outlive a collection in the accessor.
TEST_F(CollectionTest, AStructAndTheValueStoredOutliveACollectionInItsMembersAccessor)
{
    ExpectSameAnswer("a read", "call test_accessor_struct 0\npush.v -9 100013\nret.v", "real 41");
    const char* store = R"(
        call @@NewObject@@ 0
        pop.v.v -7 1
        push.d 1
        conv.d.v
        pushl 1
        pop.v.v -9 100012
        pushl 1
        push.d 0
        conv.d.v
        pop.v.v -7 1
        call test_accessor_struct 0
        pop.v.v -9 100013
        call test_setter_saw 0
        ret.v
    )";
    ExpectSameAnswer("a store", store, "real 42");
}

}  // namespace

namespace {

// a + b and a < b in their JS forms over fresh structs {x: 1} and {x: 40}
// whose valueOf collects and gives x: the right operand, off the stack, is
// held by nothing else while the left one's valueOf runs.
TEST_F(CollectionTest, TheOtherOperandOutlivesACollectionInAnOperandsValueOf)
{
    // s0, valueOf: a collection, then self.x.
    VMTest_SetScripts({VMTest_MakeCode("call test_collect_if 0\npopz.v\npush.v -1 100012\nret.v")});
    const std::string operands = R"(
        push.d 1
        conv.d.v
        call test_collecting_valued 1
        push.d 40
        conv.d.v
        call test_collecting_valued 1
    )";
    ExpectSameAnswer("a + b", operands + "add.v.v mode=1\nret.v", "real 41");
    ExpectSameAnswer("a < b", operands + R"(
        set.v.v 7
        bf no
        push.d 41
        conv.d.v
        ret.v
    no:
        push.d 0
        conv.d.v
        ret.v
    )",
                     "real 41");
}

// x = mk(), paused before the store: the struct, held only as the operand of
// the instruction that waits for the debugger, outlives a collection in the
// debugger's code, at a break and in the poll of a long run alike.
TEST_F(CollectionTest, TheOperandsOfTheInstructionWaitingForTheDebuggerOutliveACollection)
{
    const FrameState frame = g_Frame;
    TestConsole quiet(g_pDebugConsole);
    Debug_SetServerEntries(&kFakeServer);
    Debug_SetConnected(true);
    const char* program = R"(
        call test_struct_then_pause 0
        pop.v.v -7 1
        pushl 1
        push.v -9 100012
        ret.v
    )";
    for (const PauseKind kind : {PauseKind::Break, PauseKind::Poll}) {
        SCOPED_TRACE(int(kind));
        g_PauseKind = kind;
        for (const bool collecting : {false, true}) {
            EXPECT_EQ(Outcome(program, RunLoop::Debug, collecting), "real 41") << collecting;
            EXPECT_EQ(g_VMBreakRequest, 0);
        }
        EXPECT_GT(g_CollectionFreed, 0);
    }
    Debug_SetConnected(false);
    Debug_SetServerEntries(nullptr);
    g_Profiler.SetPaused(false);
    g_Frame = frame;
    g_RunFlag = 0;
    g_VMDebugInstructionCount = 0;
    g_VMLastPollTime = 0;
}

}  // namespace

namespace {

// s0(): [{x: 3}, {x: 1}, {x: 2}], made in locals that go with the frame.
const char* kMakeStructRow = R"(
    call @@NewObject@@ 0
    pop.v.v -7 1
    push.d 3
    conv.d.v
    pushl 1
    pop.v.v -9 100012
    pushl 1
    push.i 0
    pop.v.v -7 2 idx
    call @@NewObject@@ 0
    pop.v.v -7 1
    push.d 1
    conv.d.v
    pushl 1
    pop.v.v -9 100012
    pushl 1
    push.i 1
    pop.v.v -7 2 idx
    call @@NewObject@@ 0
    pop.v.v -7 1
    push.d 2
    conv.d.v
    pushl 1
    pop.v.v -9 100012
    pushl 1
    push.i 2
    pop.v.v -7 2 idx
    pushl 2
    ret.v
)";

// s1(a, b): empties the array self.m, collects, makes structs {x: 99} in
// what the collection freed, then a.x - b.x.
const char* kEmptyingComparator = R"(
    push.d 0
    conv.d.v
    push.v -1 100040
    call array_resize 2
    popz.v
    call test_collect_if 0
    popz.v
    call @@NewObject@@ 0
    pop.v.v -7 1
    push.d 99
    conv.d.v
    pushl 1
    pop.v.v -9 100012
    call @@NewObject@@ 0
    pop.v.v -7 1
    push.d 99
    conv.d.v
    pushl 1
    pop.v.v -9 100012
    push.v -13 0
    push.v -9 100012
    push.v -13 1
    push.v -9 100012
    sub.v.v
    ret.v
)";

// self.m[0].x * 100 + self.m[1].x * 10 + self.m[2].x
const char* kSortedDigits = R"(
    push.i 0
    push.v -1 100040 idx
    push.v -9 100012
    push.d 100
    mul.d.v
    push.i 1
    push.v -1 100040 idx
    push.v -9 100012
    push.d 10
    mul.d.v
    add.v.v
    push.i 2
    push.v -1 100040 idx
    push.v -9 100012
    add.v.v
    ret.v
)";

// array_sort(self.m, method(self, cmp)) whose comparator empties self.m and
// collects: the elements being sorted, held by the sort alone meanwhile,
// outlive it and are put back in order.
TEST_F(CollectionTest, TheElementsBeingSortedOutliveACollectionInTheComparator)
{
    VMTest_SetScripts({VMTest_MakeCode(kMakeStructRow), VMTest_MakeCode(kEmptyingComparator, 2)});
    const std::string program = std::string(R"(
        call 100000 0
        pop.v.v -1 100040
        push.i 100001
        conv.i.v
        call @@This@@ 0
        call method 2
        push.v -1 100040
        call array_sort 2
        popz.v
    )") +
        kSortedDigits;
    ExpectSameAnswer("array_sort(self.m, cmp)", program, "real 123");
}

// script_execute_ext(array_sort, self.n) with self.n = [self.m, cmp], whose
// comparator drops both holders of the array and collects, then makes
// self.k = [7, 7]: the array, held only by the arguments the builtin was
// handed, outlives it, and the sort writes into nothing else.
TEST_F(CollectionTest, TheArgumentsHandedToABuiltinByNumberOutliveACollection)
{
    // s2(a, b): self.n[0] = 0, self.m = 0, a collection, self.k = [7, 7], a.x - b.x.
    VMTest_SetScripts({VMTest_MakeCode(kMakeStructRow), VMTest_MakeCode(kEmptyingComparator, 2),
                       VMTest_MakeCode(R"(
        push.d 0
        conv.d.v
        push.i 0
        pop.v.v -1 100041 idx
        push.d 0
        conv.d.v
        pop.v.v -1 100040
        call test_collect_if 0
        popz.v
        push.d 7
        conv.d.v
        push.d 2
        conv.d.v
        call array_create 2
        pop.v.v -1 100043
        push.v -13 0
        push.v -9 100012
        push.v -13 1
        push.v -9 100012
        sub.v.v
        ret.v
    )",
                                       2)});
    const std::string program = std::string(kClearMembers) + R"(
        call 100000 0
        pop.v.v -1 100040
        push.v -1 100040
        push.i 0
        pop.v.v -1 100041 idx
        push.i 100002
        conv.i.v
        call @@This@@ 0
        call method 2
        push.i 1
        pop.v.v -1 100041 idx
        push.v -1 100041
        push.i )" +
        std::to_string(VMTest_Builtin("array_sort")) + R"(
        conv.i.v
        call script_execute_ext 2
        popz.v
        push.i 0
        push.v -1 100043 idx
        push.i 1
        push.v -1 100043 idx
        add.v.v
        ret.v
    )";
    ExpectSameAnswer("script_execute_ext(array_sort, [a, cmp])", program, "real 14");
}

}  // namespace

namespace {

// string(self.m) with self.m = [[S, 5]], whose S's toString drops the inner
// array (self.m[0] = 0), collects and makes arrays [7, 7] in what it freed:
// the inner array, held by the text walk alone meanwhile, is printed whole.
TEST_F(CollectionTest, AnArrayBeingPrintedOutlivesACollectionInItsElementsToString)
{
    // s0, S's toString bound to self: self.m[0] = 0, a collection, self.k
    // and self.n made anew, then "S".
    VMTest_SetScripts({VMTest_MakeCode(R"(
        push.d 0
        conv.d.v
        push.i 0
        pop.v.v -1 100040 idx
        call test_collect_if 0
        popz.v
        push.d 7
        conv.d.v
        push.d 2
        conv.d.v
        call array_create 2
        pop.v.v -1 100043
        push.d 7
        conv.d.v
        push.d 2
        conv.d.v
        call array_create 2
        pop.v.v -1 100041
        push.s "S"
        conv.s.v
        ret.v
    )")});
    const std::string program = std::string(kClearMembers) + R"(
        call @@NewObject@@ 0
        pop.v.v -7 1
        push.i 100000
        conv.i.v
        call @@This@@ 0
        call method 2
        pushl 1
        pop.v.v -9 )" +
        std::to_string(Variable_FindOrAllocSlot(nullptr, "toString")) +
        R"(
        pushl 1
        push.i 0
        pop.v.v -7 2 idx
        push.d 5
        conv.d.v
        push.i 1
        pop.v.v -7 2 idx
        pushl 2
        push.i 0
        pop.v.v -7 3 idx
        pushl 3
        pop.v.v -1 100040
        push.d 0
        conv.d.v
        pop.v.v -7 1
        push.d 0
        conv.d.v
        pop.v.v -7 2
        push.d 0
        conv.d.v
        pop.v.v -7 3
        push.v -1 100040
        call string 1
        ret.v
    )";
    ExpectSameAnswer("string([[S, 5]])", program, "string [ [ S,5 ] ]");
}

}  // namespace
