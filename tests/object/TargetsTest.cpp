// Targets: with-blocks, the instance iterator, variable access by target,
// and deactivation with its deferred list moves.
#include <cstring>
#include <memory>
#include <string>

#include "Files/Code/Code.h"
#include "Files/Code/VM/VM.h"
#include "Files/Code/VM/WithIterator.h"
#include "Files/Code/Value/Array.h"
#include "Files/Object/InstanceIterator.h"
#include "Files/Object/InstanceTarget.h"
#include "Files/Object/Instance_Commands.h"
#include "Files/Variable/Variable_Target.h"
#include "Platform/MemoryManager.h"
#include "tests/support/BytecodeTestSupport.h"
#include "tests/support/InstancesTestSupport.h"

namespace {

using namespace lxdata;

RValue RealValue(double d)
{
    RValue v;
    RValue_SetReal(&v, d);
    return v;
}

// Runs a WithIterator as a with-block would and returns the ids in visiting order. self is a
// by-value copy that Begin and Next overwrite, so the caller's pointer is untouched. A target that
// matches nothing gives an empty vector.
std::vector<int32_t> VisitIds(VXObjectBase* self, double target)
{
    std::vector<int32_t> seen;
    VXObjectBase* other = nullptr;
    const RValue value = RealValue(target);
    WithIterator it;
    // Begin has already put the first instance into self when it returns a positive count, so the
    // body runs once before the first Next; a plain while loop on Next would lose that instance.
    if (WithIterator_Begin(&it, &self, &other, &value) > 0) {
        do {
            seen.push_back(Instance_FromObject(self)->id);
        } while (WithIterator_Next(&it, &self));
    }
    // End is called even when Begin found nothing, and it puts self and other back to what they
    // were before the block.
    WithIterator_End(&it, &self, &other);
    return seen;
}

// Walks the InstanceIterator directly, which hands out instances from first to last. VisitIds
// gives the reverse: where this returns 100002, 100003, 100004, 100001, a with-block starts at
// 100001 and ends at 100002.
std::vector<int32_t> IterateIds(int32_t target, bool includeDeactivated = false)
{
    std::vector<int32_t> ids;
    InstanceIterator it;
    InstanceIterator_Begin(&it, target, nullptr, nullptr, includeDeactivated);
    // The step advances first and then fetches again; a null from Get is the end of the walk.
    for (VXObjectBase* o = InstanceIterator_Get(&it); o; InstanceIterator_Next(&it), o = InstanceIterator_Get(&it))
        ids.push_back(Instance_FromObject(o)->id);
    return ids;
}

// (id) -> whether compiled code's read of the variable on self (-1) succeeded.
void F_TestReadOnSelf(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    RValue out;
    // args[0] carries the variable's slot number as a real, hence the cast. The 1 or 0 reports
    // whether the read succeeded, and the value read is dropped.
    RValue_SetReal(
        &result,
        Variable_GetOnTarget(TARGET_SELF, int32_t(args[0].real), ARRAY_INDEX_NO_INDEX, &out, false, false) ? 1.0 : 0.0);
    RValue_Free(&out);
}

// Runs the assembled text with self and other the instance.
void RunAsInstance(const std::string& text, CInstance* self)
{
    const std::vector<uint32_t> words = Assemble(text);
    const size_t bytes = 4 * words.size();
    // The buffer is told below that it owns its code, so it gets a block of its own from LX_ALLOC
    // and not the storage of the vector, which frees that itself.
    auto* copy = static_cast<uint8_t*>(LX_ALLOC(bytes, false));
    memcpy(copy, words.data(), bytes);
    CCode code(0, 0);
    code.bytecode = new VMBuffer(copy, int32_t(bytes), 0, 0);
    code.bytecode->ownsCode = true;
    code.name = "read_on_self";
    RValue result;
    // The result holds a valid value before the run, so it can be freed afterwards whatever the
    // code returned.
    RValue_SetUndefined(&result);
    VM_Exec(&code, self, self, &result, nullptr, 0, nullptr);
    RValue_Free(&result);
}

class Targets : public InstancesTest {
protected:
    // Objects: 0 parent, 1 child of 0, 2 unrelated. Instances A, B of 0 and
    // C of 1, D of 2.
    void StartFour()
    {
        // The third argument of ObjectNamed is the parent's index. As object 1 is a child of
        // object 0, target 0 covers three instances, 100001 to 100003, and target 2 covers 100004
        // alone.
        Start({ObjectNamed("parent"), ObjectNamed("child", {}, 0), ObjectNamed("other")},
              {RoomWith({Placed(0, 100001), Placed(0, 100002), Placed(1, 100003), Placed(2, 100004)})});
    }
};

TEST_F(Targets, WithOnAnObjectVisitsItsInstancesLastToFirst)
{
    StartFour();
    // C belongs to the child object, yet it counts as an instance of 0 and comes first, as the
    // last in the list. Target -3 takes in every instance, a value such as 100002 picks that one
    // instance, and object 5, which the game lacks, gives none.
    EXPECT_EQ(VisitIds(nullptr, 0), (std::vector<int32_t>{100003, 100002, 100001}));
    EXPECT_EQ(VisitIds(nullptr, -3), (std::vector<int32_t>{100004, 100003, 100002, 100001}));
    EXPECT_EQ(VisitIds(nullptr, 100002), (std::vector<int32_t>{100002}));
    EXPECT_TRUE(VisitIds(nullptr, 5).empty());
    // No list update follows, so this checks that a destroyed instance drops out of both id and
    // object targets at once.
    Command_DestroyInstance(Instance_FindById(100002));
    EXPECT_TRUE(VisitIds(nullptr, 100002).empty());
    EXPECT_EQ(VisitIds(nullptr, 0), (std::vector<int32_t>{100003, 100001}));
}

// Filled by the builtin below and read by WithBodySelves, which clears it before each run so that
// the ids of one loop do not run into those of the next.
std::vector<int32_t> g_WithBodySelves;

// () -> undefined, noting the id of the instance it runs as.
void F_TestNoteWithSelf(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue*)
{
    g_WithBodySelves.push_back(Instance_FromObject(self)->id);
    RValue_SetUndefined(&result);
}

// The ids a bytecode with-block over the target runs its body as, in each
// of the interpreter's loops (fast, debug, generic); they must agree.
std::vector<int32_t> WithBodySelves(int32_t target)
{
    // popenv goes back to body while instances remain. popz drops the undefined that each call
    // leaves, which keeps the stack level from one pass to the next, and the last line returns a
    // plain 0 once the block is over.
    const std::vector<uint32_t> words = Assemble("push.i " + std::to_string(target) +
                                                 "\npushenv end\nbody:\ncall test_note_with_self 0\npopz.v\n"
                                                 "end:\npopenv body\npush.d 0\nconv.d.v\nret.v");
    const size_t bytes = 4 * words.size();
    auto* code = static_cast<uint8_t*>(LX_ALLOC(bytes, false));
    memcpy(code, words.data(), bytes);
    CCode object(0, 0);
    object.bytecode = new VMBuffer(code, int32_t(bytes), 0, 0);
    object.bytecode->ownsCode = true;
    object.name = "with_order";
    std::vector<int32_t> first;
    // One row for each loop, in the order named above: debug off with fast paths, debug on, then
    // both off.
    const struct {
        bool debug;
        bool fast;
    } loops[] = {{false, true}, {true, true}, {false, false}};
    for (const auto [debug, fast] : loops) {
        g_VMDebugLoop = debug;
        g_VMFastPaths = fast;
        g_WithBodySelves.clear();
        RValue result;
        RValue_SetUndefined(&result);
        // The code starts as instance 100004 with no other, whatever the target is, so a test that
        // calls this must leave 100004 alive.
        VM_Exec(&object, Instance_FindById(100004), nullptr, &result, nullptr, 0, nullptr);
        if (first.empty())
            first = g_WithBodySelves;
        EXPECT_EQ(g_WithBodySelves, first) << debug << fast;
    }
    // The two switches are global, so they go back to the fast loop for whatever runs next.
    g_VMDebugLoop = false;
    g_VMFastPaths = true;
    return first;
}

// Two instances run first then second; three or more from the last to the
// first, as the iterator hands them.
TEST_F(Targets, AWithBlockOverTwoInstancesRunsTheFirstThenTheSecond)
{
    StartFour();
    Function_Add("test_note_with_self", F_TestNoteWithSelf, 0, false);
    // Object 0 has three instances here, so the order is from last to first. With 100002 gone two
    // are left, and the same block then runs 100001 before 100003.
    EXPECT_EQ(WithBodySelves(0), (std::vector<int32_t>{100003, 100002, 100001}));
    Command_DestroyInstance(Instance_FindById(100002));
    EXPECT_EQ(WithBodySelves(0), (std::vector<int32_t>{100001, 100003}));
    // The count that matters is that of the target and not of the room: -3 still matches three
    // instances here and goes from the last, although object 0 is already down to two.
    EXPECT_EQ(WithBodySelves(-3), (std::vector<int32_t>{100004, 100003, 100001}));
    Command_DestroyInstance(Instance_FindById(100003));
    EXPECT_EQ(WithBodySelves(-3), (std::vector<int32_t>{100001, 100004}));
    EXPECT_EQ(WithBodySelves(0), (std::vector<int32_t>{100001}));
}

TEST_F(Targets, WithOnSelfAndOtherUsesTheInstancesGiven)
{
    StartFour();
    VXObjectBase* self = Instance_FindById(100001);
    VXObjectBase* other = Instance_FindById(100002);
    const RValue target = RealValue(-2);
    WithIterator it;
    // Target -2 means other. Begin returns a count of 1 and swaps the pair: inside the block self
    // is 100002 and other is 100001, the instance that opened it.
    ASSERT_EQ(WithIterator_Begin(&it, &self, &other, &target), 1);
    EXPECT_EQ(self, Instance_FindById(100002));
    EXPECT_EQ(other, Instance_FindById(100001));
    // One instance was matched, so the first Next ends the walk. self gets its old value back from
    // End, which therefore has to be called even after Next returned false.
    EXPECT_FALSE(WithIterator_Next(&it, &self));
    WithIterator_End(&it, &self, &other);
    EXPECT_EQ(self, Instance_FindById(100001));
}

// Changed into the object and reactivated in this frame: found before the
// lists are updated.
TEST_F(Targets, ObjectTargetsFindPendingChangesAndReactivations)
{
    StartFour();
    CInstance* d = Instance_FindById(100004);
    CInstance* a = Instance_FindById(100001);
    a->Deactivate();
    // The update moves A to the inactive list. An iterator that includes deactivated instances
    // hands those out after the active ones, so 100001 comes last in the second check.
    UpdateActiveLists();
    EXPECT_EQ(IterateIds(0), (std::vector<int32_t>{100002, 100003}));
    EXPECT_EQ(IterateIds(0, true), (std::vector<int32_t>{100002, 100003, 100001}));
    // Neither this nor the change below is followed by an update, so both are still pending when
    // the targets are read. D becomes an instance of object 1 and matches target 0 through the
    // parent.
    a->Activate();
    Command_ChangeInstance(d, 1, false);
    // The object's own list comes first, then the instance that changed into it, then the
    // reactivated one.
    EXPECT_EQ(IterateIds(0), (std::vector<int32_t>{100002, 100003, 100004, 100001}));
    EXPECT_EQ(VisitIds(nullptr, 0), (std::vector<int32_t>{100001, 100004, 100003, 100002}));
    // Resolving an object to one instance takes the last that the iterator hands out, here the
    // pending A, and not the first in the object's list.
    EXPECT_EQ(Instance_ResolveTarget(0), a);
    UpdateActiveLists();
    // The update appends in the other order: the reactivated 100001 goes in before the changed
    // 100004, so the order seen while the moves were pending is not the final one.
    EXPECT_EQ(ObjectIds(0), (std::vector<int32_t>{100002, 100003, 100001, 100004}));
}

TEST_F(Targets, DeactivationMovesOnlyAtTheListUpdate)
{
    StartFour();
    CInstance* b = Instance_FindById(100002);
    // Both calls fall between two updates and cancel out, so B keeps its second place in the
    // active list.
    b->Deactivate();
    b->Activate();
    UpdateActiveLists();
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100001, 100002, 100003, 100004}));
    b->Deactivate();
    // The instance stops being live at once but stays in the active list until the update. Being
    // listed as active is therefore no proof that an instance is live.
    EXPECT_FALSE(b->IsLive());
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100001, 100002, 100003, 100004}));
    UpdateActiveLists();
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100001, 100003, 100004}));
    EXPECT_EQ(InactiveIds(), (std::vector<int32_t>{100002}));
    EXPECT_EQ(ObjectIds(0), (std::vector<int32_t>{100001, 100003}));
    // A deactivated instance can still be found by its id, though it has left the active list and
    // that of its object.
    EXPECT_EQ(Instance_FindById(100002), b);
    b->Activate();
    UpdateActiveLists();
    // This time an update came between the two calls, so B had really left. It is appended at the
    // end, after 100004, and does not return to its old place.
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100001, 100003, 100004, 100002}));
    EXPECT_TRUE(InactiveIds().empty());
    EXPECT_EQ(ObjectIds(0), (std::vector<int32_t>{100001, 100003, 100002}));
}

