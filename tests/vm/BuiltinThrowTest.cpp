// Game code that a builtin runs and that throws to a try block of the code
// that called the builtin: the toString that an array's text runs for each
// struct, the comparator of array_sort, the constructor that new runs and
// the getter and setter a member access by key runs.
// The builtin runs no more game code once the throw is made, the catch gets
// the thrown value, and the fast loop, the debug loop and the fast loop
// without its inline forms agree; a hundred such throws leave the heap and
// the counts of the values passed where they were.
#include <memory>
#include <string>

#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Value/Method.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Object.h"
#include "Platform/MemoryManager.h"
#include "tests/vm/VMTestSupport.h"

namespace builtin_throw_test {

enum class Loop { Fast, Debug, Generic };
constexpr Loop kLoops[] = {Loop::Fast, Loop::Debug, Loop::Generic};

// The members the thrower uses, by id: n and the count it throws.
constexpr int32_t kN = 100060;

int32_t g_Counted = 0;

// () -> the number of counted calls so far, this one's included.
void F_TestCount(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    RValue_SetReal(&result, double(++g_Counted));
}

CCode* g_EventCode = nullptr;
CCode* g_LaterCode = nullptr;
bool g_WentOn = false;

// () -> undefined: runs g_EventCode as an event, then g_LaterCode as engine
// work after an event may (a collection's dispose), and notes that it went on.
void F_TestEventThenCode(RValue&, VXObjectBase* self, VXObjectBase* other, int, RValue*)
{
    const CEvent event{g_EventCode, 0};
    Event_ExecuteCode(&event, self, other);
    RValue dropped;
    RValue_SetUndefined(&dropped);
    VM_Exec(g_LaterCode, self, other, &dropped, nullptr, 0, nullptr);
    RValue_Free(&dropped);
    g_WentOn = true;
}

// s0: lead counted calls; self.n += 1 twice; self.c = a counted call; then
// throw self.c from inside with (self).
std::string Thrower(int lead)
{
    std::string text;
    for (int i = 0; i < lead; ++i)
        text += "call test_count 0\npopz.v\n";
    return text + R"(
    push.v -1 100060
    push.d 1
    add.d.v
    pop.v.v -1 100060
    push.v -1 100060
    push.d 1
    add.d.v
    pop.v.v -1 100060
    call test_count 0
    pop.v.v -1 100061
    pushi -1
    pushenv end
body:
    push.v -1 100061
    call @@throw@@ 1
    popz.v
end:
    popenv body
    push.s "not thrown"
    conv.s.v
    ret.v
)";
}

class BuiltinThrowTest : public VMTest {
protected:
    void SetUp() override
    {
        VMTest::SetUp();
        int32_t id;
        if (!Function_Find("test_count", &id))
            Function_Add("test_count", F_TestCount, 0, false);
        if (!Function_Find("test_event_then_code", &id))
            Function_Add("test_event_then_code", F_TestEventThenCode, 0, false);
    }

    void TearDown() override
    {
        g_VMDebugLoop = false;
        g_VMFastPaths = true;
        VMTest::TearDown();
    }

    // The caller: body in a try block whose catch returns the thrown value.
    static CCode* Catching(const char* body) { return VMTest_MakeCode(VMTest_InTry(body), 2); }

    // What the caller's catch got in a loop; the two arguments are the body's.
    static Val Caught(CCode* caller, Loop loop, Val* arguments)
    {
        g_VMDebugLoop = loop == Loop::Debug;
        g_VMFastPaths = loop != Loop::Generic;
        g_Counted = 0;
        Val result;
        VMTest_Run(caller, &result.v, 2, &arguments->v);
        g_VMDebugLoop = false;
        g_VMFastPaths = true;
        return result;
    }

    // A struct with n = 0 whose toString is the thrower.
    static Val ThrowingStruct()
    {
        Val made;
        JS_NewPlainObject(&made.v);
        SetN(made.v.obj, 0);
        const Val number = Real(100000);
        Val method;
        Method_Create(method.v, &number.v, nullptr);
        JS_PutProperty(made.v.obj, &method.v, "toString", false);
        return made;
    }

    static void SetN(VXObjectBase* object, double n)
    {
        const Val value = Real(n);
        RValue_Copy(object->FindOrAllocMember(kN), &value.v);
    }

    static double N(VXObjectBase* object)
    {
        const RValue* n = object->FindMember(kN);
        return n && RValue_Kind(n) == VALUE_REAL ? n->real : -1;
    }
};

