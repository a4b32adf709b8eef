// Pointer values that game code holds, handed to every reader of one in the
// fast loop, the debug loop and the fast loop without its inline forms: an
// element reference from array_get for writing is followed to its element;
// ptr() of a number or of a struct, a buffer's address whose bytes spell an
// array value, and the address of a deleted buffer name nothing. Each read
// ends in the reader's own error or a value, and neither the array nor the
// struct that a followed word would reach changes.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/RuntimeServices.h"
#include "Files/Code/VM/VM.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/PointerValue.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceTarget.h"
#include "Files/Variable/Variable_Target.h"
#include "tests/support/ConvertingStruct.h"
#include "tests/vm/VMTestSupport.h"

namespace pointer_value_test {

enum class Loop { Fast, Debug, Generic };
constexpr Loop kLoops[] = {Loop::Fast, Loop::Debug, Loop::Generic};
// Members by id, as compiled code names them: the tests of this program
// leave ids from 100012 on without a name.
constexpr int32_t kX = 100012;
constexpr int32_t kY = 100013;

// A reader of argument 0, p.
struct Reader {
    const char* name;
    const char* program;
    const char* followed;  // the outcome for the element reference
    const char* unknown;  // the outcome for a word that names nothing
};

// The element reference names the element [5, [7]] of its array.
const Reader kReaders[] = {
    {"array_get(p, 0)", "push.d 0\nconv.d.v\npush.v -13 0\ncall array_get 2\nret.v", "real 5",
     "error array_get :: argument 0 is not an array 3(00000003)"},
    {"array_set(p, 0, 777)", "push.d 777\nconv.d.v\npush.d 0\nconv.d.v\npush.v -13 0\ncall array_set 3\nret.v",
     "undefined", "error array_set :: argument 0 is not an array"},
    {"array_set_pre(p, 0, 777)", "push.d 777\nconv.d.v\npush.d 0\nconv.d.v\npush.v -13 0\ncall array_set_pre 3\nret.v",
     "real 777", "error array_set_pre :: argument 0 is not an array"},
    {"array_set_post(p, 0, 777)",
     "push.d 777\nconv.d.v\npush.d 0\nconv.d.v\npush.v -13 0\ncall array_set_post 3\nret.v", "real 5",
     "error trying to index a variable which is not an array"},
    {"array_get_2D(p, 1, 0)", "push.d 0\nconv.d.v\npush.d 1\nconv.d.v\npush.v -13 0\ncall array_get_2D 3\nret.v",
     "real 7", "error array_get_2D :: argument 0 is not an array"},
    {"array_set_2D(p, 1, 0, 777)",
     "push.d 777\nconv.d.v\npush.d 0\nconv.d.v\npush.d 1\nconv.d.v\npush.v -13 0\ncall array_set_2D 4\nret.v",
     "undefined", "error array_set_2d :: argument 0 is not an array"},
    {"array_set_2D_pre(p, 1, 0, 777)",
     "push.d 777\nconv.d.v\npush.d 0\nconv.d.v\npush.d 1\nconv.d.v\npush.v -13 0\ncall array_set_2D_pre 4\n"
     "ret.v",
     "real 777", "error array_set_2d_pre :: argument 0 is not an array"},
    {"array_set_2D_post(p, 1, 0, 777)",
     "push.d 777\nconv.d.v\npush.d 0\nconv.d.v\npush.d 1\nconv.d.v\npush.v -13 0\ncall array_set_2D_post 4\n"
     "ret.v",
     "real 7", "error array_set_2d_post :: argument 0 is not an array"},
    {"array_get_2D([p], 0, 0)",
     "push.d 0\nconv.d.v\npush.d 0\nconv.d.v\npush.v -13 0\ncall @@NewLXLArray@@ 1\ncall array_get_2D 3\nret.v",
     "real 5", "error array_get_2D :: first referenced entry is not an array"},
    {"p.x", "push.v -13 0\npush.v -9 100012\nret.v", "error member", "error member"},
    {"p.x = 7", "push.d 7\nconv.d.v\npush.v -13 0\npop.v.v -9 100012\npush.d 0\nconv.d.v\nret.v", "error member",
     "error member"},
    {"p[$ \"x\"]", "push.s \"x\"\nconv.s.v\npush.v -13 0\npush.v -10 0\nret.v", "error member", "error member"},
    {"callv with self p", "push.v -13 0\npush.d 100000\nconv.d.v\ncallv 0\nret.v", "the running self",
     "the running self"},
    {"with (p)",
     "push.v -13 0\npushi -9\npushenv end\nbody:\npush.d 7\nconv.d.v\npop.v.v -1 100012\nend:\npopenv body\n"
     "push.d 0\nconv.d.v\nret.v",
     "error invalid with reference", "error invalid with reference"},
};

class PointerValueTest : public VMTest {
protected:
    void SetUp() override
    {
        VMTest::SetUp();
        // s0(): self, for callv.
        VMTest_SetScripts({VMTest_MakeCode("call @@This@@ 0\nret.v")});
        m_array = ArrayOf({Real(5)});
        JS_NewPlainObject(&m_struct.v);
        const Val five = Real(5);
        RValue_Copy(m_struct.v.obj->FindOrAllocMember(kX), &five.v);
    }

