// Creating, destroying, finding, copying and changing instances through the
// builtin table and the direct entry points, on writer-made rooms with layers.
#include <cstring>
#include <memory>

#include "Files/Code/Code.h"
#include "Files/Code/JS/Exception.h"
#include "Files/Code/JS/JSRuntime.h"
#include "Files/Code/VM/VM.h"
#include "Files/Function/Game/Game_DirectCalls.h"
#include "Files/Function/Game/Game_InstanceResult.h"
#include "Files/Layer/Layer.h"
#include "Files/Run/ErrorReport.h"
#include "Files/Variable/Variable_GameState.h"
#include "Files/Variable/Variable_Rows.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"
#include "tests/support/BytecodeTestSupport.h"
#include "tests/support/GameFnsTestSupport.h"
#include "tests/support/InstancesTestSupport.h"

namespace {

using namespace lxdata;

// Takes the id from the low 32 bits of a ref. The expectations don't stop the test, so an id comes
// back even from a wrong kind, and the caller's own check then fails too. Going through uint32_t
// to int32_t keeps negative ids negative.
int32_t RefId(const Val& value)
{
    EXPECT_EQ(value.Kind(), VALUE_REF);
    // The upper word marks a ref and the lower word is the id: 100001 is held as
    // 0x7FF80000000186A1.
    EXPECT_EQ(uint64_t(value.v.v64) >> 32, 0x7FF80000u);
    return int32_t(uint32_t(value.v.v64));
}

// Adds to the instances fixture the builtin functions and variables that these tests call by name.
// Objects are numbered by their place in the list given to Start, so the first ObjectNamed is
// object 0.
class InstanceBuiltinsTest : public InstancesTest {
protected:
    void SetUp() override
    {
        // The base fixture comes up first and goes down last. What this class adds is built on top
        // of it and freed in reverse order in TearDown.
        InstancesTest::SetUp();
        RegisterGameFamilies();
        Variable_BuiltIn_Init();
        Variable_InitGameState();
    }

    void TearDown() override
    {
        Variable_FreeGameState();
        Variable_BuiltIn_Free();
        InstancesTest::TearDown();
    }

    // A room with an instance layer "Instances" (id 7, depth 100) holding the placed instances.
    static RoomDesc LayeredRoom(std::vector<RoomInstanceDesc> placed)
    {
        // The room holds the full descriptions of the instances, and the layer below refers to
        // them by id alone, so both lists must come from the same placed vector.
        RoomDesc room = RoomWith(placed);
        LayerDesc layer;
        layer.name = "Instances";
        layer.id = 7;
        layer.depth = 100;
        for (const RoomInstanceDesc& instance : placed)
            layer.instances.push_back(instance.id);
        // push_back copies the layer, so its instance list has to be filled before this point.
        room.layers.push_back(layer);
        return room;
    }

