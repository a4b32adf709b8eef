// Loading a snapshot into the running room: managed instances made since go
// without their Destroy event, destroyed ones come back, removed ones are
// made again, and everything unmanaged or newer is left alone; structs still
// held where the save found them keep their identity. Then the check of
// persistent instances' references.
#include <algorithm>

#include "Files/Code/Variable/Variable_Named.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/InstanceTarget.h"
#include "Files/Object/Instance_Destroy.h"
#include "Files/Object/Instance_Lists.h"
#include "multiplayer/RollbackRefCheck.h"
#include "tests/multiplayer/RollbackStateTestSupport.h"

namespace {

using namespace rollbackstate;

int32_t RefId(const Val& value)
{
    // The instance id is the low 32 bits of the reference; the cast to uint32_t drops the tag
    // above them.
    return int32_t(uint32_t(value.v.v64));
}

Val RefTo(int32_t id)
{
    // The id goes through uint32_t so that a negative one would not spread its sign over the tag
    // bits.
    return Typed(VALUE_REF, int64_t(kInstanceRefTag | uint32_t(id)));
}

// How many instances the id map holds under the id.
int32_t MapEntries(int32_t id)
{
    // The whole map is walked because a lookup by id gives one instance and would hide a second
    // entry under the same id. After a restore the count must be 1: neither lost nor doubled.
    int32_t count = 0;
    Instance_ForEachInMap([&](CInstance* instance) { count += instance->id == id ? 1 : 0; });
    return count;
}

// The room starts before rollback is switched on, and the frame number is then set to 5. That is
// the frame the tests save in; those that move on use 6.
class RollbackRestoreTest : public RollbackStateTest {
protected:
    void StartManaged(std::vector<lxdata::RoomInstanceDesc> placed)
    {
        StartWith(placed);
        Run_SetRollbackActive(true);
        Run_SetFrameNumber(5);
    }
};

TEST_F(RollbackRestoreTest, AnInstanceMadeAfterTheSaveGoesWithItsCleanUpAndWithoutItsDestroy)
{
    StartManaged({Placed(kManaged, 100001)});
    const Snapshot snapshot = Save();
    Run_SetFrameNumber(6);
    const int32_t made = RefId(Call("instance_create_depth", {Real(0), Real(0), Real(0), Real(kManaged)}));
    // Clearing the log here leaves only the events that the load itself runs, so the exact
    // comparison below also proves that no Destroy event was logged.
    g_TestEvents.log.clear();

    ASSERT_TRUE(Load(snapshot));
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"cleanup:" + std::to_string(made)}));
    EXPECT_FALSE(Exists(made));
    EXPECT_TRUE(Exists(100001));
    EXPECT_EQ(consoles.error.Text(), "");
}

// Managed instances that the Clean Up events of the restore make are not in
// the restored frame either: they go too, with their own Clean Up; a chain
// that would never end goes without it past as many rounds as events nest.
TEST_F(RollbackRestoreTest, ManagedInstancesMadeByTheRestoresCleanUpEventsGoToo)
{
    // With a chain of 2, the first Clean Up makes one more instance and the second makes none, so
    // two run. A chain of 1000 outlasts the limit, and the count stops at EVENT_MAX_NESTING + 1.
    for (const int32_t chain : {2, 1000}) {
        SCOPED_TRACE(chain);
        int32_t made = 0;
        // The handler holds made by reference and counts every Clean Up, including those at the
        // end of the room, so made has to stay in scope until that has run.
        managedCleanUp = [&made, chain](CInstance* self, VXObjectBase*) {
            g_TestEvents.log.push_back("cleanup:" + std::to_string(self->id));
            if (++made < chain)
                Call("instance_create_depth", {Real(0), Real(0), Real(0), Real(kManaged)});
        };
        StartManaged({Placed(kManaged, 100001)});
        const Snapshot snapshot = Save();
        Run_SetFrameNumber(6);
        Call("instance_create_depth", {Real(0), Real(0), Real(0), Real(kManaged)});
        g_TestEvents.log.clear();

        ASSERT_TRUE(Load(snapshot));
        const auto cleanUps = std::count_if(g_TestEvents.log.begin(), g_TestEvents.log.end(),
                                            [](const std::string& line) { return line.starts_with("cleanup:"); });
        EXPECT_EQ(cleanUps, std::min(chain, EVENT_MAX_NESTING + 1));
        std::vector<int32_t> live;
        // The list can still hold instances that are marked and waiting for the purge, so only
        // live ones are compared.
        for (const int32_t id : ActiveIds()) {
            if (Find(id)->IsLive())
                live.push_back(id);
        }
        EXPECT_EQ(live, std::vector<int32_t>{100001});
        // With made at chain the next increment is already past the limit, so the Clean Up events
        // that TearDown causes create nothing.
        made = chain;  // the room's end runs Clean Up events too
        TearDown();
        // Each chain gets a fresh room this way, and after the last one the fixture is set up
        // again for the TearDown that GoogleTest runs itself.
        SetUp();
    }
}