    void TearDown() override
    {
        g_VMDebugLoop = false;
        g_VMFastPaths = true;
        VMTest::TearDown();
    }

    // The outcome of the reader on p in a loop: its value or its error.
    std::string Outcome(const Reader& reader, const Val& p, Loop loop)
    {
        std::unique_ptr<CCode> code(VMTest_MakeCode(reader.program, 1));
        g_VMDebugLoop = loop == Loop::Debug;
        g_VMFastPaths = loop != Loop::Generic;
        Val argument = p;
        Val result;
        const std::string thrown = VMTest_Thrown([&] { VMTest_Run(code.get(), &result.v, 1, &argument.v); });
        g_VMDebugLoop = false;
        g_VMFastPaths = true;
        if (!thrown.empty())
            return thrown.find(") cannot be resolved.") != std::string::npos ? "error member" : "error " + thrown;
        return Describe(result);
    }

    std::string Describe(const Val& v) const
    {
        switch (RValue_Kind(&v.v)) {
        case VALUE_REAL:
            return "real " + std::to_string(int(v.v.real));
        case VALUE_UNDEFINED:
            return "undefined";
        case VALUE_OBJECT:
            return v.v.obj == VMTest_Self() ? "the running self" : v.v.obj == m_struct.v.obj ? "the struct" : "another";
        default:
            return "kind " + std::to_string(RValue_Kind(&v.v));
        }
    }

    // Neither the array nor the struct a followed word reaches has changed.
    void ExpectUntouched(const std::string& where) const
    {
        ASSERT_EQ(Array_GetLength(m_array.v.arr), 1) << where;
        EXPECT_EQ(Array_GetItemPtr(m_array.v.arr, 0)->real, 5.0) << where;
        const RValue* x = m_struct.v.obj->FindMember(kX);
        ASSERT_TRUE(x && RValue_Kind(x) == VALUE_REAL) << where;
        EXPECT_EQ(x->real, 5.0) << where;
    }

    // A buffer whose bytes are an array value holding the array.
    int32_t SpellingBuffer() const
    {
        const int32_t handle = Buffer_Create(int32_t(sizeof(RValue)), BUFFER_FIXED, 1);
        RValue spelt = m_array.v;
        memcpy(Buffer_Get(handle)->data, &spelt, sizeof(spelt));
        return handle;
    }

