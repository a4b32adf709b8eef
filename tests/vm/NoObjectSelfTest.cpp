// Code that finds no object where it looks for one, in the fast loop, the
// debug loop and the fast loop without its inline forms: a struct value
// without its object (the JS-style null) as the self of a callv or a method
// call, as the target of a member access or of a with, and code run with no
// self at all (a layer's script method, a run started with none). Each ends
// in the interpreter's error for what cannot be resolved, or runs as it
// would for a pointer value; none reads or writes through a null object. A
// constructor left from inside a with, by a throw or by a return, gives its
// own self its prototype back and leaves the with's target its own; one
// throw through constructors of nested runs gives prototypes back in turn.
#include <memory>
#include <string>

#include "Files/Code/JS/JSObject.h"
#include "Files/Code/VM/VM.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Layer/Layer_Draw.h"
#include "Files/Script/Script.h"
#include "Platform/MemoryManager.h"
#include "tests/vm/VMTestSupport.h"

namespace no_object_self_test {

enum class Loop { Fast, Debug, Generic };
constexpr Loop kLoops[] = {Loop::Fast, Loop::Debug, Loop::Generic};

// Members by id, as compiled code names them.
constexpr int32_t kX = 100012;

// s0(): self.x = 7, then self.x.
const char* kWritesSelf = "push.d 7\nconv.d.v\npop.v.v -1 100012\npush.v -1 100012\nret.v";
// s1(): self.x.
const char* kReadsSelf = "push.v -1 100012\nret.v";

struct Case {
    const char* name;
    std::string program;
    const char* outcome;
};

// The caller of the constructor s2: runs it on its argument 0 with its
// argument 1 as s2's, and catches what it throws.
const char* kConstructs = R"(
    push.i -1
    conv.i.v
    push.i @catch
    conv.i.v
    call @@try_hook@@ 2
    popz.v
    push.v -13 1
    push.v -13 0
    push.d 100002
    conv.d.v
    callv 1
    call @@try_unhook@@ 0
    popz.v
    ret.v
catch:
    call @@finish_catch@@ 0
    popz.v
    call @@try_unhook@@ 0
    popz.v
    ret.v
)";

// Two structs o and t with prototypes p and q of their own.
struct Selves {
    Val p;
    Val q;
    Val o;
    Val t;
    Selves()
    {
        for (Val* made : {&p, &q, &o, &t})
            JS_NewPlainObject(&made->v);
        o.v.obj->prototype = p.v.obj;
        t.v.obj->prototype = q.v.obj;
    }
};

class NoObjectSelfTest : public VMTest {
protected:
    void SetUp() override
    {
        VMTest::SetUp();
        VMTest_SetScripts({VMTest_MakeCode(kWritesSelf), VMTest_MakeCode(kReadsSelf)});
        JS_NewPlainObject(&m_self.v);
    }

    void TearDown() override
    {
        g_VMDebugLoop = false;
        g_VMFastPaths = true;
        g_VMIgnoreBadReferences = false;
        VMTest::TearDown();
    }

    // The program's value or error in a loop, run with self and other.
    std::string Outcome(const std::string& program, VXObjectBase* self, Loop loop)
    {
        std::unique_ptr<CCode> code(VMTest_MakeCode(program));
        return OutcomeOf([&](RValue* result) { VM_Exec(code.get(), self, self, result, nullptr, 0, nullptr); }, loop);
    }

    template <typename Run>
    std::string OutcomeOf(Run run, Loop loop)
    {
        g_VMDebugLoop = loop == Loop::Debug;
        g_VMFastPaths = loop != Loop::Generic;
        Val result;
        const std::string thrown = VMTest_Thrown([&] { run(&result.v); });
        g_VMDebugLoop = false;
        g_VMFastPaths = true;
        if (!thrown.empty())
            return thrown.find(") cannot be resolved.") != std::string::npos ? "error unresolved" : "error " + thrown;
        return Describe(result);
    }