    // The pointer is looked up once and may be kept: tests below go on reading an instance through
    // it after instance_destroy, to see that it is no longer live.
    static CInstance* Inst(int32_t id) { return Instance_FindById(id); }
};

TEST_F(InstanceBuiltinsTest, CreatingOnALayerByNameOrIdAndAtADepth)
{
    Start({ObjectNamed("a", {Log(EVENT_CREATE, 0, "create")})}, {LayeredRoom({})});
    // The third argument picks the layer by its kind: a string is looked up as a name, while the
    // number 7 on the next line is looked up as a layer id.
    const int32_t byName = RefId(Call("instance_create_layer", {Real(10), Real(20), Str("Instances"), Real(0)}));
    const int32_t byId = RefId(Call("instance_create_layer", {Real(30), Real(40), Real(7), Real(0)}));
    const int32_t atDepth = RefId(Call("instance_create_depth", {Real(50), Real(60), Real(-3), Real(0)}));
    // Stops the test on a failed creation, since the expectations below dereference these
    // instances.
    for (int32_t id : {byName, byId, atDepth})
        ASSERT_NE(Inst(id), nullptr) << id;
    EXPECT_EQ(Inst(byName)->x, 10);
    // The call gave no depth, so 100 can only have come from the layer.
    EXPECT_EQ(Inst(byName)->depth, 100);
    EXPECT_EQ(Inst(byId)->y, 40);
    // No layer of the room lies at depth -3; the instance still gets exactly the depth asked for.
    EXPECT_EQ(Inst(atDepth)->depth, -3);
    EXPECT_TRUE(Inst(atDepth)->instanceFlags & INSTANCE_FLAG_CREATED);
    // Each call runs its create event once, and the log keeps the order of the three calls.
    EXPECT_EQ(g_TestEvents.log,
              (std::vector<std::string>{"create:" + std::to_string(byName), "create:" + std::to_string(byId),
                                        "create:" + std::to_string(atDepth)}));
}

TEST_F(InstanceBuiltinsTest, FailedCreationsGiveNoone)
{
    // Object 0 is the sole object, which makes 42 below an object that does not exist. The placed
    // instance acts as the caller that a wrong result could harm.
    Start({ObjectNamed("a")}, {LayeredRoom({Placed(0, 100001)})});
    CInstance* caller = Inst(100001);
    EXPECT_EQ(RefId(CallOn(caller, caller, "instance_create_layer", {Real(0), Real(0), Str("Nope"), Real(0)})),
              INSTANCE_NOONE);
    EXPECT_EQ(errors.Last(), "instance_create_layer :: specified layer \"Nope\" does not exist");
    // An unknown layer id is reported on the error console, unlike the unknown name above, whose
    // message arrives through errors. Both calls still return a ref to noone.
    EXPECT_EQ(RefId(CallOn(caller, caller, "instance_create_layer", {Real(0), Real(0), Real(99), Real(0)})),
              INSTANCE_NOONE);
    EXPECT_EQ(consoles.error.Text(), "Specified layer does not exist\n");

    // A ref of -1 would read as self below and destroy the caller.
    const Val missing = CallOn(caller, caller, "instance_create_depth", {Real(0), Real(0), Real(0), Real(42)});
    EXPECT_EQ(errors.Last(), "Creating instance for non-existing object: 42");
    EXPECT_EQ(RefId(missing), INSTANCE_NOONE);
    EXPECT_EQ(Number(CallOn(caller, caller, "instance_exists", {missing})), 0);
    // The failed result is passed straight on, as a game script would do. It must destroy nothing,
    // and above all not the caller.
    CallOn(caller, caller, "instance_destroy", {missing});
    EXPECT_TRUE(caller->IsLive());
}

TEST_F(InstanceBuiltinsTest, TheFifthArgumentIsSeenByCreateButNotByPreCreate)
{
    // Static, so the event handlers can reach it without capturing it. It outlives the test, hence
    // the clear when the test runs again in one process.
    static std::vector<std::string> seen;
    seen.clear();
    // Builds one handler per event. The tag is captured as a pointer, which holds because both
    // callers pass string literals.
    auto look = [](const char* when) {
        return [when](CInstance* self, VXObjectBase*) {
            const Val hp = CallOn(self, self, "variable_instance_get", {Real(-1), Str("hp")});
            // A variable that is not set yet does not read as a real and is logged as "-", so
            // "pre:-" shows that the struct had not been applied when pre-create ran.
            seen.push_back(std::string(when) + ":" + (hp.Kind() == VALUE_REAL ? std::to_string(int(hp.v.real)) : "-"));
        };
    };
    Start({ObjectNamed("a", {On(EVENT_PRE_CREATE, 0, look("pre")), On(EVENT_CREATE, 0, look("create"))})},
          {LayeredRoom({})});
    Val s;
    RValue_NewStruct(&s.v);
    s.v.obj->SetupAsStruct();
    Call("variable_struct_set", {s, Str("hp"), Real(8)});
    // A builtin variable in the struct beats the position argument: x is passed as 1 below but
    // ends at 70.
    Call("variable_struct_set", {s, Str("x"), Real(70)});
    const int32_t id = RefId(Call("instance_create_depth", {Real(1), Real(2), Real(0), Real(0), s}));
    EXPECT_EQ(seen, (std::vector<std::string>{"pre:-", "create:8"}));
    EXPECT_EQ(Inst(id)->x, 70);

    // A fifth argument of any other kind, here the number 5, is reported as an error.
    Call("instance_create_depth", {Real(1), Real(2), Real(0), Real(0), Real(5)});
    EXPECT_EQ(errors.Last(), "argument 5 needs to be a struct");
}

TEST_F(InstanceBuiltinsTest, DestroyingSelfOthersAndInsideEvents)
{
    // Object 0 logs its destroy and clean-up events, and its user event destroys the instance that
    // runs it, so a destroy can be tried from inside a running event.
    ObjectDesc a = ObjectNamed("a",
                               {Log(EVENT_DESTROY, 0, "destroy"), Log(EVENT_CLEAN_UP, 0, "cleanup"),
                                On(EVENT_OTHER, EVENT_OTHER_USER0, [](CInstance* self, VXObjectBase* other) {
                                    // A destroy event that counts itself still alive.
                                    CallOn(self, other, "instance_destroy");
                                })});
    Start({a, ObjectNamed("b")},
          {LayeredRoom({Placed(0, 100001), Placed(0, 100002), Placed(0, 100003), Placed(1, 100004)})});
    CInstance* first = Inst(100001);
    // Without arguments the builtin destroys self.
    CallOn(first, first, "instance_destroy");
    EXPECT_FALSE(first->IsLive());
    EXPECT_EQ(Number(CallOn(first, first, "instance_exists", {Real(100001)})), 0);

    // A false second argument leaves out the destroy event but not the clean-up: 100002 appears in
    // the log with its clean-up alone.
    Call("instance_destroy", {Real(100002), Bool(false)});
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"destroy:100001", "cleanup:100001", "cleanup:100002"}));

    CInstance* third = Inst(100003);
    Event_User(third, third, 0);
    EXPECT_FALSE(third->IsLive());
    // All three instances of object 0 are now gone, while 100004 of object 1 is untouched.
    // Undefined names no instance and counts as not existing.
    EXPECT_EQ(Number(Call("instance_exists", {Real(0)})), 0);
    EXPECT_EQ(Number(Call("instance_exists", {Real(1)})), 1);
    EXPECT_EQ(Number(Call("instance_exists", {Undefined()})), 0);

    // Destroying again changes nothing.
    const size_t logged = g_TestEvents.log.size();
    // Object 0 has no live instance left, so neither event may be logged a second time.
    Call("instance_destroy", {Real(0)});
    EXPECT_EQ(g_TestEvents.log.size(), logged);
}

