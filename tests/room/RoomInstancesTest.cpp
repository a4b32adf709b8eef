// Rooms and their instances: the collector during a room, instances on
// layers, persistent instances carried between rooms.
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Layer/Layer.h"
#include "Files/Object/Instance_Commands.h"
#include "Files/Run/Run_Main.h"
#include "tests/support/InstancesTestSupport.h"

namespace {

using namespace lxdata;

// Every event stores a fresh struct in the instance and a collection runs
// after each dispatch: nothing the room holds may be freed.
TEST_F(InstancesTest, ACollectionDuringARoomFreesNothingAlive)
{
    // Static, so that remember can read it without a capture while the test still changes it
    // between calls.
    static int32_t slot;
    slot = -1;
    // Builds a chain from the instance to a struct to the instance's own id, with both links under
    // the same slot. The final check follows it back and can tell whose struct it reached.
    auto remember = [](CInstance* self, VXObjectBase*) {
        RValue holder;
        RValue_NewStruct(&holder);
        RValue mark;
        RValue_SetReal(&mark, self->id);
        Variable_SetOnObject(holder.obj, slot, ARRAY_INDEX_NO_INDEX, &mark);
        Variable_SetOnObject(self, slot, ARRAY_INDEX_NO_INDEX, &holder);
    };
    ObjectDesc a = ObjectNamed("a",
                               {On(EVENT_CREATE, 0, remember), On(EVENT_STEP, 0, [](CInstance* self, VXObjectBase*) {
                                    // In front of every instance: not visited by this pass.
                                    Command_CreateInstanceDepth(0, 0, 0, int32_t(self->depth) - 1, nullptr, nullptr);
                                    // Each step makes one replacement and destroys its maker, so
                                    // the number of instances stays the same over a pass.
                                    Command_DestroyInstance(self);
                                })});
    // Set before Start, so that the create events of the placed instances already run under it.
    GC_SetStressMode(GC_STRESS_FULL);
    // The create events during Start store under this number. The slot of the name "kept" is only
    // looked up afterwards, so the loop below stores the structs again under that slot.
    slot = 100000;
    Start({a}, {RoomWith({Placed(0, 100001), Placed(0, 100002)})});
    slot = Variable_FindOrAllocSlot(nullptr, "kept");
    for (CInstance* i = Room_Current->activeHead; i; i = i->nextInstance)
        remember(i, nullptr);
    // With 2 placed instances, three passes make 6 and destroy 6. The 2 checked at the end were
    // made by the last pass, and their structs come from the create event alone.
    for (int pass = 0; pass < 3; ++pass) {
        PerformEventForAll(EVENT_STEP, EVENT_STEP_NORMAL);
        // The lists are brought up to date before the marked instances are removed, and the
        // collection comes last, when the destroyed ones have left the room and the replacements
        // are in it.
        UpdateActiveLists();
        Room_Current->DeleteMarkedInstances(false);
        GC_Collect(GC_LOAD_GENERATION);
    }
    ASSERT_EQ(Room_Current->activeCount, 2);
    for (CInstance* i = Room_Current->activeHead; i; i = i->nextInstance) {
        RValue holder;
        ASSERT_TRUE(Variable_GetOnObject(i, slot, ARRAY_INDEX_NO_INDEX, &holder, false, false));
        RValue mark;
        ASSERT_TRUE(Variable_GetOnObject(holder.obj, slot, ARRAY_INDEX_NO_INDEX, &mark, false, false));
        // A struct that was freed or mixed up with another would not give back the id of the
        // instance holding it.
        EXPECT_EQ(mark.real, double(i->id));
        EXPECT_EQ(Instance_FindById(i->id), i);
    }
}

TEST_F(InstancesTest, ThePurgeHandsTheInstanceToTheCollector)
{
    Start({ObjectNamed("a")}, {RoomWith({Placed(0, 100001)})});
    CInstance* instance = Instance_FindById(100001);
    // The weak reference does not keep the instance alive, so its target shows whether the
    // collector has freed it.
    CWeakRef* weak = WeakRef_Create(instance);
    // A root, not a root-stack entry: the collector does not scan that stack.
    GC_AddRoot(weak);
    GC_Collect(GC_LOAD_GENERATION);
    // The room still holds the instance here, so a collection must leave it alone.
    EXPECT_EQ(weak->target, instance);
    // Destroying only marks the instance. DeleteMarkedInstances takes it out of the room, and the
    // collection after that frees it and sets the weak target to null.
    Command_DestroyInstance(instance);
    Room_Current->DeleteMarkedInstances(false);
    GC_Collect(GC_LOAD_GENERATION);
    EXPECT_EQ(weak->target, nullptr);
    // Pairs with GC_AddRoot; without it the weak reference would stay a root after the test.
    GC_RemoveRoot(weak);
}

TEST_F(InstancesTest, AnElementReplacedByAnotherOfItsInstanceIsFoundNoMore)
{
    Start({ObjectNamed("a")}, {RoomWith({})});
    CInstance* a = Command_CreateInstanceDepth(0, 0, 0, 0, nullptr, nullptr);
    CLayer* layer = Layer_Create(Room_Current, 50, "other");
    auto* binding = static_cast<CLayerInstanceElement*>(ElementPool_Take(LAYER_ELEMENT_INSTANCE));
    auto* replaced = static_cast<CLayerInstanceElement*>(ElementPool_Take(LAYER_ELEMENT_INSTANCE));
    // The instance already got an element when it was created, so these two are further elements
    // for the same id, while the instance map has one entry per instance.
    binding->instanceId = replaced->instanceId = a->id;
    Layer_AddElement(Room_Current, layer, binding, false);
    const int32_t replacedId = Layer_AddElement(Room_Current, layer, replaced, false);
    ASSERT_EQ(Layer_FindElement(Room_Current, replacedId, nullptr), replaced);
    // The instance's element in the map is the other one: binding takes its place.
    LayerElement_Init(Room_Current, layer, binding);
    EXPECT_EQ(Layer_FindElement(Room_Current, replacedId, nullptr), nullptr);
    // A released element must not be reachable through -1 either, or a search for "no element"
    // would return one from the pool.
    EXPECT_EQ(Layer_FindElement(Room_Current, -1, nullptr), nullptr) << "the released element answers no id";
    EXPECT_EQ(Room_Current->instanceMap->Find(a->id)->value, binding);
}

TEST_F(InstancesTest, InstancesStandOnManagedLayersThatFollowTheirDepth)
{
    ObjectDesc deep = ObjectNamed("deep");
    deep.depth = 100;
    Start({deep}, {RoomWith({})});
    CInstance* a = Command_CreateInstanceDepth(0, 0, 0, 100, nullptr, nullptr);
    CLayer* layer = Layer_FindByID(Room_Current, a->layerId);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->managed);
    EXPECT_EQ(layer->depth, 100);
    EXPECT_TRUE(a->instanceFlags & INSTANCE_FLAG_ON_LAYER);
    // The instance is alone on its managed layer, and going from 100 to 110 moves the layer along:
    // same id, new depth.
    a->depth = 110;
    Layer_UpdateInstanceDepth(Room_Current, a);
    EXPECT_EQ(a->layerId, layer->id);
    EXPECT_EQ(layer->depth, 110);
    const int32_t oldLayer = layer->id;
    // Going from 110 to 130 gives the instance another layer instead, and the old one, which now
    // has no elements, is removed from the room.
    a->depth = 130;
    Layer_UpdateInstanceDepth(Room_Current, a);
    EXPECT_NE(a->layerId, oldLayer);
    EXPECT_EQ(Layer_FindByID(Room_Current, oldLayer), nullptr);
    EXPECT_EQ(Layer_FindByID(Room_Current, a->layerId)->depth, 130);