    // kConstructs's outcome on o and t in a loop; each keeps its prototype.
    std::string Constructs(const Selves& selves, Loop loop, const std::string& where)
    {
        std::unique_ptr<CCode> caller(VMTest_MakeCode(kConstructs, 2));
        RValue args[2] = {selves.o.v, selves.t.v};
        const std::string outcome = OutcomeOf(
            [&](RValue* result) { VM_Exec(caller.get(), m_self.v.obj, m_self.v.obj, result, nullptr, 2, args); }, loop);
        EXPECT_EQ(selves.o.v.obj->prototype, selves.p.v.obj) << where;
        EXPECT_EQ(selves.t.v.obj->prototype, selves.q.v.obj) << where;
        return outcome;
    }

    std::string Describe(const Val& v) const
    {
        switch (RValue_Kind(&v.v)) {
        case VALUE_REAL:
            return "real " + std::to_string(int(v.v.real));
        case VALUE_UNDEFINED:
            return "undefined";
        case VALUE_OBJECT:
            return v.v.obj ? "a struct" : "a struct without its object";
        default:
            return "kind " + std::to_string(RValue_Kind(&v.v));
        }
    }

    // x of the self the runs were given; -1 when it has none.
    double SelfX() const
    {
        const RValue* x = m_self.v.obj->FindMember(kX);
        return x && RValue_Kind(x) == VALUE_REAL ? x->real : -1;
    }

    Val m_self;
};

// A null struct names nothing: a callv with it as self runs a script on the
// running self, as with a pointer value, and a builtin reports it; a member
// access or a with on it cannot be resolved.
TEST_F(NoObjectSelfTest, ANullStructNamesNoObjectInEveryLoop)
{
    const std::string sum = std::to_string(VMTest_Builtin("test_sum"));
    const Case cases[] = {
        {"callv of a script with a null struct as self",
         "call @@NullObject@@ 0\npush.d 100000\nconv.d.v\ncallv 0\nret.v", "real 7"},
        {"a method call: a method without a bound self called on a null struct",
         "call @@NullObject@@ 0\npush.d 100000\nconv.d.v\ncall @@NullObject@@ 0\ncall method 2\ncallv 0\nret.v",
         "real 7"},
        {"callv of a builtin with a null struct as self",
         "call @@NullObject@@ 0\npush.d " + sum + "\nconv.d.v\ncallv 0\nret.v",
         "error Unable to get object for index 0\n"},
        {"a member read of a null struct", "call @@NullObject@@ 0\npush.v -9 100012\nret.v", "error unresolved"},
        {"a member write of a null struct",
         "push.d 7\nconv.d.v\ncall @@NullObject@@ 0\npop.v.v -9 100012\npush.d 0\nconv.d.v\nret.v", "error unresolved"},
        {"with (a null struct) storing on self",
         "call @@NullObject@@ 0\npushi -9\npushenv end\nbody:\npush.d 9\nconv.d.v\npop.v.v -1 100012\nend:\n"
         "popenv body\npush.d 0\nconv.d.v\nret.v",
         "error invalid with reference"},
        {"a struct with block on a null struct storing on self",
         "call @@NullObject@@ 0\npushenv.struct end\nbody:\npush.d 9\nconv.d.v\npop.v.v -1 100012\nend:\n"
         "popenv body\npush.d 0\nconv.d.v\nret.v",
         "error invalid with reference"},
    };
    for (const Case& row : cases) {
        for (const Loop loop : kLoops) {
            RValue_Free(m_self.v.obj->FindOrAllocMember(kX));
            RValue_SetUnset(m_self.v.obj->FindOrAllocMember(kX));
            const std::string where = std::string(row.name) + ", loop " + std::to_string(int(loop));
            EXPECT_EQ(Outcome(row.program, m_self.v.obj, loop), row.outcome) << where;
            EXPECT_EQ(SelfX(), std::string(row.outcome) == "real 7" ? 7 : -1) << where;
        }
    }
}