TEST_F(Targets, ReadsAndWritesByTarget)
{
    StartFour();
    const int32_t score = Variable_FindOrAllocSlot(nullptr, "score");
    RValue value = RealValue(5);
    // A write to an object reaches each of its instances, those of child objects included: the 5
    // is read back below from 100003, an instance of object 1.
    EXPECT_TRUE(Variable_SetOnTarget(0, score, ARRAY_INDEX_NO_INDEX, &value));
    value = RealValue(9);
    EXPECT_TRUE(Variable_SetOnTarget(100004, score, ARRAY_INDEX_NO_INDEX, &value));
    RValue out;
    EXPECT_TRUE(Variable_GetOnTarget(100003, score, ARRAY_INDEX_NO_INDEX, &out, false, false));
    EXPECT_EQ(out.real, 5.0);
    // All: the last live instance with the variable wins.
    EXPECT_TRUE(Variable_GetOnTarget(-3, score, ARRAY_INDEX_NO_INDEX, &out, false, false));
    EXPECT_EQ(out.real, 9.0);
    // Target -4 names no instance. The read still succeeds and gives undefined, whereas the
    // missing id below gives unset.
    EXPECT_TRUE(Variable_GetOnTarget(-4, score, ARRAY_INDEX_NO_INDEX, &out, false, false));
    EXPECT_EQ(RValue_Kind(&out), uint32_t(VALUE_UNDEFINED));
    // A missing instance reads as unset without a message.
    EXPECT_TRUE(Variable_GetOnTarget(100099, score, ARRAY_INDEX_NO_INDEX, &out, false, false));
    EXPECT_EQ(RValue_Kind(&out), uint32_t(VALUE_UNSET));
    EXPECT_TRUE(errors.Messages().empty());
    // A write to a missing instance fails with a message, unlike the read above. An instance id is
    // reported alone; an object index such as 7 is reported with a name as well.
    EXPECT_FALSE(Variable_SetOnTarget(100099, score, ARRAY_INDEX_NO_INDEX, &value));
    EXPECT_EQ(errors.Last(), "Unable to find any instance for object index '100099'");
    EXPECT_FALSE(Variable_SetOnTarget(7, score, ARRAY_INDEX_NO_INDEX, &value));
    EXPECT_EQ(errors.Last(), "Unable to find any instance for object index '7' name '(null)'");
    const int32_t missing = Variable_FindOrAllocSlot(nullptr, "neverSet");
    // Here the instance exists but lacks the variable, so even the read fails. The message gives
    // the target, the slot and the index; -2147483648 is how ARRAY_INDEX_NO_INDEX prints.
    EXPECT_FALSE(Variable_GetOnTarget(100001, missing, ARRAY_INDEX_NO_INDEX, &out, false, false));
    EXPECT_EQ(errors.Last(), "Variable Get 100001 (" + std::to_string(missing) + ", -2147483648)");
    EXPECT_EQ(Instance_ResolveTarget(2), Instance_FindById(100004));
    EXPECT_EQ(Instance_ResolveTarget(100002), Instance_FindById(100002));
    EXPECT_EQ(Instance_ResolveTarget(9), nullptr);
    EXPECT_EQ(errors.Last(), "Unable to find any instance for object index '9' name '(null)'");
}