    Val m_array;
    Val m_struct;
};

TEST_F(PointerValueTest, EveryReaderFollowsAnElementReferenceAndNothingElse)
{
    for (const Reader& reader : kReaders) {
        for (const Loop loop : kLoops) {
            const std::string where = std::string(reader.name) + " in loop " + std::to_string(int(loop));
            Val target = ArrayOf({ArrayOf({Real(5), ArrayOf({Real(7)})})});
            const Val reference = Call("array_get", {target, Real(0), Bool(true)});
            EXPECT_EQ(Outcome(reader, reference, loop), reader.followed) << where;

            const int32_t live = SpellingBuffer();
            const int32_t deleted = SpellingBuffer();
            const Val deletedAddress = Call("buffer_get_address", {Real(deleted)});
            Buffer_Free(deleted);
            const struct {
                const char* name;
                Val p;
            } unknown[] = {
                {"ptr(4096)", Call("ptr", {Real(4096)})},
                {"ptr of the struct", Call("ptr", {m_struct})},
                {"a buffer's address", Call("buffer_get_address", {Real(live)})},
                {"a deleted buffer's address", deletedAddress},
            };
            for (const auto& source : unknown) {
                ASSERT_EQ(source.p.Kind(), VALUE_PTR);
                EXPECT_EQ(Outcome(reader, source.p, loop), reader.unknown) << where << " on " << source.name;
                ExpectUntouched(where + " on " + source.name);
            }
            Buffer_Free(live);
        }
    }
}

// The words a game can make of its element reference: ptr() of its text,
// of that text after "0x", of its int64, of the text spelt out and of a real
// near it. Whatever their bits, each names nothing to every reader, and the
// reference's array keeps its element.
TEST_F(PointerValueTest, NoWordAGameMakesOfAReferenceNamesItsElement)
{
    for (const Loop loop : kLoops) {
        Val target = ArrayOf({ArrayOf({Real(5), ArrayOf({Real(7)})})});
        const Val reference = Call("array_get", {target, Real(0), Bool(true)});
        const std::string text = Text(Call("string", {reference}));
        char spelt[32];
        snprintf(spelt, sizeof(spelt), "%llx", static_cast<unsigned long long>(reference.v.v64));
        const Val word = Call("int64", {reference});
        const struct {
            const char* name;
            Val p;
            bool sameWord;
        } forged[] = {
            {"ptr(string(r))", Call("ptr", {Str(text.c_str())}), true},
            {"ptr(\"0x\" + string(r))", Call("ptr", {Str(("0x" + text).c_str())}), true},
            {"ptr(int64(r))", Call("ptr", {word}), true},
            {"ptr of the word spelt out", Call("ptr", {Str(spelt)}), true},
            {"ptr(real(int64(r)))", Call("ptr", {Call("real", {word})}), false},
        };
        for (const auto& source : forged) {
            const std::string where = std::string(source.name) + " in loop " + std::to_string(int(loop));
            ASSERT_EQ(RValue_Kind(&source.p.v), VALUE_PTR) << where;
            if (source.sameWord) {
                EXPECT_EQ(source.p.v.v64, reference.v.v64) << where;
            }
            for (const Reader& reader : kReaders)
                EXPECT_EQ(Outcome(reader, source.p, loop), reader.unknown) << reader.name << ", " << where;
            const RValue* inner = Array_GetItemPtr(target.v.arr, 0);
            ASSERT_EQ(RValue_Kind(inner), VALUE_ARRAY) << where;
            ASSERT_EQ(Array_GetLength(inner->arr), 2) << where;
            EXPECT_EQ(Array_GetItemPtr(inner->arr, 0)->real, 5.0) << where;
        }
    }
}

// The element reference kept where a game keeps values, each written and
// read the way the loops' forms and handlers do: every store passes it on
// as the reference it is, and array_set through what was read writes into
// its array.
TEST_F(PointerValueTest, AReferenceWritesThroughWhereverTheGameKeepsIt)
{
    // s1(p): p, passed in and returned.
    VMTest_SetScripts({VMTest_MakeCode("call @@This@@ 0\nret.v"), VMTest_MakeCode("push.v -13 0\nret.v", 1)});
    const struct {
        const char* where;
        const char* keep;
        const char* read;
    } places[] = {
        {"a local", "push.v -13 0\npop.v.v -7 1", "pushl 1"},
        {"a global, stored over a number and again",
         "push.d 1\nconv.d.v\npop.v.v -5 100050\npush.v -13 0\npop.v.v -5 100050\npush.v -13 0\npop.v.v -5 100050",
         "push.v -5 100050"},
        {"a member of self, stored over a number",
         "push.d 1\nconv.d.v\npop.v.v -1 100051\npush.v -13 0\npop.v.v -1 100051", "push.v -1 100051"},
        {"a member of a struct", "call @@NewObject@@ 0\npop.v.v -7 1\npush.v -13 0\npushl 1\npop.v.v -9 100052",
         "pushl 1\npush.v -9 100052"},
        // By a name exceptions give their structs, so that the program names
        // no variable of its own.
        {"a member of a struct made with it",
         "push.v -13 0\npush.s \"message\"\nconv.s.v\ncall @@NewObject@@ 2\npop.v.v -7 1",
         "push.s \"message\"\nconv.s.v\npushl 1\npush.v -10 0"},
        {"an array made with it", "push.v -13 0\ncall @@NewLXLArray@@ 1\npop.v.v -7 1",
         "push.d 0\nconv.d.v\npushl 1\ncall array_get 2"},
        {"an element stored into", "push.v -13 0\npush.i 0\npop.v.v -7 1 idx", "push.i 0\npush.v -7 1 idx"},
        {"a script's argument and result", "", "push.v -13 0\ncall 100001 1"},
    };
    for (const auto& place : places) {
        for (const Loop loop : kLoops) {
            const std::string where = std::string(place.where) + " in loop " + std::to_string(int(loop));
            Val target = ArrayOf({Real(1), Real(2)});
            const Val reference = Call("array_get", {target, Real(0), Bool(true)});
            const std::string program = std::string(place.keep) + "\npush.d 777\nconv.d.v\npush.d 0\nconv.d.v\n" +
                place.read + "\ncall array_set 3\npopz.v\npush.d 0\nconv.d.v\nret.v";
            const Reader writes = {place.where, program.c_str(), "", ""};
            EXPECT_EQ(Outcome(writes, reference, loop), "real 0") << where;
            const RValue* first = Array_GetItemPtr(target.v.arr, 0);
            ASSERT_EQ(RValue_Kind(first), VALUE_ARRAY) << where;
            ASSERT_EQ(Array_GetLength(first->arr), 1) << where;
            EXPECT_EQ(Array_GetItemPtr(first->arr, 0)->real, 777.0) << where;
        }
    }
}

// Member access on a value as compiled code makes it and as bytecode makes
// it: a number names the instance with that id; a pointer value of the same
// number names nothing, and neither does a struct value without its object.
TEST_F(PointerValueTest, MemberAccessOnAPointerFindsNoInstanceWhereItsNumberDoes)
{
    // Instance 100001 with x = 42, found by its id while the test runs.
    struct FoundInstance {
        CInstance* instance = new CInstance(0.0f, 0.0f, 100001, -1, false);
        decltype(g_RuntimeServices.firstOfTarget) saved = g_RuntimeServices.firstOfTarget;
        FoundInstance()
        {
            GC_AddRoot(instance);
            Instance_MapInsert(instance);
            g_RuntimeServices.firstOfTarget = Instance_FirstOfTarget;
        }
        ~FoundInstance()
        {
            g_RuntimeServices.firstOfTarget = saved;
            Instance_MapRemove(instance);
            GC_RemoveRoot(instance);
        }
    } found;
    CInstance* instance = found.instance;
    const Val hp = Real(42);
    RValue_Copy(instance->GetSlot(kX), &hp.v);
    const Val number = Real(100001);
    const Val seven = Real(7);
    const Reader read = {"p.x", "push.v -13 0\npush.v -9 100012\nret.v", "", ""};

    Val out;
    EXPECT_TRUE(Variable_GetOnValue(&number.v, kX, ARRAY_INDEX_NO_INDEX, &out.v, false, false));
    EXPECT_EQ(Describe(out), "real 42");
    for (const Loop loop : kLoops)
        EXPECT_EQ(Outcome(read, number, loop), "real 42") << "loop " << int(loop);
    // Other tests of the program may have named the member's id by now.
    const std::string member = std::string("Unable to get variable ") + Variable_GetName(0, kX) + " from object ";
    const struct {
        const char* name;
        Val p;
        std::string message;
    } nothing[] = {
        {"ptr(100001)", Call("ptr", {Real(100001)}), member + "0x186a1\n"},
        {"a null struct", Typed(VALUE_OBJECT, 0), member + "(nil)\n"},
    };
    for (const auto& source : nothing) {
        EXPECT_EQ(
            VMTest_Thrown([&] { Variable_GetOnValue(&source.p.v, kX, ARRAY_INDEX_NO_INDEX, &out.v, false, false); }),
            source.message)
            << source.name;
        EXPECT_FALSE(Variable_SetOnValue(&source.p.v, kX, ARRAY_INDEX_NO_INDEX, &seven.v)) << source.name;
        EXPECT_EQ(instance->GetSlot(kX)->real, 42) << source.name;
        for (const Loop loop : kLoops)
            EXPECT_EQ(Outcome(read, source.p, loop), "error member") << source.name << ", loop " << int(loop);
    }
    EXPECT_TRUE(Variable_SetOnValue(&number.v, kX, ARRAY_INDEX_NO_INDEX, &seven.v));
    EXPECT_EQ(instance->GetSlot(kX)->real, 7);
}

// How the collector frees what it found dead.
enum class Freeing { Here, Batch, Thread };

// Collections that keep what the tests keep (the global object and the
// roots' container), freeing as asked; put back as they were after.
class Collecting {
public:
    explicit Collecting(Freeing freeing) : m_enabled(g_GCSettings.enabled)
    {
        GC_Enable(true);
        GC_SetThreadedFreeing(freeing != Freeing::Here);
        if (freeing == Freeing::Thread)
            GC_StartThread();
        GC_SetEngineRoot(GC_ROOT_LAYER_SCRIPT_SELF, g_pGlobalObject);
        GC_SetEngineRoot(GC_ROOT_CAMERA_SELF, g_pGlobalContainer);
    }
    ~Collecting()
    {
        GC_WaitForThread();
        GC_StopThread();
        GC_SetEngineRoot(GC_ROOT_LAYER_SCRIPT_SELF, nullptr);
        GC_SetEngineRoot(GC_ROOT_CAMERA_SELF, nullptr);
        GC_SetThreadedFreeing(true);
        GC_Enable(m_enabled);
    }
    Collecting(const Collecting&) = delete;
    Collecting& operator=(const Collecting&) = delete;

private:
    bool m_enabled;
};

// Compiled code passes array_set a struct member's cell by reference; the
// index's valueOf drops the last reference to the struct, collects and makes
// another struct, whose member may take the freed cell. However the dead
// struct is freed, the reference names nothing by the time array_set
// follows it.
TEST_F(PointerValueTest, ACellWhoseStructACollectionInAConversionFreedIsNoArray)
{
    for (const Freeing freeing : {Freeing::Here, Freeing::Batch, Freeing::Thread}) {
        const std::string where = "freeing " + std::to_string(int(freeing));
        const Collecting collecting(freeing);
        Val holder;
        Val later;
        const ConvertingStruct dropping("valueOf", [&] {
            holder = Real(0);
            GC_Collect(GC_LOAD_GENERATION);
            GC_WaitForThread();
            JS_NewPlainObject(&later.v);
            const Val fresh = ArrayOf({ArrayOf({Real(0)}), Real(0)});
            RValue_Copy(later.v.obj->FindOrAllocMember(kY), &fresh.v);
            return Val(0.0);
        });
        const RValue held[] = {m_array.v, m_struct.v, static_cast<const Val&>(dropping).v};
        const GCHeldValues hold(held, 3);
        // What earlier tests left is freed first: the struct's cell is the
        // one the collection in the conversion hands back.
        GC_Collect(GC_LOAD_GENERATION);
        GC_WaitForThread();
        JS_NewPlainObject(&holder.v);
        RValue* cell = holder.v.obj->FindOrAllocMember(kY);
        {
            const Val member = ArrayOf({ArrayOf({Real(1)}), Real(2)});
            RValue_Copy(cell, &member.v);
        }
        const CellReference reference(cell);
        const GCHeldValues holding(&holder.v, 1);
        EXPECT_EQ(VMTest_Thrown([&] {
                      Call("array_set", {Val(reference.Value()), dropping, Real(999)});
                  }),
                  "array_set :: argument 0 is not an array")
            << where;
        const RValue* b = later.v.obj->FindMember(kY);
        ASSERT_TRUE(b && RValue_Kind(b) == VALUE_ARRAY) << where;
        EXPECT_EQ(RValue_Kind(Array_GetItemPtr(b->arr, 0)), uint32_t(VALUE_ARRAY)) << where;
        ExpectUntouched(where);
    }
}

}  // namespace pointer_value_test
