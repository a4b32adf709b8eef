// Creation and destruction: the order of the events, ids, the purge, and
// instances made and destroyed inside events.
#include "Files/Object/Instance_Commands.h"
#include "tests/support/InstancesTestSupport.h"

namespace {

using namespace lxdata;

// The tests build object descriptions and a room, hand them to the fixture's Start, and then call
// the instance commands directly. Handlers made by Log append their text, a colon and the instance
// id to g_TestEvents.log, so comparing one vector checks both which events ran and in what order.
// Destroying an instance or changing its object takes effect on the instance at once but on the
// lists later, so the id lists are compared before and after DeleteMarkedInstances or
// UpdateActiveLists. Commands given an object or layer that does not exist are checked by the
// error text they leave.
TEST_F(InstancesTest, ARoomStartRunsEachPlacedInstanceThroughItsEventsInOrder)
{
    ObjectDesc a = ObjectNamed("a",
                               {Log(EVENT_PRE_CREATE, 0, "pre"), Log(EVENT_CREATE, 0, "create"),
                                Log(EVENT_OTHER, EVENT_OTHER_GAME_START, "game"),
                                Log(EVENT_OTHER, EVENT_OTHER_ROOM_START, "room")});
    // Object index -1 names no object, so the third placement makes no instance: 100003 is missing
    // from the log, from the active ids and from the lookup below.
    Start({a}, {RoomWith({Placed(0, 100001), Placed(0, 100002), Placed(-1, 100003)})});
    // Pre-create and create run as a pair for one instance before the next one starts. Game start
    // then runs for both instances, and room start follows only after that.
    EXPECT_EQ(g_TestEvents.log,
              (std::vector<std::string>{"pre:100001", "create:100001", "pre:100002", "create:100002", "game:100001",
                                        "game:100002", "room:100001", "room:100002"}));
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100001, 100002}));
    EXPECT_EQ(Instance_FindById(100003), nullptr);
    EXPECT_TRUE(Instance_FindById(100001)->instanceFlags & INSTANCE_FLAG_CREATED);
}

TEST_F(InstancesTest, DestroyRunsDestroyThenCleanUpOnceAndThePurgeRemovesTheInstance)
{
    ObjectDesc a = ObjectNamed("a",
                               {On(EVENT_DESTROY, 0,
                                   [](CInstance* self, VXObjectBase*) {
                                       g_TestEvents.log.push_back("destroy");
                                       Command_DestroyInstance(self);  // ignored: already being destroyed
                                   }),
                                Log(EVENT_CLEAN_UP, 0, "cleanup")});
    Start({a}, {RoomWith({Placed(0, 100001), Placed(0, 100002)})});
    CInstance* first = Instance_FindById(100001);
    Command_DestroyInstance(first);
    // The first call already ran both events and marked the instance, so this one must add nothing
    // to the log. The handler's own nested call checks the same rule from inside the destroy
    // event.
    Command_DestroyInstance(first);
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"destroy", "cleanup:100001"}));
    EXPECT_FALSE(first->IsLive());
    // The marked instance keeps its place in the active list until the purge, so code that walks
    // the list has to test IsLive. The pointer is not used again after the purge.
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100001, 100002}));
    Room_Current->DeleteMarkedInstances(false);
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100002}));
    EXPECT_EQ(Instance_FindById(100001), nullptr);
    EXPECT_EQ(ObjectIds(0), (std::vector<int32_t>{100002}));
}