// An unsaved instance whose destroy is refused (deactivated since the save)
// is tried once: the restore ends.
TEST_F(RollbackRestoreTest, AnUnsavedInstanceWhoseDestroyIsRefusedIsTriedOnce)
{
    StartManaged({Placed(kManaged, 100001)});
    const Snapshot snapshot = Save();
    Run_SetFrameNumber(6);
    const int32_t made = RefId(Call("instance_create_depth", {Real(0), Real(0), Real(0), Real(kManaged)}));
    // The instance is only marked here, as ProcessActivation is not called. Its destroy is
    // refused, so no Clean Up is logged, and a restore that kept retrying until nothing unsaved
    // was left would never finish.
    Find(made)->Deactivate();
    g_TestEvents.log.clear();

    ASSERT_TRUE(Load(snapshot));
    EXPECT_TRUE(g_TestEvents.log.empty());
    EXPECT_TRUE(Exists(100001));
}

TEST_F(RollbackRestoreTest, AnInstanceDestroyedAfterTheSaveComesBackWithoutItsDestroyMark)
{
    StartManaged({Placed(kManaged, 100001)});
    // The count of waiting destroys is taken before the save. The load must bring it back to this
    // number, or the destroy it called off would still be counted.
    const int32_t waiting = g_DeferredDestroyCount;
    const Snapshot snapshot = Save();
    Run_SetFrameNumber(6);
    CInstance* instance = Find(100001);
    // While rollback is active instance_destroy only defers the destroy, so the instance is still
    // there and the load can take the mark off again. The pointer stays the same and no event
    // runs.
    CallOn(instance, instance, "instance_destroy", {});
    ASSERT_TRUE(instance->instanceFlags & INSTANCE_FLAG_DESTROY_DEFERRED);

    ASSERT_TRUE(Load(snapshot));
    EXPECT_EQ(Find(100001), instance);
    EXPECT_TRUE(instance->IsLive());
    EXPECT_FALSE(instance->instanceFlags & INSTANCE_FLAG_DEFERRED_RUNS_DESTROY);
    EXPECT_EQ(g_DeferredDestroyCount, waiting);
    EXPECT_TRUE(g_TestEvents.log.empty());
}

TEST_F(RollbackRestoreTest, AnInstanceWhoseDestroyWasDueByTheSavedFrameIsLeftAlone)
{
    StartManaged({Placed(kManaged, 100001), Placed(kManaged, 100002)});
    CInstance* doomed = Find(100002);
    // Here the destroy is asked for before the save, unlike in the test above, so the saved frame
    // already counts the instance as going.
    CallOn(doomed, doomed, "instance_destroy", {});
    const Snapshot snapshot = Save();
    // The id block is a count followed by the ids, each an int32_t: one id, 100001. The doomed
    // instance is not part of the save.
    EXPECT_EQ(snapshot.ids, Bytes().Put<int32_t>(1).Put<int32_t>(100001).data);
    Run_SetFrameNumber(6);

    ASSERT_TRUE(Load(snapshot));
    EXPECT_EQ(Find(100002), doomed);
    // Masking both flags checks two things at once: the destroy is still waiting, and it has not
    // been carried out. The load also must not treat the instance as one made since the save and
    // remove it.
    EXPECT_EQ(doomed->instanceFlags & (INSTANCE_FLAG_DESTROY_DEFERRED | INSTANCE_FLAG_DELETED),
              INSTANCE_FLAG_DESTROY_DEFERRED);
    // The destroy was asked for in frame 5, and loading in frame 6 must not move it.
    EXPECT_EQ(doomed->deferredDestroyFrame, 5);
    EXPECT_TRUE(g_TestEvents.log.empty());
}