TEST_F(InstanceBuiltinsTest, TheDirectEntriesAgreeWithTheBuiltins)
{
    Start({ObjectNamed("a", {Log(EVENT_DESTROY, 0, "destroy")})},
          {LayeredRoom({Placed(0, 100001), Placed(0, 100002)})});
    CInstance* self = Inst(100001);
    // The direct entry reads the same special numbers as the builtin: -1 is self, and -4 matches
    // no instance.
    EXPECT_TRUE(LXL_instance_exists(self, self, -1));
    EXPECT_TRUE(LXL_instance_exists(self, self, 100002));
    EXPECT_FALSE(LXL_instance_exists(self, self, -4));
    Val target = Real(100002);
    Val runEvent = Bool(false);
    // The entry takes pointers to the values, so target and runEvent must stay in scope until the
    // call returns.
    RValue* args[] = {&target.v, &runEvent.v};
    LXL_instance_destroy(self, self, 2, args);
    EXPECT_FALSE(LXL_instance_exists(self, self, 100002));
    // With a count of zero the argument array is not needed and may be null; self is destroyed,
    // this time with its event. The log therefore names 100001 and not 100002.
    LXL_instance_destroy(self, self, 0, nullptr);
    EXPECT_FALSE(LXL_instance_exists(self, self, -1));
    EXPECT_EQ(g_TestEvents.log, std::vector<std::string>{"destroy:100001"});
}