// Code run with no self or other: every access to them cannot be resolved,
// or gives undefined where bad references are ignored, and self and other
// read as undefined.
TEST_F(NoObjectSelfTest, CodeRunWithNoSelfCannotResolveItsVariables)
{
    const Case cases[] = {
        {"read self.x", "push.v -1 100012\nret.v", "error unresolved"},
        {"write self.x", "push.d 7\nconv.d.v\npop.v.v -1 100012\npush.d 0\nconv.d.v\nret.v", "error unresolved"},
        {"read other.x", "push.v -2 100012\nret.v", "error unresolved"},
        {"write other.x", "push.d 7\nconv.d.v\npop.v.v -2 100012\npush.d 0\nconv.d.v\nret.v", "error unresolved"},
        {"read x", "push.v -6 100012\nret.v", "error unresolved"},
        {"write x", "push.d 7\nconv.d.v\npop.v.v -6 100012\npush.d 0\nconv.d.v\nret.v", "error unresolved"},
        {"write x, locals first", "push.d 7\nconv.d.v\npop.v.v -8 100012\npush.d 0\nconv.d.v\nret.v",
         "error unresolved"},
        {"with (self) storing on self",
         "pushi -1\npushenv end\nbody:\npush.d 9\nconv.d.v\npop.v.v -1 100012\nend:\npopenv body\npush.d 0\n"
         "conv.d.v\nret.v",
         "error unresolved"},
        {"a script called from it", "call 100000 0\nret.v", "error unresolved"},
        {"self", "call @@This@@ 0\nret.v", "undefined"},
        {"other", "call @@Other@@ 0\nret.v", "undefined"},
    };
    for (const Case& row : cases) {
        for (const Loop loop : kLoops) {
            const std::string where = std::string(row.name) + ", loop " + std::to_string(int(loop));
            EXPECT_EQ(Outcome(row.program, nullptr, loop), row.outcome) << where;
        }
    }
    g_VMIgnoreBadReferences = true;
    for (const Loop loop : kLoops) {
        EXPECT_EQ(Outcome(cases[0].program, nullptr, loop), "undefined") << "loop " << int(loop);
        EXPECT_EQ(Outcome(cases[1].program, nullptr, loop), "real 0") << "loop " << int(loop);
    }
}

// A layer's begin or end script that is a method without a bound self runs
// with no self.
TEST_F(NoObjectSelfTest, ALayerScriptMethodWithNoSelfCannotResolveSelf)
{
    for (const int32_t script : {100000, 100001}) {
        const Val method = Call("method", {Val(), Real(script)});
        ASSERT_EQ(method.Kind(), VALUE_OBJECT);
        for (const Loop loop : kLoops) {
            EXPECT_EQ(OutcomeOf([&](RValue*) { Layer_RunScript(7, &method.v, 8, 0); }, loop), "error unresolved")
                << "s" << script - 100000 << ", loop " << int(loop);
        }
    }
}

// s2(t): a constructor whose body runs inside with (t); the body is the
// row's. The caller runs it on its argument 0 with t its argument 1, and
// catches what it throws.
const char* kConstructor = R"(
    push.v -13 0
    pushi -9
    pushenv end
body:
    push.d 1
    conv.d.v
    pop.v.v -1 100013
    %INSIDE%
end:
    popenv body
    push.d 1
    conv.d.v
    ret.v
)";

TEST_F(NoObjectSelfTest, AConstructorLeftFromInsideAWithGivesItsOwnSelfItsPrototypeBack)
{
    const struct {
        const char* name;
        const char* inside;
        const char* outcome;
    } cases[] = {
        {"the plain body", "", "real 1"},
        {"a throw", "push.d 5\nconv.d.v\ncall @@throw@@ 1\npopz.v", "real 5"},
        {"a return", "push.d 2\nconv.d.v\nret.v", "real 2"},
        {"a return after leaving the with", "popenv.break\npush.d 3\nconv.d.v\nret.v", "real 3"},
        {"an exit", "exit", "undefined"},
    };
    for (const auto& row : cases) {
        for (const Loop loop : kLoops) {
            const std::string where = std::string(row.name) + ", loop " + std::to_string(int(loop));
            std::string body = kConstructor;
            body.replace(body.find("%INSIDE%"), 8, row.inside);
            CCode* constructor = VMTest_MakeCode(body, 1);
            constructor->codeFlags |= CODE_INDEX_CONSTRUCTOR;
            VMTest_SetScripts({VMTest_MakeCode(kWritesSelf), VMTest_MakeCode(kReadsSelf), constructor});
            const Selves selves;
            EXPECT_EQ(Constructs(selves, loop, where), row.outcome) << where;
            const RValue* y = selves.t.v.obj->FindMember(kX + 1);
            ASSERT_NE(y, nullptr) << where;
            EXPECT_EQ(y->real, 1) << where << ": the body ran as the with's target";
        }
    }
}