TEST_F(RollbackRestoreTest, ARemovedInstanceIsMadeAgainAfterTheReportAndReferencesFindIt)
{
    StartManaged({Placed(kManaged, 100001), Placed(kManaged, 100002, 70, 80)});
    // The reference holds only the id, not the address. That is why it can find the instance the
    // load makes anew under the same id, with no change to the variable.
    SetVariable(Find(100001), "ref", RefTo(100002));
    SetVariable(Find(100002), "hp", Real(3));
    const Snapshot snapshot = Save();
    Remove(100002);

    ASSERT_TRUE(Load(snapshot));
    EXPECT_EQ(consoles.error.Text(), "Trying to resurrect an instance which has been deleted!\n");
    CInstance* again = Find(100002);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->objectIndex, kManaged);
    EXPECT_EQ(again->x, 70.0f);
    EXPECT_EQ(again->y, 80.0f);
    // The position and the variable both come from the saved record, as no Create event runs that
    // could set them.
    EXPECT_EQ(Variable(again, "hp")->real, 3.0);
    EXPECT_TRUE(g_TestEvents.log.empty()) << "no Create event";
    EXPECT_EQ(Layer_GetInstanceLayerId(Room_Current, 100002), kFrontLayer);
    EXPECT_EQ(RefId(Val(*Variable(Find(100001), "ref"))), 100002);
    EXPECT_TRUE(Exists(100002));
    EXPECT_EQ(MapEntries(100002), 1);
}

// Between a waiting destroy and a full removal there is a third state: destroyed and marked, but
// still in the room's list. The load must then reuse that instance and not make a second one under
// its id.
TEST_F(RollbackRestoreTest, ADestroyedInstanceStillListedTakesItsRecordAndOutlivesThePurge)
{
    StartManaged({Placed(kManaged, 100001), Placed(kManaged, 100002, 70, 80)});
    CInstance* instance = Find(100002);
    SetVariable(instance, "hp", Real(3));
    const Snapshot snapshot = Save();
    Run_SetFrameNumber(6);
    // The position is changed first so that finding 70 again proves the record was written back,
    // not merely the mark cleared.
    instance->x = 5.0f;
    Instance_Destroy(instance, instance, TARGET_SELF, false, true);
    ASSERT_TRUE(instance->instanceFlags & INSTANCE_FLAG_DELETED);
    g_TestEvents.log.clear();

    ASSERT_TRUE(Load(snapshot));
    EXPECT_EQ(consoles.error.Text(), "") << "not resurrected";
    EXPECT_EQ(Find(100002), instance);
    EXPECT_TRUE(instance->IsLive());
    EXPECT_EQ(instance->x, 70.0f);
    EXPECT_EQ(Variable(instance, "hp")->real, 3.0);
    EXPECT_EQ(MapEntries(100002), 1);
    // The purge is run on purpose: if the load had left the deleted mark in place, the instance
    // would vanish here, after the checks above had passed.
    Room_Current->DeleteMarkedInstances(false);
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100001, 100002}));
    EXPECT_EQ(Find(100002), instance);
    EXPECT_TRUE(g_TestEvents.log.empty()) << "no Create event";
}

TEST_F(RollbackRestoreTest, AnInstanceDeactivatedAfterTheSaveIsActiveAgainAndNotDoubled)
{
    StartManaged({Placed(kManaged, 100001)});
    CInstance* instance = Find(100001);
    const Snapshot snapshot = Save();
    instance->Deactivate();
    // Deactivate alone only marks the instance; this call moves it to the deactivated list, where
    // the load has to find it. Looking through active instances only, it would make a second one
    // with the same id.
    Room_Current->ProcessActivation();
    ASSERT_TRUE(instance->instanceFlags & INSTANCE_FLAG_IN_DEACTIVATED_LIST);
    ASSERT_FALSE(Exists(100001));

    ASSERT_TRUE(Load(snapshot));
    EXPECT_EQ(consoles.error.Text(), "");
    EXPECT_EQ(MapEntries(100001), 1);
    EXPECT_EQ(Find(100001), instance);
    EXPECT_TRUE(Exists(100001));
    // Running the activation step once more shows that the load left no pending move that would
    // take the instance out again or list it twice.
    Room_Current->ProcessActivation();
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100001}));
}