    // At this point a stands at 130, so b gets a layer of its own at 90.
    CInstance* b = Command_CreateInstanceDepth(0, 0, 0, 90, nullptr, nullptr);
    CLayer* ninety = Layer_FindByID(Room_Current, b->layerId);
    // Depth 90 already has a layer, so a joins it and the count becomes 2.
    a->depth = 90;
    Layer_UpdateInstanceDepth(Room_Current, a);  // 130 to 90: a new layer, then no merge needed
    EXPECT_EQ(a->layerId, ninety->id);
    EXPECT_EQ(ninety->elementCount, 2);
    // Adds a to the layer it already stands on. After a is destroyed the count must be 1, which
    // fails if a second element for it was left behind.
    Layer_AddInstance(Room_Current, ninety, a);
    Command_DestroyInstance(a);
    Room_Current->DeleteMarkedInstances(false);
    EXPECT_EQ(ninety->elementCount, 1);
    EXPECT_EQ(Layer_GetInstanceLayerId(Room_Current, b->id), ninety->id);
}

TEST_F(InstancesTest, ALoneManagedLayerMovingOntoAnotherMergesIntoIt)
{
    Start({ObjectNamed("a")}, {RoomWith({})});
    CInstance* a = Command_CreateInstanceDepth(0, 0, 0, 100, nullptr, nullptr);
    CInstance* b = Command_CreateInstanceDepth(0, 0, 0, 90, nullptr, nullptr);
    // The id is kept instead of the pointer, because the layer no longer exists after the merge.
    const int32_t merged = a->layerId;
    // The layer at 100 holds only a. Moved to 90 it meets the layer of b, which survives and takes
    // over a, so it ends with 2 elements.
    Layer_SetDepth(Room_Current, Layer_FindByID(Room_Current, merged), 90, true);
    EXPECT_EQ(Layer_FindByID(Room_Current, merged), nullptr);
    EXPECT_EQ(a->layerId, b->layerId);
    EXPECT_EQ(Layer_FindByID(Room_Current, b->layerId)->elementCount, 2);
}