// s2(): a constructor on o whose body runs code again through a builtin
// (as a method call or an event would); that code runs the constructor s1
// on o itself or on o.t, and s1 throws to s2's caller or returns. Each of
// o and t gets back the prototype it had, also where one object's two
// constructors are left by one throw from the inner run to the outer.
TEST_F(NoObjectSelfTest, ConstructorsInNestedRunsGiveTheirSelvesTheirPrototypesBackInOrder)
{
    const char* kThrows = "push.d 5\nconv.d.v\ncall @@throw@@ 1\npopz.v";
    const struct {
        const char* name;
        const char* target;
        const char* inner;
        const char* outcome;
    } cases[] = {
        {"one self, a throw", "call @@This@@ 0", kThrows, "real 5"},
        {"one self, a return", "call @@This@@ 0", "", "real 1"},
        {"another struct, a throw", "push.v -1 100014", kThrows, "real 5"},
        {"another struct, a return", "push.v -1 100014", "", "real 1"},
    };
    for (const auto& row : cases) {
        for (const Loop loop : kLoops) {
            const std::string where = std::string(row.name) + ", loop " + std::to_string(int(loop));
            std::unique_ptr<CCode> runs(
                VMTest_MakeCode(std::string(row.target) + "\npush.d 100001\nconv.d.v\ncallv 0\nret.v"));
            const std::string which = std::to_string(VMTest_AddReentrant(runs.get()));
            CCode* inner = VMTest_MakeCode(std::string(row.inner) + "\npush.d 2\nconv.d.v\nret.v");
            CCode* outer = VMTest_MakeCode("push.d " + which +
                                           "\nconv.d.v\ncall test_reenter 1\npopz.v\npush.d 1\nconv.d.v\nret.v");
            inner->codeFlags |= CODE_INDEX_CONSTRUCTOR;
            outer->codeFlags |= CODE_INDEX_CONSTRUCTOR;
            VMTest_SetScripts({VMTest_MakeCode(kWritesSelf), inner, outer});
            const Selves selves;
            RValue_Copy(selves.o.v.obj->FindOrAllocMember(kX + 2), &selves.t.v);
            EXPECT_EQ(Constructs(selves, loop, where), row.outcome) << where;
        }
    }
}

// A return or an exit from inside a with, in a called script or in the run
// itself, leaves nothing of the with behind: a thousand of each keep the
// heap where it was.
TEST_F(NoObjectSelfTest, AReturnFromInsideAWithLeavesNothingBehind)
{
    const char* inside = "call @@This@@ 0\npushi -9\npushenv end\nbody:\n%LEAVE%\nend:\npopenv body\n"
                         "push.d 0\nconv.d.v\nret.v";
    for (const char* leave : {"push.d 2\nconv.d.v\nret.v", "exit"}) {
        std::string body = inside;
        body.replace(body.find("%LEAVE%"), 7, leave);
        VMTest_SetScripts({VMTest_MakeCode(body)});
        std::unique_ptr<CCode> itself(VMTest_MakeCode(body));
        std::unique_ptr<CCode> calls(VMTest_MakeCode("call 100000 0\nret.v"));
        for (CCode* code : {itself.get(), calls.get()}) {
            for (const Loop loop : kLoops) {
                const std::string where = std::string(leave) + (code == calls.get() ? " in a call" : "") + ", loop " +
                    std::to_string(int(loop));
                g_VMDebugLoop = loop == Loop::Debug;
                g_VMFastPaths = loop != Loop::Generic;
                Val result;
                VM_Exec(code, m_self.v.obj, m_self.v.obj, &result.v, nullptr, 0, nullptr);
                const int64_t before = MemoryManager_DumpUsage(nullptr, nullptr, true);
                for (int i = 0; i < 1000; ++i)
                    VM_Exec(code, m_self.v.obj, m_self.v.obj, &result.v, nullptr, 0, nullptr);
                EXPECT_LT(MemoryManager_DumpUsage(nullptr, nullptr, true) - before, 1000) << where;
                g_VMDebugLoop = false;
                g_VMFastPaths = true;
            }
        }
    }
}

}  // namespace no_object_self_test
