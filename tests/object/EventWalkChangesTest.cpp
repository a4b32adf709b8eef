// Event passes and destroys over an object's instances whose events delete
// the object or change its parent: the walk reads no freed list, the
// instances it found still get what is left of the pass; and a Clean Up
// event runs once for an instance, whatever its own events do to it.
#include <functional>

#include "Files/Object/Instance_Commands.h"
#include "Files/Object/Instance_Lists.h"
#include "Files/Run/Run_Handlers.h"
#include "tests/support/InstancesTestSupport.h"
#include "tests/support/TestValues.h"

namespace {

using namespace lxdata;

// Passed to HandleStep; the handlers below are registered under the same subtype, 0.
constexpr int32_t kStepNormal = 0;

class EventWalkChangesTest : public InstancesTest {
protected:
    // The active list can still hold instances that were destroyed during the pass, so the ids are
    // filtered by IsLive.
    std::vector<int32_t> LiveIds()
    {
        std::vector<int32_t> live;
        for (const int32_t id : ActiveIds()) {
            if (Instance_FindById(id)->IsLive())
                live.push_back(id);
        }
        return live;
    }
};

TEST_F(EventWalkChangesTest, AStepOrAlarmThatDeletesItsObjectEndsThatObjectsPartOfThePass)
{
    for (const int32_t type : {EVENT_STEP, EVENT_ALARM}) {
        SCOPED_TRACE(type);
        // The first of the three instances of "a" to get the event deletes object 0. The other two
        // must then get nothing, while "b" still has its turn: one line from "a" and one from "b".
        ObjectDesc a = ObjectNamed("a", {On(type, 0, [](CInstance* self, VXObjectBase*) {
                                       g_TestEvents.log.push_back("a:" + std::to_string(self->id));
                                       Call("object_delete", {Real(0)});
                                   })});
        ObjectDesc b = ObjectNamed("b", {Log(type, 0, "b")});
        Start({a, b}, {RoomWith({Placed(0, 100001), Placed(0, 100002), Placed(1, 100003), Placed(0, 100004)})});
        // An alarm of 1 runs out in the very next alarm pass. In the round for the step event the
        // value has no effect on the log.
        for (CInstance* instance = Room_Current->activeHead; instance; instance = instance->nextInstance)
            instance->SetAlarm(0, 1);
        // Drops whatever starting the room has logged, so the log holds this pass alone.
        g_TestEvents.log.clear();
        if (type == EVENT_STEP)
            HandleStep(kStepNormal);
        else
            HandleAlarm();
        // Stops the test when the size is wrong, since the next line reads the second entry.
        ASSERT_EQ(g_TestEvents.log.size(), 2u);
        EXPECT_EQ(g_TestEvents.log[1], "b:100003");
        EXPECT_FALSE(Object_Exists(0));
        EXPECT_EQ(LiveIds().size(), 4u) << "the instances run on as instances of no object";
        // Each round needs a fresh game. The SetUp after the last round leaves one for the
        // TearDown that gtest runs itself.
        TearDown();
        SetUp();
    }
}

// The instances to destroy are settled before the first event runs. Changing the objects halfway
// may alter which events the rest get, but not that they are destroyed.
TEST_F(EventWalkChangesTest, ADestroyThatDeletesOrReparentsObjectsStillDestroysEveryInstanceFound)
{
    const struct {
        const char* change;
        Val (*call)();
        std::vector<std::string> log;
    } cases[] = {
        // The child keeps the events it inherited from the deleted object.
        {"object_delete",
         [] { return Call("object_delete", {Real(0)}); },
         {"destroy:100001", "destroy:100002", "destroy:100003"}},
        // The child inherits again, from no parent: nothing.
        {"object_set_parent",
         [] {
             return Call("object_set_parent", {Real(1), Real(-1)});
         },
         {"destroy:100001"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.change);
        // A copy of the function pointer, so the handler does not refer to the row.
        const auto change = row.call;
        ObjectDesc parent = ObjectNamed("parent", {On(EVENT_DESTROY, 0, [change](CInstance* self, VXObjectBase*) {
                                            g_TestEvents.log.push_back("destroy:" + std::to_string(self->id));
                                            // Runs in each Destroy event that is reached, so after
                                            // a deletion the later calls meet an object that is
                                            // already gone.
                                            change();
                                        })});
        ObjectDesc child = ObjectNamed("child", {}, 0);
        Start({parent, child}, {RoomWith({Placed(0, 100001), Placed(1, 100002), Placed(1, 100003)})});
        g_TestEvents.log.clear();
        // Object 0 stands for its children too, so the walk finds all three instances although
        // only one is of the parent itself.
        Call("instance_destroy", {Real(0)});
        EXPECT_EQ(g_TestEvents.log, row.log);
        // No instance survives in either row, including the two whose Destroy event was lost with
        // their parent.
        EXPECT_EQ(LiveIds(), std::vector<int32_t>{});
        TearDown();
        SetUp();
    }
}

TEST_F(EventWalkChangesTest, CleanUpRunsOnceWhateverTheEventsDoToTheirInstance)
{
    // -1 means the calling instance, and false leaves out its Destroy event.
    const auto destroySelf = [](CInstance* self) { CallOn(self, self, "instance_destroy", {Real(-1), Bool(false)}); };
    // Changes the instance into object 1, which is "b"; true asks for the events that belong to
    // the change.
    const auto changeSelf = [](CInstance* self) { CallOn(self, self, "instance_change", {Real(1), Bool(true)}); };
    // In the second row the nested destroy already runs Clean Up, so the outer one must not run it
    // again. In the last row Destroy has run before the change, so the change adds only the Create
    // of "b".
    const struct {
        const char* name;
        std::function<void(CInstance*)> inDestroy;
        std::function<void(CInstance*)> inCleanUp;
        bool withDestroyEvent;
        std::vector<std::string> log;
    } cases[] = {
        {"clean up destroys itself", nullptr, destroySelf, false, {"cleanup"}},
        {"destroy destroys itself without its event", destroySelf, nullptr, true, {"destroy", "cleanup"}},
        // Not being destroyed with its event, the change runs the old object's Destroy.
        {"clean up changes itself", nullptr, changeSelf, false, {"cleanup", "destroy", "create-b:100001"}},
        {"destroy, then clean up changes itself", nullptr, changeSelf, true, {"destroy", "cleanup", "create-b:100001"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The handlers hold the row by reference, so they may only run within this round of the
        // loop. An empty function in the row means that the event just logs.
        ObjectDesc a = ObjectNamed("a",
                                   {On(EVENT_DESTROY, 0,
                                       [&row](CInstance* self, VXObjectBase*) {
                                           g_TestEvents.log.push_back("destroy");
                                           if (row.inDestroy)
                                               row.inDestroy(self);
                                       }),
                                    On(EVENT_CLEAN_UP, 0, [&row](CInstance* self, VXObjectBase*) {
                                        g_TestEvents.log.push_back("cleanup");
                                        if (row.inCleanUp)
                                            row.inCleanUp(self);
                                    })});
        ObjectDesc b = ObjectNamed("b", {Log(EVENT_CREATE, 0, "create-b")});
        Start({a, b}, {RoomWith({Placed(0, 100001)})});
        g_TestEvents.log.clear();
        CInstance* instance = Instance_FindById(100001);
        // The counter is global and keeps its value between rounds, so only the difference is
        // checked.
        const int32_t destroyedBefore = g_DestroyedInstanceCount;
        CallOn(instance, instance, "instance_destroy", {Real(-1), Bool(row.withDestroyEvent)});
        EXPECT_EQ(g_TestEvents.log, row.log);
        // An instance that changed its object during Clean Up is still destroyed in the end; the
        // change does not rescue it.
        EXPECT_FALSE(instance->IsLive());
        // Counted once, even when a destroy was nested in another.
        EXPECT_EQ(g_DestroyedInstanceCount - destroyedBefore, 1);
        TearDown();
        SetUp();
    }
}

}  // namespace