// An indexed write by object reaches instances that changed into the object
// but not those reactivated in this frame; the plain write reaches both.
TEST_F(Targets, IndexedWritesSkipReactivationsThatPlainWritesReach)
{
    StartFour();
    CInstance* a = Instance_FindById(100001);
    CInstance* d = Instance_FindById(100004);
    a->Deactivate();
    // Without this update the Deactivate above and the Activate below would cancel out, A would
    // never leave its object's list, and the indexed write would have no reactivated instance to
    // skip.
    UpdateActiveLists();
    a->Activate();
    Command_ChangeInstance(d, 0, false);
    const int32_t plain = Variable_FindOrAllocSlot(nullptr, "plain");
    const int32_t indexed = Variable_FindOrAllocSlot(nullptr, "indexed");
    RValue value = RealValue(1);
    Variable_SetOnTarget(0, plain, ARRAY_INDEX_NO_INDEX, &value);
    Variable_SetArrayOnTarget(0, indexed, 0, &value);
    RValue out;
    // Both instances are read directly and not by target, so the checks depend on what each one
    // holds and not on how a target is searched.
    for (CInstance* instance : {a, d}) {
        EXPECT_TRUE(Variable_GetOnObject(instance, plain, ARRAY_INDEX_NO_INDEX, &out, false, false));
    }
    EXPECT_TRUE(Variable_GetOnObject(d, indexed, 0, &out, false, false));
    EXPECT_FALSE(Variable_GetOnObject(a, indexed, 0, &out, false, false));
}