TEST_F(InstancesTest, DeactivatedInstancesStandAtTheTailOfTheirLayer)
{
    Start({ObjectNamed("a")}, {RoomWith({})});
    CInstance* a = Command_CreateInstanceDepth(0, 0, 0, 0, nullptr, nullptr);
    CInstance* b = Command_CreateInstanceDepth(0, 0, 0, 0, nullptr, nullptr);
    CLayer* layer = Layer_FindByID(Room_Current, a->layerId);
    // New elements go to the head, so b, made after a, comes first. The order then runs b, a;
    // after the deactivation a, b; and after the activation b, a again.
    ASSERT_EQ(layer->elementHead, Room_Current->instanceMap->Find(b->id)->value);
    b->Deactivate();
    UpdateActiveLists();
    EXPECT_EQ(layer->elementTail, Room_Current->instanceMap->Find(b->id)->value);
    b->Activate();
    UpdateActiveLists();
    EXPECT_EQ(layer->elementHead, Room_Current->instanceMap->Find(b->id)->value);
}

TEST_F(InstancesTest, PersistentInstancesAreCarriedIntoTheNextRoomAndNotMadeAgain)
{
    ObjectDesc keeper = ObjectNamed("keeper",
                                    {Log(EVENT_CREATE, 0, "create"), Log(EVENT_OTHER, EVENT_OTHER_ROOM_END, "end"),
                                     Log(EVENT_OTHER, EVENT_OTHER_ROOM_START, "start")});
    keeper.persistent = true;
    ObjectDesc plain = ObjectNamed("plain", {Log(EVENT_CLEAN_UP, 0, "cleanup")});
    // The second room places id 100001 as well, the id of the persistent instance on its way in.
    // That entry must not make another one.
    RoomDesc second = RoomWith({Placed(0, 100001), Placed(1, 100005)});
    second.name = "second";
    Start({keeper, plain}, {RoomWith({Placed(0, 100001), Placed(1, 100002)}), second});
    CInstance* kept = Instance_FindById(100001);
    // Drops the create of the first room, so a create in the log below could only come from the
    // second.
    g_TestEvents.log.clear();
    Run_EndRoom(false);
    Run_StartRoom(1, false);
    // Room end reaches the persistent instance first, then the plain one is cleaned up, and room
    // start reaches the carried one. There is no second create.
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"end:100001", "cleanup:100002", "start:100001"}));
    // The same pointer: the instance itself moved over and was not rebuilt under its id.
    EXPECT_EQ(Instance_FindById(100001), kept);
    EXPECT_EQ(Instance_FindById(100002), nullptr);
    ASSERT_NE(Instance_FindById(100005), nullptr);
    // The carried instance comes in after the room's own, at its depth.
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100005, 100001}));
    EXPECT_EQ(ObjectIds(0), (std::vector<int32_t>{100001}));
}

TEST_F(InstancesTest, APersistentRoomKeepsItsInstancesForTheNextVisit)
{
    ObjectDesc plain = ObjectNamed("plain", {Log(EVENT_CREATE, 0, "create")});
    // The last argument makes the room persistent.
    RoomDesc first = RoomWith({Placed(0, 100001)}, true);
    RoomDesc second = RoomWith({});
    Start({plain}, {first, second});
    CInstance* instance = Instance_FindById(100001);
    Run_EndRoom(false);
    // While its room is not running the instance cannot be found by id, although it lives on and
    // comes back below as the same object.
    EXPECT_EQ(Instance_FindById(100001), nullptr);
    Run_StartRoom(1, false);
    Run_EndRoom(false);
    Run_StartRoom(0, false);
    EXPECT_EQ(Instance_FindById(100001), instance);
    EXPECT_EQ(ObjectIds(0), (std::vector<int32_t>{100001}));
    // One create for two visits: the return to room 0 does not make the instance again.
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"create:100001"}));
}

TEST_F(InstancesTest, TheGameStartsInTheFirstRoomOfTheOrder)
{
    Start({ObjectNamed("a", {Log(EVENT_OTHER, EVENT_OTHER_GAME_END, "game-end")})}, {RoomWith({Placed(0, 100001)})});
    // The game end event still runs on the instance before the room and its instances go.
    Run_EndGame();
    EXPECT_EQ(Room_Current, nullptr);
    EXPECT_EQ(Instance_FindById(100001), nullptr);
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"game-end:100001"}));
    // The loaded data stays usable after the game end: starting again makes the placed instance
    // once more under the same id.
    Run_StartGame();
    ASSERT_NE(Room_Current, nullptr);
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100001}));
}

// Without a ROOM chunk the room order is checked against no rooms; the first
// room it names is not made.
TEST_F(InstancesTest, AGameWithoutRoomsStartsNoneOfItsOrder)
{
    lxdata::GameHeaderDesc header;
    // The largest 32-bit integer, 2147483647 in the message below, so using it as an index without
    // a check would reach far outside any table.
    header.roomOrder = {0x7FFFFFFF};
    image = std::make_unique<LoadedImage>(GameWith(header).Build());
    ASSERT_TRUE(LoadImage(*image));
    // This test loads its image itself and does not use Start, so it builds the event lists by
    // hand before the game starts.
    Object_CreateEventLists();
    Run_StartGame();
    EXPECT_EQ(Room_Current, nullptr);
    EXPECT_NE(consoles.error.Text().find("Cannot go to room 2147483647: there is no such room\n"), std::string::npos)
        << consoles.error.Text();
}

}  // namespace