TEST_F(InstanceBuiltinsTest, FindingTheNthLiveInstance)
{
    // The last argument makes object 0 the parent of b, so instance 100002 is found under object 1
    // and under object 0 as well.
    Start({ObjectNamed("a"), ObjectNamed("b", {}, 0)},
          {LayeredRoom({Placed(0, 100001), Placed(1, 100002), Placed(0, 100003)})});
    // A destroyed instance gives up its place at once, before any frame end: index 0 of object 0
    // moves on from 100001 to 100002.
    Call("instance_destroy", {Real(100001)});
    struct Case {
        double object, n;
        int32_t expected;
    };
    // The object's list holds its descendants' instances too, in the list's order.
    const Case cases[] = {{0, 0, 100002},         {0, 1, 100003},          {0, 2, INSTANCE_NOONE}, {1, 0, 100002},
                          {1, 1, INSTANCE_NOONE}, {0, -1, INSTANCE_NOONE}, {7, 0, INSTANCE_NOONE}};
    for (const Case& c : cases) {
        const Val found = Call("instance_find", {Real(c.object), Real(c.n)});
        // A hit is a ref and a miss is a plain number, so the id is read in whichever form came
        // back.
        const int32_t id = found.Kind() == VALUE_REF ? RefId(found) : int32_t(Number(found));
        EXPECT_EQ(id, c.expected) << c.object << " " << c.n;
        // A miss is a real here, whereas a failed creation returns noone as a ref. Scripts can
        // tell the two kinds apart, so the kind is checked and not just the number.
        if (c.expected == INSTANCE_NOONE) {
            EXPECT_EQ(found.Kind(), VALUE_REAL);
        }
    }
}

TEST_F(InstanceBuiltinsTest, CountsNearestAndFurthest)
{
    // Starts at -1, which no count can be, so the check at the end also fails if the destroy event
    // never ran.
    static double countInDestroy = -1;
    Start({ObjectNamed("a",
                       {On(EVENT_DESTROY, 0,
                           [](CInstance* self, VXObjectBase* other) {
                               // While its destroy event runs, the instance still counts itself,
                               // so this stores 1.
                               countInDestroy = Number(CallOn(self, other, "instance_number", {Real(-1)}));
                           })}),
           ObjectNamed("b")},
          {LayeredRoom({Placed(0, 100001, 10, 10), Placed(0, 100002, 40, 10), Placed(1, 100003, 100, 100)})});
    CInstance* first = Inst(100001);
    CInstance* third = Inst(100003);
    struct Case {
        double target, expected;
    };
    // An object counts its instances, -3 counts those of both objects, an instance id counts as 1,
    // and the unknown object 9 gives 0.
    for (const Case& c : {Case{0, 2}, Case{1, 1}, Case{-3, 3}, Case{100002, 1}, Case{9, 0}})
        EXPECT_EQ(Number(CallOn(first, third, "instance_number", {Real(c.target)})), c.expected) << c.target;
    EXPECT_EQ(Number(CallOn(first, third, "instance_number", {Real(-1)})), 1);
    // -2 means the other instance; with none given the count is 0 and not an error.
    EXPECT_EQ(Number(CallOn(first, nullptr, "instance_number", {Real(-2)})), 0);

    // From (30, 10), 100002 lies 10 away and 100001 lies 20 away. Seen from the same point, 100003
    // at (100, 100) is about 114 away and so is the furthest of all.
    EXPECT_EQ(RefId(Call("instance_nearest", {Real(30), Real(10), Real(0)})), 100002);
    EXPECT_EQ(RefId(Call("instance_furthest", {Real(30), Real(10), Real(-3)})), 100003);
    // The id of a live instance is not accepted as the target here: the result is noone, as a
    // plain real.
    const Val none = Call("instance_nearest", {Real(0), Real(0), Real(100001)});
    EXPECT_EQ(none.Kind(), VALUE_REAL);
    EXPECT_EQ(Number(none), INSTANCE_NOONE);

    CallOn(first, first, "instance_destroy");
    EXPECT_EQ(countInDestroy, 1);
    // Once the destroy is over the instance is no longer counted, which leaves 100002 alone.
    EXPECT_EQ(Number(Call("instance_number", {Real(0)})), 1);
}