// A saved instance takes back its sorted depth where it stands in the list;
// a later insertion stops where the walk from the tail would, at that depth.
TEST_F(RollbackRestoreTest, ARestoredSortedDepthPlacesLaterInstancesAsTheWalkWould)
{
    StartManaged({Placed(kManaged, 100001)});
    const int32_t back = RefId(Call("instance_create_depth", {Real(0), Real(0), Real(100), Real(kManaged)}));
    const int32_t moved = RefId(Call("instance_create_depth", {Real(0), Real(0), Real(-10), Real(kManaged)}));
    const Snapshot snapshot = Save();
    CInstance* instance = Find(moved);
    // The instance is taken out before its depth changes and put back by the new one, so at the
    // load it stands between 100001 and the instance at depth 100.
    Room_Current->UnlinkInstance(instance);
    instance->depth = 50;
    Room_Current->InsertByDepth(instance);
    ASSERT_EQ(ActiveIds(), (std::vector<int32_t>{100001, moved, back}));

    ASSERT_TRUE(Load(snapshot));
    ASSERT_EQ(instance->sortedDepth, -10);
    // Walking from the tail, -5 passes the instance at depth 100 and stops behind the moved one,
    // whose sorted depth is -10 again. With 50 still in that field the walk would go on past it.
    const int32_t made = RefId(Call("instance_create_depth", {Real(0), Real(0), Real(-5), Real(kManaged)}));
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100001, moved, made, back}));
}

TEST_F(RollbackRestoreTest, UnmanagedInstancesAndNewerVariablesKeepTheirValues)
{
    StartManaged({Placed(kManaged, 100001), Placed(kPlain, 100002)});
    CInstance* managed = Find(100001);
    CInstance* plain = Find(100002);
    SetVariable(managed, "old", Real(1));
    const Snapshot snapshot = Save();
    plain->x = 99.0f;
    SetVariable(plain, "later", Real(4));
    SetVariable(managed, "old", Real(2));
    // A variable added to an instance after the save stays, as the restore writes the saved names
    // and removes no others. Structs differ: the next test shows that an added member goes.
    SetVariable(managed, "new", Real(3));
    const int32_t plainMade = RefId(Call("instance_create_depth", {Real(0), Real(0), Real(0), Real(kPlain)}));

    ASSERT_TRUE(Load(snapshot));
    EXPECT_EQ(plain->x, 99.0f);
    EXPECT_EQ(Variable(plain, "later")->real, 4.0);
    EXPECT_TRUE(Exists(plainMade));
    EXPECT_EQ(Variable(managed, "old")->real, 1.0);
    EXPECT_EQ(Variable(managed, "new")->real, 3.0);
}

TEST_F(RollbackRestoreTest, AStructStillHeldWhereTheSaveFoundItIsRestoredInPlace)
{
    StartManaged({Placed(kManaged, 100001)});
    CInstance* managed = Find(100001);
    const Val inner = StructWith({{"n", Real(1)}});
    const Val own = StructWith({{"hp", Real(100)}, {"speed", Real(2.5)}, {"inner", inner}});
    SetVariable(managed, "own", own);
    // The tests that check whether structs and arrays keep their identity save with true, which
    // does not alter the saved bytes: the plain Save() at the end is compared with this one.
    const Snapshot snapshot = Save(true);
    SetVariable(own.v.obj, "hp", Real(1));
    SetVariable(own.v.obj, "extra", Real(5));
    // The struct is changed in every way the load must undo: a changed value, an added member, a
    // removed one, and a change in a nested struct.
    Variable_StructRemove(own.v.obj, "speed");
    SetVariable(inner.v.obj, "n", Real(7));

    ASSERT_TRUE(Load(snapshot));
    // This is an ASSERT because the checks after it read through the test's own pointer, which
    // says nothing about the variable if it holds another struct.
    ASSERT_EQ(Variable(managed, "own")->obj, own.v.obj);
    EXPECT_EQ(Variable(own.v.obj, "inner")->obj, inner.v.obj);
    EXPECT_EQ(Variable(own.v.obj, "hp")->real, 100.0);
    EXPECT_EQ(Variable(own.v.obj, "speed")->real, 2.5);
    EXPECT_EQ(Variable(own.v.obj, "extra"), nullptr) << "a member the saved struct lacked goes";
    EXPECT_EQ(Variable(inner.v.obj, "n")->real, 1.0);
    EXPECT_EQ(Save().bytes, snapshot.bytes);
}