TEST_F(BuiltinThrowTest, TheTextOfAnArrayRunsNoToStringAfterOneThrows)
{
    const std::unique_ptr<CCode> caller(Catching("push.v -13 0\ncall string 1\npopz.v"));
    for (const int lead : {0, 3}) {
        VMTest_SetScripts({VMTest_MakeCode(Thrower(lead))});
        for (const Loop loop : kLoops) {
            const std::string where = "led by " + std::to_string(lead) + ", loop " + std::to_string(int(loop));
            Val arguments[2] = {ArrayOf({ThrowingStruct(), ThrowingStruct(), ThrowingStruct()}), Val()};
            const RefDynamicArrayOfRValue* structs = arguments[0].v.arr;
            const auto once = [&] {
                for (int32_t i = 0; i < 3; ++i)
                    SetN(structs->items[i].obj, 0);
                const Val caught = Caught(caller.get(), loop, arguments);
                EXPECT_EQ(caught.Kind(), VALUE_REAL) << where;
                EXPECT_EQ(caught.v.real, lead + 1) << where;
                EXPECT_EQ(g_Counted, lead + 1) << where;
                EXPECT_EQ(N(structs->items[0].obj), 2) << where;
                EXPECT_EQ(N(structs->items[1].obj), 0) << where;
                EXPECT_EQ(N(structs->items[2].obj), 0) << where;
            };
            once();
            const int64_t before = MemoryManager_DumpUsage(nullptr, nullptr, true);
            for (int i = 0; i < 100; ++i)
                once();
            EXPECT_LT(MemoryManager_DumpUsage(nullptr, nullptr, true) - before, 1000) << where;
        }
    }
}

TEST_F(BuiltinThrowTest, ASortStopsAtTheThrowOfItsComparator)
{
    const std::unique_ptr<CCode> caller(Catching("push.v -13 1\npush.v -13 0\ncall array_sort 2\npopz.v"));
    VMTest_SetScripts({VMTest_MakeCode(Thrower(3))});
    const Val number = Real(100000);
    Val comparator;
    Method_Create(comparator.v, &number.v, nullptr);
    for (const Loop loop : kLoops) {
        const std::string where = "loop " + std::to_string(int(loop));
        Val arguments[2] = {ArrayOf({Real(3), Real(1), Real(2)}), comparator};
        const RefDynamicArrayOfRValue* sorted = arguments[0].v.arr;
        const auto once = [&] {
            SetN(VMTest_Self(), 0);
            const Val caught = Caught(caller.get(), loop, arguments);
            EXPECT_EQ(caught.Kind(), VALUE_REAL) << where << ": " << VMTest_MessageOf(&caught.v);
            EXPECT_EQ(caught.v.real, 4) << where;
            EXPECT_EQ(g_Counted, 4) << where;
            EXPECT_EQ(N(VMTest_Self()), 2) << where;
            EXPECT_EQ(sorted->items[0].real, 3) << where;
            EXPECT_EQ(sorted->items[1].real, 1) << where;
            EXPECT_EQ(sorted->items[2].real, 2) << where;
        };
        once();
        const int64_t before = MemoryManager_DumpUsage(nullptr, nullptr, true);
        for (int i = 0; i < 100; ++i)
            once();
        EXPECT_LT(MemoryManager_DumpUsage(nullptr, nullptr, true) - before, 1000) << where;
    }
}

// An event's throw passes to the caller's catch through the engine's work
// around the event, which goes on and runs no game code meanwhile.
TEST_F(BuiltinThrowTest, AnEventsThrowLeavesTheEngineWorkAfterTheEventToGoOn)
{
    const std::unique_ptr<CCode> event(VMTest_MakeCode("push.d 5\nconv.d.v\ncall @@throw@@ 1\npopz.v\nexit"));
    const std::unique_ptr<CCode> later(VMTest_MakeCode("call test_count 0\npopz.v\nexit"));
    g_EventCode = event.get();
    g_LaterCode = later.get();
    const std::unique_ptr<CCode> caller(Catching("call test_event_then_code 0\npopz.v"));
    for (const Loop loop : kLoops) {
        g_WentOn = false;
        Val arguments[2];
        const Val caught = Caught(caller.get(), loop, arguments);
        EXPECT_EQ(caught.v.real, 5) << int(loop) << ": " << VMTest_MessageOf(&caught.v);
        EXPECT_EQ(g_Counted, 0) << int(loop);
        EXPECT_TRUE(g_WentOn) << int(loop);
    }
}