TEST_F(InstanceBuiltinsTest, CopiesWithAndWithoutTheirEvents)
{
    Start({ObjectNamed("a", {Log(EVENT_PRE_CREATE, 0, "pre"), Log(EVENT_CREATE, 0, "create")})},
          {LayeredRoom({Placed(0, 100001, 12, 34)})});
    // The placed instance logged its own events when the room started; they are dropped so that
    // the log holds what the copies cause.
    g_TestEvents.log.clear();
    CInstance* self = Inst(100001);
    // A variable set at run time, to show that copies carry more than the builtin x and y.
    CallOn(self, self, "variable_instance_set", {Real(-1), Str("hp"), Real(5)});
    const int32_t quiet = RefId(CallOn(self, self, "instance_copy", {Bool(false)}));
    EXPECT_TRUE(g_TestEvents.log.empty());
    const int32_t loud = RefId(CallOn(self, self, "instance_copy", {Bool(true)}));
    // The events run on the copy and not on its source, so both entries carry the new id.
    EXPECT_EQ(g_TestEvents.log,
              (std::vector<std::string>{"pre:" + std::to_string(loud), "create:" + std::to_string(loud)}));
    for (int32_t id : {quiet, loud}) {
        CInstance* copy = Inst(id);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(id, 100001);
        EXPECT_EQ(copy->x, 12);
        EXPECT_EQ(copy->y, 34);
        EXPECT_EQ(Number(Call("variable_instance_get", {Real(id), Str("hp")})), 5);
    }
    // The source and its two copies are all listed with their object.
    EXPECT_EQ(ObjectIds(0).size(), 3u);
    EXPECT_EQ(Number(Call("instance_exists", {Real(quiet)})), 1);

    // A copy of an instance held by the collision tree has no tree entry of its own.
    self->instanceFlags |= INSTANCE_FLAG_IN_COLLISION_TREE;
    const int32_t treeCopy = RefId(CallOn(self, self, "instance_copy", {Bool(false)}));
    EXPECT_FALSE(Inst(treeCopy)->instanceFlags & INSTANCE_FLAG_IN_COLLISION_TREE);
    // The mark was set by hand for this check, so it is taken off again before the fixture tears
    // the instance down.
    self->instanceFlags &= ~INSTANCE_FLAG_IN_COLLISION_TREE;
}

TEST_F(InstanceBuiltinsTest, ChangingObjectAndReadingInstanceIds)
{
    Start(
        {ObjectNamed("a", {Log(EVENT_DESTROY, 0, "a-destroy")}), ObjectNamed("b", {Log(EVENT_CREATE, 0, "b-create")})},
        {LayeredRoom({Placed(0, 100001), Placed(0, 100002)})});
    g_TestEvents.log.clear();
    CInstance* self = Inst(100001);
    // The instance keeps its id and changes its object. With true, the old object's destroy event
    // runs first and then the new object's create event, both on 100001.
    CallOn(self, self, "instance_change", {Real(1), Bool(true)});
    EXPECT_EQ(self->objectIndex, 1);
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"a-destroy:100001", "b-create:100001"}));

    EXPECT_EQ(Number(Call("instance_id_get", {Real(0)})), ActiveIds()[0]);
    // The room has two instances, so index 5 is past the end and gives noone as a plain number.
    EXPECT_EQ(Number(Call("instance_id_get", {Real(5)})), INSTANCE_NOONE);
}

// A code object over the assembled text, its builtin calls bound by name
// and its locals 0 and 1 in its frame's slots.
std::unique_ptr<CCode> Assembled(const std::string& text)
{
    // The assembler yields 32-bit words, while the buffer takes its size in bytes, hence the
    // factor of 4.
    const std::vector<uint32_t> assembled = Assemble(text);
    const size_t bytes = 4 * assembled.size();
    // The words are copied into a block of their own because the vector dies on return. ownsCode
    // below hands that block over to the buffer.
    auto* words = static_cast<uint8_t*>(LX_ALLOC(bytes, false));
    memcpy(words, assembled.data(), bytes);
    auto code = std::make_unique<CCode>(0, 0);
    code->bytecode = new VMBuffer(words, int32_t(bytes), 0, 0);
    code->bytecode->ownsCode = true;
    code->name = "destroyed_self";
    code->localsCount = 2;
    return code;
}

// () -> undefined, after a collection of the youngest generation alone.
void F_TestCollectYoung(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // Waiting for the collector's thread means the collection is over before the script takes its
    // next step, so a struct dropped by mistake is already gone when it is next read.
    GC_Collect(0);
    GC_WaitForThread();
    RValue_SetUndefined(&result);
}

// The ids a program names, spelt into its text in place of the words.
std::string WithIds(std::string text, const std::vector<std::pair<std::string, int32_t>>& ids)
{
    // Every occurrence of a word is replaced. The search resumes where the number was written, and
    // it ends because digits never match a word of capital letters.
    for (const auto& [word, id] : ids) {
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at))
            text.replace(at, word.size(), std::to_string(id));
    }
    return text;
}