// At the save the first instance holds a and the second b. Afterwards the first holds b and the
// second a struct that was never saved. Neither is in its saved place, so the load makes two new
// structs with hp 1 and 2.
TEST_F(RollbackRestoreTest, StructsMovedOrReplacedSinceTheSaveAreMadeAnewAndLeftAlone)
{
    StartManaged({Placed(kManaged, 100001), Placed(kManaged, 100003), Placed(kPlain, 100002)});
    CInstance* first = Find(100001);
    CInstance* second = Find(100003);
    const Val a = StructWith({{"hp", Real(1)}});
    const Val b = StructWith({{"hp", Real(2)}});
    SetVariable(first, "own", a);
    SetVariable(second, "own", b);
    const Snapshot snapshot = Save(true);
    const Val replacement = StructWith({{"hp", Real(9)}});
    // An unmanaged instance also holds the replacement. The load leaves that instance alone, so
    // writing into the struct would change what it sees.
    SetVariable(Find(100002), "held", replacement);
    // The value 5 differs from the saved 2, so a load that wrote into b, wherever it now hangs,
    // would show in the last checks.
    SetVariable(b.v.obj, "hp", Real(5));
    SetVariable(first, "own", b);
    SetVariable(second, "own", replacement);

    ASSERT_TRUE(Load(snapshot));
    VXObjectBase* firstOwn = Variable(first, "own")->obj;
    VXObjectBase* secondOwn = Variable(second, "own")->obj;
    EXPECT_EQ(Variable(firstOwn, "hp")->real, 1.0);
    EXPECT_EQ(Variable(secondOwn, "hp")->real, 2.0);
    EXPECT_NE(firstOwn, b.v.obj);
    EXPECT_NE(secondOwn, replacement.v.obj);
    EXPECT_EQ(Variable(b.v.obj, "hp")->real, 5.0) << "only a struct in its saved place is written";
    EXPECT_EQ(Variable(replacement.v.obj, "hp")->real, 9.0);
}

TEST_F(RollbackRestoreTest, ALaterStructAtASavedStructsAddressIsMadeAnew)
{
    StartManaged({Placed(kManaged, 100001), Placed(kPlain, 100002)});
    CInstance* managed = Find(100001);
    const Val saved = StructWith({{"hp", Real(100)}});
    SetVariable(managed, "own", saved);
    Snapshot snapshot = Save(true);
    // As if the saved struct had been freed and the later one made where it was.
    const Val later = StructWith({{"hp", Real(3)}});
    SetVariable(Find(100002), "held", later);
    SetVariable(managed, "own", later);
    // The saved entry is pointed at the later struct, so the address matches and the struct sits
    // in the saved variable. The load must still tell the two apart; an equal address alone is not
    // enough to write into it.
    for (RollbackSavedObject& object : snapshot.objects) {
        if (object.object == saved.v.obj)
            object.object = later.v.obj;
    }

    ASSERT_TRUE(Load(snapshot));
    VXObjectBase* own = Variable(managed, "own")->obj;
    EXPECT_NE(own, later.v.obj);
    EXPECT_EQ(Variable(own, "hp")->real, 100.0);
    EXPECT_EQ(Variable(later.v.obj, "hp")->real, 3.0) << "the later struct's other holder keeps what it sees";
}