// A comparator declaring three arguments, given two: argument 0 = "x" + "y"
// (a string made at run time), then throw 1.
const char* kReplacesItsArgumentAndThrows = R"(
    push.s "x"
    conv.s.v
    push.s "y"
    conv.s.v
    add.v.v
    pop.v.v -13 0
    push.d 1
    conv.d.v
    call @@throw@@ 1
    popz.v
    push.d 0
    conv.d.v
    ret.v
)";

TEST_F(BuiltinThrowTest, AComparatorGivenFewerArgumentsThanItDeclaresReplacesOneAndThrows)
{
    VMTest_SetScripts({VMTest_MakeCode(kReplacesItsArgumentAndThrows, 3)});
    const std::unique_ptr<CCode> caller(Catching("push.v -13 1\npush.v -13 0\ncall array_sort 2\npopz.v"));
    const Val number = Real(100000);
    Val comparator;
    Method_Create(comparator.v, &number.v, nullptr);
    comparator.v.obj->AddReal("length", 3.0, 0);
    const Val a = Str(std::string(40, 'a').c_str());
    const Val b = Str(std::string(40, 'b').c_str());
    for (const Loop loop : kLoops) {
        const std::string where = "loop " + std::to_string(int(loop));
        Val arguments[2] = {ArrayOf({a, b}), comparator};
        const int32_t before = a.v.str->refCount;
        for (int i = 0; i < 10; ++i) {
            const Val caught = Caught(caller.get(), loop, arguments);
            EXPECT_EQ(caught.v.real, 1) << where << ": " << VMTest_MessageOf(&caught.v);
        }
        EXPECT_EQ(a.v.str->refCount, before) << where;
        EXPECT_EQ(b.v.str->refCount, before) << where;
    }
}

// An accessor's getter and setter that throw to the catch of the code that
// reads and writes the member by a key made at run time: the key's count is
// back where it was after every throw.
TEST_F(BuiltinThrowTest, AnAccessorThatThrowsLeavesTheKeysCountAsItWas)
{
    VMTest_SetScripts({VMTest_MakeCode("push.d 1\nconv.d.v\ncall @@throw@@ 1\npopz.v\nexit\n", 1)});
    const Val number = Real(100000);
    Val method;
    Method_Create(method.v, &number.v, nullptr);
    const Val accessor = Call("@@NewProperty@@", {method, method});
    Val object;
    JS_NewPlainObject(&object.v);
    // Under a name exceptions give their structs, so that the program names
    // no variable of its own.
    object.v.obj->AddRValue("message", &accessor.v, FLAG_ENUMERABLE | FLAG_CONFIGURABLE | FLAG_WRITABLE);
    const char* const accesses[] = {
        "push.v -13 1\npush.v -13 0\npush.v -10 0\npopz.v",
        "push.d 7\nconv.d.v\npush.v -13 1\npush.v -13 0\npop.v.v -10 0",
    };
    for (const char* access : accesses) {
        const std::unique_ptr<CCode> caller(Catching(access));
        for (const Loop loop : kLoops) {
            const std::string where = std::string(access) + ", loop " + std::to_string(int(loop));
            Val arguments[2] = {object, Str("message")};
            const int32_t before = arguments[1].v.str->refCount;
            for (int i = 0; i < 10; ++i) {
                const Val caught = Caught(caller.get(), loop, arguments);
                EXPECT_EQ(caught.v.real, 1) << where << ": " << VMTest_MessageOf(&caught.v);
            }
            EXPECT_EQ(arguments[1].v.str->refCount, before) << where;
        }
    }
}

// What new holds for the call goes on the throw; the address checker sees
// what stays.
TEST_F(BuiltinThrowTest, NewOfAConstructorThatThrowsKeepsNothing)
{
    VMTest_SetScripts({VMTest_MakeCode("push.d 1\nconv.d.v\ncall @@throw@@ 1\npopz.v\nexit\n", 10)});
    std::string body;
    for (int i = 0; i < 10; ++i)
        body += "push.d " + std::to_string(i) + "\nconv.d.v\n";
    const std::unique_ptr<CCode> caller(Catching((body + "push.v -13 0\ncall @@NewLXLObject@@ 11\npopz.v").c_str()));
    const Val number = Real(100000);
    Val constructor;
    Method_Create(constructor.v, &number.v, nullptr);
    constructor.v.obj->flags |= OBJECT_FLAG_CONSTRUCTOR;
    for (const Loop loop : kLoops) {
        Val arguments[2] = {constructor, Val()};
        const Val caught = Caught(caller.get(), loop, arguments);
        EXPECT_EQ(caught.v.real, 1) << "loop " << int(loop) << ": " << VMTest_MessageOf(&caught.v);
    }
}