// The interpreter's loops by name: whether the debug loop runs and whether
// the fast loop takes its inline forms.
struct Loop {
    const char* name;
    bool debug;
    bool fast;
};
// The first entry has the same settings that RunIn puts back after each run.
const Loop kLoops[] = {{"fast", false, true}, {"debug", true, true}, {"generic", false, false}};

// The run's value as a whole number, or the message of the error it raised.
std::string RunIn(const Loop& loop, CCode* code, CInstance* self)
{
    // Both switches are globals, so they are set before the run and restored after it, whether the
    // script returned or raised an error.
    g_VMDebugLoop = loop.debug;
    g_VMFastPaths = loop.fast;
    std::string outcome;
    try {
        Val result;
        VM_Exec(code, self, self, &result.v, nullptr, 0, nullptr);
        // The total is a double and is cut to a whole number, so 1234.0 becomes "1234" and
        // compares as text with the expected outcome.
        outcome = result.Kind() == VALUE_REAL ? std::to_string(int64_t(result.v.real)) : "not a real";
    } catch (const VXLXLException& raised) {
        const RValue* message = VXObjectBase_FindMemberByName(raised.value.obj, "message");
        outcome = "error " + std::string(RValue_Text(message) ? RValue_Text(message) : "");
    }
    g_VMDebugLoop = false;
    g_VMFastPaths = true;
    // A raised error stays recorded in these globals after the catch. They are reset so that the
    // next loop does not start with an exception pending.
    RValue_Free(&g_ExceptionValue);
    RValue_SetUndefined(&g_ExceptionValue);
    g_ExceptionPending = false;
    g_ExceptionUnwinding = false;
    g_ErrorPending = false;
    return outcome;
}

// The destroy event: total gains 1000, and forty new variables grow the
// instance's member map so that the places the reads remember move, before a
// whole collection.
void DestroyEvent(CInstance* self, VXObjectBase*)
{
    // Logged without an id, since each loop runs on a new instance and the same expected log has
    // to fit them all.
    g_TestEvents.log.push_back("destroy");
    const int32_t total = Variable_FindOrAllocSlot(nullptr, "total");
    RValue value;
    Variable_GetOnObject(self, total, ARRAY_INDEX_NO_INDEX, &value, false, false);
    // The script has stored a number in total before it destroys self, so the value read here is a
    // real and can be added to.
    RValue_SetReal(&value, value.real + 1000);
    Variable_SetOnObject(self, total, ARRAY_INDEX_NO_INDEX, &value);
    for (int i = 0; i < 40; ++i) {
        const std::string name = "extra" + std::to_string(i);
        Variable_SetOnObject(self, Variable_FindOrAllocSlot(nullptr, name.c_str()), ARRAY_INDEX_NO_INDEX, &value);
    }
    // Runs in the middle of the script's instance_destroy call, so the destroyed instance must
    // survive a whole collection while the script still uses it.
    GC_Collect(GC_LOAD_GENERATION);
    GC_WaitForThread();
}

// From i = 10 on, each pass destroys self again; total ends at 0 + ... + 19
// + 1000, x at 5 + 20 and the last struct's total at 19.
const char* kDestroyingLoop = R"(
    push.d 0
    conv.d.v
    pop.v.v -1 TOTAL
    push.d 0
    conv.d.v
    pop.v.v -7 1
loop:
    pushl 1
    push.d 20
    set.d.v 1
    bf done
    pushl 1
    push.d 10
    set.d.v 5
    bf carry
    call instance_destroy 0
    popz.v
carry:
    push.v -1 TOTAL
    pushl 1
    add.v.v
    pop.v.v -1 TOTAL
    push.v -1 XPOS
    push.d 1
    add.d.v
    pop.v.v -1 XPOS
    call @@NewObject@@ 0
    pop.v.v -1 HELD
    pushl 1
    push.v -1 HELD
    pop.v.v -9 TOTAL
    call test_collect_young 0
    popz.v
    pushl 1
    push.d 1
    add.d.v
    pop.v.v -7 1
    b loop
done:
    push.v -1 HELD
    push.v -9 TOTAL
    push.v -1 TOTAL
    add.v.v
    push.v -1 XPOS
    add.v.v
    ret.v
)";