// Outside the interpreter self names no instance; inside, the message names
// the instance the interpreter runs.
TEST_F(Targets, AFailedReadOnSelfNamesTheRunningInstance)
{
    StartFour();
    int32_t builtin = -1;
    // Adds the builtin when its name is not yet known, so a repeated run in one process does not
    // add it twice.
    if (!Function_Find("test_read_on_self", &builtin))
        Function_Add("test_read_on_self", F_TestReadOnSelf, 1, false);
    const int32_t missing = Variable_FindOrAllocSlot(nullptr, "neverSet");
    const std::string tail = " (" + std::to_string(missing) + ", -2147483648)";
    RValue out;
    EXPECT_FALSE(Variable_GetOnTarget(TARGET_SELF, missing, ARRAY_INDEX_NO_INDEX, &out, false, false));
    EXPECT_EQ(errors.Last(), "Variable Get -1" + tail);
    // The slot number travels as a double converted to a variable, which the builtin casts back to
    // an integer. The target is -1 in both reads; what differs is that the interpreter is now
    // running 100003.
    RunAsInstance("push.d " + std::to_string(missing) + "\nconv.d.v\ncall test_read_on_self 1\nret.v",
                  Instance_FindById(100003));
    EXPECT_EQ(errors.Last(), "Variable Get 100003" + tail);
}