TEST_F(InstancesTest, IdsCountUpFromTheHeaderAndAreNeverReused)
{
    Start({ObjectNamed("a")}, {RoomWith({})});
    CInstance* first = Command_CreateInstanceDepth(0, 1, 2, 0, nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    // New instances count from 100101 in this empty room and also in the spawner test, whose room
    // places 100001 and 100002, so the counter does not simply follow the placed ids.
    EXPECT_EQ(first->id, 100101);
    EXPECT_EQ(first->x, 1.0f);
    EXPECT_EQ(first->ystart, 2.0f);
    Command_DestroyInstance(first);
    Room_Current->DeleteMarkedInstances(false);
    // 100101 has been purged by now, yet the next id is 100102: a freed id does not go back into
    // use.
    EXPECT_EQ(Command_CreateInstanceDepth(0, 0, 0, 0, nullptr, nullptr)->id, 100102);
    EXPECT_EQ(Command_CreateInstanceDepth(7, 0, 0, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(errors.Last(), "Creating instance for non-existing object: 7");
    // A missing layer given by name is reported through errors, while one given by id, as below,
    // writes to the error console instead. Both return null.
    EXPECT_EQ(Command_CreateInstanceLayerName(0, 0, 0, "nowhere", nullptr, nullptr), nullptr);
    EXPECT_EQ(errors.Last(), "instance_create_layer :: specified layer \"nowhere\" does not exist");
    EXPECT_EQ(Command_CreateInstanceLayer(0, 0, 0, 999, nullptr, nullptr), nullptr);
    EXPECT_EQ(consoles.error.Text(), "Specified layer does not exist\n");
}

// A step handler creates one instance and destroys another; the pass that
// runs the step goes on without the destroyed one.
TEST_F(InstancesTest, InstancesCreatedAndDestroyedInsideEvents)
{
    ObjectDesc spawner = ObjectNamed("spawner", {On(EVENT_STEP, 0, [](CInstance* self, VXObjectBase*) {
                                         g_TestEvents.log.push_back("step:" + std::to_string(self->id));
                                         CInstance* made = Command_CreateInstanceDepth(1, 5, 5, -10, nullptr, nullptr);
                                         g_TestEvents.log.push_back("made:" + std::to_string(made->id));
                                         // 100002 comes after the spawner in the active list, so
                                         // it is destroyed before the pass reaches it.
                                         Command_DestroyInstance(Instance_FindById(100002));
                                     })});
    ObjectDesc made = ObjectNamed("made", {Log(EVENT_CREATE, 0, "create"), Log(EVENT_STEP, 0, "step")});
    Start({spawner, made}, {RoomWith({Placed(0, 100001), Placed(1, 100002)})});
    // Starting the room already logged create:100002, which would otherwise stand in front of the
    // step's entries.
    g_TestEvents.log.clear();
    PerformEventForAll(EVENT_STEP, EVENT_STEP_NORMAL);
    // The create event runs inside Command_CreateInstanceDepth, so it is logged before the handler
    // can log the returned id. Object 1 has a step handler too, but neither the new 100101 nor the
    // destroyed 100002 logs a step in this pass.
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"step:100001", "create:100101", "made:100101"}));
    // The new instance went in front by its depth; the destroyed one waits for the purge.
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100101, 100001, 100002}));
    Room_Current->DeleteMarkedInstances(false);
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100101, 100001}));
    EXPECT_EQ(Instance_FindById(100101)->creationStamp, Event_PassCounter);
}

TEST_F(InstancesTest, EqualDepthsKeepTheOlderInstanceInFront)
{
    Start({ObjectNamed("a")}, {RoomWith({})});
    CInstance* a = Command_CreateInstanceDepth(0, 0, 0, 5, nullptr, nullptr);
    CInstance* b = Command_CreateInstanceDepth(0, 0, 0, 5, nullptr, nullptr);
    CInstance* c = Command_CreateInstanceDepth(0, 0, 0, -5, nullptr, nullptr);
    // Lower depths come first, so c at -5 leads although it was made last; a and b share depth 5
    // and stay in creation order.
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{c->id, a->id, b->id}));
}