TEST_F(RollbackRestoreTest, AnArrayStillHoldingItsSavedValuesIsKeptAndAChangedOneMadeAnew)
{
    StartManaged({Placed(kManaged, 100001), Placed(kManaged, 100003)});
    CInstance* first = Find(100001);
    CInstance* second = Find(100003);
    const Val kept = ArrayOf({Real(1), Int32(2), Undefined()});
    // The two arrays take the two paths: kept is not touched after the save, changed gets one new
    // element.
    const Val changed = ArrayOf({Real(3), Real(4)});
    SetVariable(first, "kept", kept);
    SetVariable(second, "kept", kept);
    SetVariable(first, "changed", changed);
    // The count is taken once the test and both variables hold the array. The same number after
    // the load shows that no reference was lost or left over.
    const int32_t holders = kept.v.arr->refCount;
    const Snapshot snapshot = Save(true);
    // The element is written directly, so the array keeps its address and length, and only
    // comparing the values can reveal the change.
    changed.v.arr->items[1].real = 9;

    ASSERT_TRUE(Load(snapshot));
    EXPECT_EQ(Variable(first, "kept")->arr, kept.v.arr);
    EXPECT_EQ(Variable(second, "kept")->arr, kept.v.arr);
    EXPECT_EQ(kept.v.arr->refCount, holders);
    const RefDynamicArrayOfRValue* restored = Variable(first, "changed")->arr;
    ASSERT_NE(restored, changed.v.arr);
    ASSERT_EQ(restored->length, 2);
    EXPECT_EQ(restored->items[0].real, 3.0);
    EXPECT_EQ(restored->items[1].real, 4.0);
    EXPECT_EQ(changed.v.arr->items[1].real, 9.0) << "the changed array's other holders keep what they see";
    EXPECT_EQ(Save().bytes, snapshot.bytes);
}

// A seen tag names an array or struct read earlier in the load: a cell that
// holds it still keeps it, and a cell given another since takes it back.
TEST_F(RollbackRestoreTest, ACellTakesBackTheSharedArrayOrStructItHeldAtTheSave)
{
    StartManaged({Placed(kManaged, 100001), Placed(kManaged, 100003), Placed(kManaged, 100004)});
    const Val list = ArrayOf({Real(1), Real(2)});
    const Val pal = StructWith({{"hp", Real(5)}});
    // All three instances share one list and one struct. The first one read carries the contents
    // and the later ones refer back to it, so the load has to give all three the same pointer.
    for (int32_t id : {100001, 100003, 100004}) {
        SetVariable(Find(id), "list", list);
        SetVariable(Find(id), "pal", pal);
    }
    const int32_t holders = list.v.arr->refCount;
    const Snapshot snapshot = Save(true);
    // The replacements have equal contents on purpose: a load that compared only values would keep
    // them, and the sharing with the other two instances would be lost.
    const Val otherList = ArrayOf({Real(1), Real(2)});
    const Val otherPal = StructWith({{"hp", Real(5)}});
    SetVariable(Find(100003), "list", otherList);
    SetVariable(Find(100003), "pal", otherPal);

    ASSERT_TRUE(Load(snapshot));
    for (int32_t id : {100001, 100003, 100004}) {
        EXPECT_EQ(Variable(Find(id), "list")->arr, list.v.arr) << id;
        EXPECT_EQ(Variable(Find(id), "pal")->obj, pal.v.obj) << id;
    }
    // The second instance let go of the list and took it back, so the count must be what it was
    // before the save.
    EXPECT_EQ(list.v.arr->refCount, holders);
    EXPECT_EQ(otherList.v.arr->refCount, 1) << "only the test holds the array put in since";
    EXPECT_EQ(Save().bytes, snapshot.bytes);
}

// The load leaves an instance on whatever layer it is on now, even when it was saved on another:
// the first moves from front to back after the save and stays on the back layer.
TEST_F(RollbackRestoreTest, AnInstanceOnALayerStaysOnIt)
{
    StartManaged({Placed(kManaged, 100001), Placed(kManaged, 100002)});
    CInstance* moved = Find(100001);
    CInstance* lost = Find(100002);
    // Only the field changes; the layer itself still lists the instance. The save therefore
    // records 77, a layer id that the room does not have.
    lost->layerId = 77;
    const Snapshot snapshot = Save();
    Layer_RemoveInstance(Room_Current, moved);
    Layer_AddInstance(Room_Current, Layer_FindByID(Room_Current, kBackLayer), moved);
    // The field is put right before the load, so finding the front layer in it afterwards shows
    // that 77 was not written back.
    lost->layerId = kFrontLayer;

    ASSERT_TRUE(Load(snapshot));
    EXPECT_EQ(Layer_GetInstanceLayerId(Room_Current, 100001), kBackLayer);
    EXPECT_EQ(moved->layerId, kBackLayer);
    // The saved layer id names no layer: the instance stays where it is.
    EXPECT_EQ(Layer_GetInstanceLayerId(Room_Current, 100002), kFrontLayer);
    EXPECT_EQ(lost->layerId, kFrontLayer);
}