TEST_F(Targets, CheckedReadsReportWhatWentWrong)
{
    StartFour();
    const int32_t score = Variable_FindOrAllocSlot(nullptr, "score");
    RValue value = RealValue(12);
    // A alone gets the variable. The read of object 0 below still gives 12, although B and C match
    // that target too and have no score.
    ASSERT_TRUE(Variable_SetOnObject(Instance_FindById(100001), score, ARRAY_INDEX_NO_INDEX, &value));
    RValue out;
    ASSERT_TRUE(Variable_GetChecked(100001, score, ARRAY_INDEX_NO_INDEX, &out));
    EXPECT_EQ(out.real, 12.0);
    ASSERT_TRUE(Variable_GetChecked(0, score, ARRAY_INDEX_NO_INDEX, &out));
    EXPECT_EQ(out.real, 12.0);
    EXPECT_TRUE(errors.Messages().empty());
    // Variable_GetOnTarget accepts a missing instance as unset; the checked read fails and reports
    // it. Object 2 is another case: D exists but lacks the variable, so the message is about the
    // variable.
    EXPECT_FALSE(Variable_GetChecked(100501, score, ARRAY_INDEX_NO_INDEX, &out));
    EXPECT_EQ(errors.Last(), "Unable to find any instance for object index '100501' name '<undefined>'");
    EXPECT_FALSE(Variable_GetChecked(2, score, ARRAY_INDEX_NO_INDEX, &out));
    EXPECT_EQ(errors.Last(), "Variable Get 2 (" + std::to_string(score) + ", -2147483648)");
    const int32_t items = Variable_FindOrAllocSlot(nullptr, "items");
    // Writing index 2 gives the array the elements 0 to 2, so 3 is the first index past its end.
    Variable_SetOnObject(Instance_FindById(100001), items, 2, &value);
    EXPECT_FALSE(Variable_GetChecked(100001, items, 3, &out));
    EXPECT_EQ(errors.Last(),
              "Variable Index [3] out of range [3] - 100001." + std::to_string(items) + "(" + std::to_string(items) +
                  ",3)");
}

}  // namespace