// rec(n, s): n frames deep, each passing s on, then throws s.
const char* kThrowsFromDeep = R"(
    push.v -13 0
    push.d 1
    set.d.v 1
    bf recurse
    push.v -13 1
    call @@throw@@ 1
    popz.v
    push.d 0
    conv.d.v
    ret.v
recurse:
    push.v -13 1
    push.v -13 0
    push.d 1
    sub.d.v
    call 100000 2
    ret.v
)";

TEST_F(BuiltinThrowTest, AThrowFromAGrownStackReachesTheCatchOfAnOuterRun)
{
    VMTest_SetScripts({VMTest_MakeCode(kThrowsFromDeep, 2)});
    const std::unique_ptr<CCode> inner(
        VMTest_MakeCode("push.v -1 100061\npush.d 3000\nconv.d.v\ncall 100000 2\nret.v"));
    const std::string which = std::to_string(VMTest_AddReentrant(inner.get()));
    const std::unique_ptr<CCode> sameRun(Catching("push.v -1 100061\npush.d 3000\nconv.d.v\ncall 100000 2\npopz.v"));
    const std::unique_ptr<CCode> outerRun(
        Catching(("push.i " + which + "\nconv.i.v\ncall test_reenter 1\npopz.v").c_str()));
    const Val text = Call("string_repeat", {Str("deep"), Real(3)});
    RValue_Copy(VMTest_Self()->FindOrAllocMember(100061), &text.v);
    for (CCode* caller : {sameRun.get(), outerRun.get()}) {
        for (const Loop loop : kLoops) {
            const std::string where = std::string(caller == sameRun.get() ? "same run" : "outer run") + ", loop " +
                std::to_string(int(loop));
            const auto once = [&] {
                Val arguments[2];
                const Val caught = Caught(caller, loop, arguments);
                EXPECT_EQ(VMTest_MessageOf(&caught.v), "deepdeepdeep") << where;
            };
            // The engine keeps the last value thrown: the count is taken
            // with the text kept so.
            once();
            const int32_t before = text.v.str->refCount;
            once();
            EXPECT_EQ(text.v.str->refCount, before) << where;
        }
    }
    RValue_Free(VMTest_Self()->FindOrAllocMember(100061));
}

// The comparator of a sort makes the text of a struct whose toString throws:
// the throw passes both builtins to the caller's catch, or stops at the
// comparator's own catch, and the sort goes on.
TEST_F(BuiltinThrowTest, AThrowPassesTwoBuiltinsOrStopsBetweenThem)
{
    VMTest_SetScripts({VMTest_MakeCode(Thrower(0)),
                       VMTest_MakeCode("push.v -1 100062\ncall string 1\npopz.v\npush.d 0\nconv.d.v\nret.v", 2),
                       VMTest_MakeCode(VMTest_InTry("push.v -1 100062\ncall string 1\npopz.v"), 2)});
    const std::unique_ptr<CCode> caller(
        Catching("push.v -13 1\npush.v -13 0\ncall array_sort 2\npopz.v\npush.s \"sorted\"\nconv.s.v\nret.v"));
    for (const double script : {100001.0, 100002.0}) {
        const Val number = Real(script);
        Val comparator;
        Method_Create(comparator.v, &number.v, nullptr);
        for (const Loop loop : kLoops) {
            const std::string where = std::to_string(script) + ", loop " + std::to_string(int(loop));
            const Val thrower = ThrowingStruct();
            RValue_Copy(VMTest_Self()->FindOrAllocMember(100062), &thrower.v);
            Val arguments[2] = {ArrayOf({Real(3), Real(1), Real(2)}), comparator};
            const auto once = [&] {
                const Val caught = Caught(caller.get(), loop, arguments);
                if (script == 100001.0) {
                    EXPECT_EQ(caught.v.real, 1) << where << ": " << VMTest_MessageOf(&caught.v);
                    EXPECT_EQ(g_Counted, 1) << where;
                } else {
                    EXPECT_EQ(VMTest_MessageOf(&caught.v), "sorted") << where;
                }
            };
            once();
            const int64_t before = MemoryManager_DumpUsage(nullptr, nullptr, true);
            for (int i = 0; i < 50; ++i)
                once();
            EXPECT_LT(MemoryManager_DumpUsage(nullptr, nullptr, true) - before, 1000) << where;
            RValue_Free(VMTest_Self()->FindOrAllocMember(100062));
        }
    }
}

}  // namespace builtin_throw_test