// A variable of self the destroyed instance never had.
const char* kDestroyedThenUnsetRead = R"(
    push.d 1
    conv.d.v
    pop.v.v -1 TOTAL
    call instance_destroy 0
    popz.v
    push.v -1 TOTAL
    push.v -1 NEVER
    add.v.v
    ret.v
)";

// A script on an instance destroys it, then goes on reading and storing its
// variables, a builtin one among them, and hangs fresh structs on it between
// young collections. The fast, debug and generic loops give the same result
// or error, the destroy event runs once, the instance outlives the script
// and the purge at frame end hands it to the collector.
TEST_F(InstanceBuiltinsTest, AScriptDestroyingItsSelfRunsAlikeInAllThreeLoops)
{
    int32_t id = -1;
    // Functions stay registered after a test ends, so each is looked up first and added just once
    // per process.
    if (!Function_Find("test_collect_young", &id))
        Function_Add("test_collect_young", F_TestCollectYoung, 0, false);
    if (!Function_Find("@@NewObject@@", &id))
        JSRuntime_RegisterBuiltins();
    Start({ObjectNamed("a", {On(EVENT_DESTROY, 0, DestroyEvent)})}, {LayeredRoom({})});
    // The ids are needed before assembly, because the programs carry them as numbers. x is found
    // in the builtin variable table; the other three get ordinary slots.
    const std::vector<std::pair<std::string, int32_t>> ids = {{"TOTAL", Variable_FindOrAllocSlot(nullptr, "total")},
                                                              {"HELD", Variable_FindOrAllocSlot(nullptr, "held")},
                                                              {"NEVER", Variable_FindOrAllocSlot(nullptr, "never_set")},
                                                              {"XPOS", Variable_BuiltIn_Find("x")}};
    ErrorReport_Init();
    // SELF in an expected error stands for the instance's id.
    const std::pair<const char*, const char*> cases[] = {
        {kDestroyingLoop, "1234"},
        {kDestroyedThenUnsetRead, "error Push :: Execution Error - Variable Get SELF.never_set(NEVER, -2147483648)"}};
    // In the first program i runs from 0 to 19: the sum 190 plus 1000 from the destroy event is
    // 1190, x is 25 and the last struct holds 19, which makes 1234. In the second, total can still
    // be read after the destroy, and the read of never_set raises the error.
    for (const auto& [program, expected] : cases) {
        const std::unique_ptr<CCode> code = Assembled(WithIds(program, ids));
        for (const Loop& loop : kLoops) {
            g_TestEvents.log.clear();
            // Each loop needs a new instance, because the script destroys the one it is given. It
            // starts at x = 5, from which the twenty passes bring it to 25.
            CInstance* self = Command_CreateInstanceDepth(0, 5, 0, 0, nullptr, nullptr);
            // The weak reference watches the instance without keeping it alive. It is a root
            // itself, so it outlasts the collections and can be read after the instance has gone.
            CWeakRef* weak = WeakRef_Create(self);
            GC_AddRoot(weak);
            // Old enough that a young collection keeps a struct stored in
            // it only through the store's barrier.
            for (int i = 0; i < 3; ++i)
                GC_Collect(GC_LOAD_GENERATION);
            std::vector<std::pair<std::string, int32_t>> named = ids;
            // The id differs from loop to loop, so SELF is added to a copy of the list for each
            // run.
            named.emplace_back("SELF", self->id);
            EXPECT_EQ(RunIn(loop, code.get(), self), WithIds(expected, named)) << loop.name;
            // The first program calls instance_destroy on ten passes, for i from 10 to 19, yet the
            // event may be logged once.
            EXPECT_EQ(g_TestEvents.log, std::vector<std::string>{"destroy"}) << loop.name;
            EXPECT_EQ(weak->target, self) << loop.name;
            Room_Current->DeleteMarkedInstances(false);
            GC_Collect(GC_LOAD_GENERATION);
            GC_WaitForThread();
            EXPECT_EQ(weak->target, nullptr) << loop.name;
            // Taking the root away lets the collector reclaim the weak reference, which has done
            // its work for this loop.
            GC_RemoveRoot(weak);
        }
    }
}

}  // namespace