TEST_F(InstancesTest, CreationCopiesTheVariablesStructAndRebindsOnlyTheCopysMethods)
{
    Start({ObjectNamed("a")}, {RoomWith({})});
    RValue variables;
    RValue_NewStruct(&variables);
    // The struct is held only by a local value, so it is rooted against collection while the calls
    // below allocate.
    GCRootScope keep(variables.obj);
    const int32_t speedId = Variable_FindOrAllocSlot(nullptr, "startSpeed");
    const int32_t methodId = Variable_FindOrAllocSlot(nullptr, "act");
    RValue value;
    RValue_SetReal(&value, 3);
    Variable_SetOnObject(variables.obj, speedId, ARRAY_INDEX_NO_INDEX, &value);
    RValue method;
    // The method is bound to the struct that holds it, which is the case where creation has to
    // bind the copy to the new instance.
    RValue_NewMethod(&method, nullptr, variables.obj);
    Variable_SetOnObject(variables.obj, methodId, ARRAY_INDEX_NO_INDEX, &method);

    CInstance* instance = Command_CreateInstanceDepth(0, 0, 0, 0, nullptr, variables.obj);
    RValue out;
    ASSERT_TRUE(Variable_GetOnObject(instance, speedId, ARRAY_INDEX_NO_INDEX, &out, false, false));
    EXPECT_EQ(out.real, 3.0);
    ASSERT_TRUE(Variable_GetOnObject(instance, methodId, ARRAY_INDEX_NO_INDEX, &out, false, false));
    auto* copied = static_cast<CScriptRef*>(out.obj);
    EXPECT_NE(copied, method.obj);
    EXPECT_EQ(copied->boundSelf.obj, instance);
    // The source struct must keep its own binding, or a second instance made from it would start
    // from a method bound to the first.
    EXPECT_EQ(static_cast<CScriptRef*>(method.obj)->boundSelf.obj, variables.obj);
}

TEST_F(InstancesTest, ChangingObjectTwiceInAFrameEndsInTheLastObjectsListsOnly)
{
    Start({ObjectNamed("a"), ObjectNamed("b"), ObjectNamed("c")}, {RoomWith({Placed(0, 100001), Placed(0, 100002)})});
    CInstance* instance = Instance_FindById(100001);
    Command_ChangeInstance(instance, 1, false);
    Command_ChangeInstance(instance, 2, false);
    EXPECT_EQ(instance->objectIndex, 2);
    // objectIndex is 2 already, but the object lists still show the state before both changes
    // until UpdateActiveLists runs.
    EXPECT_EQ(ObjectIds(0), (std::vector<int32_t>{100001, 100002}));
    UpdateActiveLists();
    EXPECT_EQ(ObjectIds(0), (std::vector<int32_t>{100002}));
    // Object 1 was only a stop between two updates, so the instance must not be left on its list.
    EXPECT_TRUE(ObjectIds(1).empty());
    EXPECT_EQ(ObjectIds(2), (std::vector<int32_t>{100001}));
    EXPECT_FALSE(instance->instanceFlags & INSTANCE_FLAG_OBJECT_CHANGE);
    Command_ChangeInstance(instance, 9, false);
    EXPECT_EQ(errors.Last(), "Asking to change into non-existing object: 9");
}

TEST_F(InstancesTest, ChangeWithEventsRunsTheOldDestroyAndTheNewCreate)
{
    ObjectDesc a = ObjectNamed("a", {Log(EVENT_DESTROY, 0, "a-destroy"), Log(EVENT_CLEAN_UP, 0, "a-cleanup")});
    ObjectDesc b = ObjectNamed("b", {Log(EVENT_PRE_CREATE, 0, "b-pre"), Log(EVENT_CREATE, 0, "b-create")});
    Start({a, b}, {RoomWith({Placed(0, 100001)})});
    // With the last argument true, the old object's destroy and clean-up run before the new
    // object's pre-create and create, all on the same instance with its id unchanged.
    Command_ChangeInstance(Instance_FindById(100001), 1, true);
    EXPECT_EQ(g_TestEvents.log,
              (std::vector<std::string>{"a-destroy:100001", "a-cleanup:100001", "b-pre:100001", "b-create:100001"}));
}

}  // namespace