TEST_F(RollbackRestoreTest, AnInstanceOnNoLayerGoesOntoItsSavedLayer)
{
    StartManaged({Placed(kManaged, 100001)});
    CInstance* instance = Find(100001);
    const Snapshot snapshot = Save();
    Layer_RemoveInstance(Room_Current, instance);
    // -1 means that no layer lists the instance. Only in this state does the saved layer count,
    // and the load puts the instance back on it.
    ASSERT_EQ(Layer_GetInstanceLayerId(Room_Current, 100001), -1);

    ASSERT_TRUE(Load(snapshot));
    EXPECT_EQ(Layer_GetInstanceLayerId(Room_Current, 100001), kFrontLayer);
    EXPECT_EQ(instance->layerId, kFrontLayer);
}

const char kWarning[] = "Warning! Object referenced in variable '%s' does not exist in the current room. Likely "
                        "caused by creating the object in a different room. This reference will be replaced with "
                        "'undefined' in Rollback state.\n";

std::string Warning(const char* name)
{
    // The message is about 200 characters long without the name, so 512 leaves ample room for the
    // short names used here; snprintf would cut a longer one, and the count would then find no
    // match.
    char line[512];
    snprintf(line, sizeof(line), kWarning, name);
    return line;
}

TEST_F(RollbackRestoreTest, OnlyPersistentInstancesAreCheckedForReferencesOutsideTheRoom)
{
    StartManaged({Placed(kKeeper, 100001), Placed(kManaged, 100002), Placed(kPlain, 100003)});
    // Both instances get the same three references, so the only difference that matters is that
    // the first is persistent.
    for (int32_t id : {100001, 100002}) {
        SetVariable(Find(id), "gone", RefTo(100099));
        SetVariable(Find(id), "here", RefTo(100002));
        // This instance exists in the room but is unmanaged, and a reference to it is warned about
        // just like one to an id that nothing has. Only the reference to the managed 100002
        // passes.
        SetVariable(Find(id), "unmanaged", RefTo(100003));
    }
    Rollback_CheckInstanceReferences();
    EXPECT_EQ(consoles.debug.Count(Warning("gone")), 1);
    EXPECT_EQ(consoles.debug.Count(Warning("unmanaged")), 1);
    EXPECT_EQ(consoles.debug.Count("Warning!"), 2) << "the keeper's two, none of the other's";
}

TEST_F(RollbackRestoreTest, AStructSharedByTwoPersistentInstancesIsWalkedOnce)
{
    StartManaged({Placed(kKeeper, 100001), Placed(kKeeper, 100002)});
    Val shared;
    RValue_NewStruct(&shared.v);
    SetVariable(shared.v.obj, "gone", RefTo(100099));
    // The struct points back at the instance that holds it, which makes a loop. The check has to
    // remember what it has walked, or it would never end; the back reference itself gives no
    // warning.
    SetVariable(shared.v.obj, "holder", Object(Find(100001)));
    SetVariable(Find(100001), "s", shared);
    // The second instance reaches the same struct through an array, so its missing reference must
    // not be reported again. The other element names an id that no instance has and gives the
    // second of the two warnings.
    SetVariable(Find(100002), "list", ArrayOf({shared, RefTo(100098)}));
    Rollback_CheckInstanceReferences();
    EXPECT_EQ(consoles.debug.Count(Warning("gone")), 1);
    EXPECT_EQ(consoles.debug.Count(Warning("list")), 1) << "an element is named by the array's variable";
    EXPECT_EQ(consoles.debug.Count("Warning!"), 2);
}

}  // namespace
