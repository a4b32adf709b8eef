// The layer builtins through the builtin table: the shared rules (target
// room, layer and element arguments, counts and start values, reports), the
// layers, the elements and instances on them, tilemap elements, and the
// registry's names and counts.
#include <climits>
#include <cmath>
#include <functional>

#include "Files/Code/GC/GC_Internal.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Layer/Layer.h"
#include "Files/Layer/Layer_Draw.h"
#include "Files/Object/Instance_Commands.h"
#include "Files/Object/Instance_Lists.h"
#include "tests/layer/LayerFamily.h"
#include "tests/support/InstancesTestSupport.h"
#include "tests/support/TestValues.h"

namespace {

using namespace lxdata;

// Any result that is not an array gives an empty vector, so a comparison with an empty vector
// holds for an empty array and for a plain number alike. Items are cut to 32-bit integers, which
// suits the ids these builtins return.
std::vector<int32_t> LayerBuiltins_Numbers(const Val& array)
{
    std::vector<int32_t> numbers;
    if (RValue_Kind(&array.v) != VALUE_ARRAY)
        return numbers;
    for (int32_t i = 0; i < array.v.arr->length; ++i)
        numbers.push_back(int32_t(RValue_GetReal(&array.v.arr->items[i])));
    return numbers;
}

// The error print's messages, each ended by a newline.
std::string LayerBuiltins_Errors(const ErrorCapture& errors)
{
    std::string text;
    for (const std::string& message : errors.Messages())
        text += message + "\n";
    return text;
}

// Compares pointers only, over the table's whole capacity, and never reads through the object.
// That is why a test may ask about an object the collector has already released.
bool LayerBuiltins_InTable(const VXObjectBase* object)
{
    for (int32_t i = 0; i < g_GC.table.capacity; ++i) {
        if (g_GC.table.objects[i] == object)
            return true;
    }
    return false;
}

// A running room and a second, stored room; object 1 is a child of object 0.
class LayerBuiltins : public InstancesTest {
protected:
    // Room 0 runs and room 1 stays stored, which is how the tests reach both kinds. The two
    // default objects are indices 0 and 1, the second with object 0 as its parent. Tests that need
    // events pass their own list and then refer to objects by position in it.
    void StartRooms(std::vector<std::optional<ObjectDesc>> objects = {ObjectNamed("base"), ObjectNamed("child", {}, 0)})
    {
        Start(std::move(objects), {RoomWith({}), RoomWith({})});
        // The target room and the forced depth are globals that outlive a game, so they are set
        // here as well as in TearDown. The consoles and the error capture are cleared last, after
        // Start, so that whatever starting the game wrote does not end up in the exact message
        // comparisons.
        Layer_TargetRoom = -1;
        Layer_ForceDrawDepth = false;
        Layer_ForcedDepth = 0.0f;
        consoles.debug.Clear();
        consoles.error.Clear();
        errors.Clear();
    }
    // Several tests finish with room 1 still the target or a forced depth still stored. Resetting
    // before the base class tears the game down keeps that state from reaching the next test.
    void TearDown() override
    {
        Layer_TargetRoom = -1;
        Layer_ForceDrawDepth = false;
        Layer_ForcedDepth = 0.0f;
        InstancesTest::TearDown();
    }

    // Goes through the builtin, so the layer lands in the target room, which is the running room
    // only while no other is set. Layer() below searches Room_Current alone and gives null for a
    // layer created in a stored room.
    static int32_t Create(int32_t depth, const char* name)
    {
        return int32_t(Number(Call("layer_create", {Real(depth), Str(name)})));
    }
    // The new instance starts on a managed layer of the given depth. Tests that need it on a named
    // layer move it there with layer_add_instance.
    static CInstance* Made(int32_t object, int32_t depth = 0)
    {
        return Command_CreateInstanceDepth(object, 0, 0, depth, nullptr, nullptr);
    }
    static CLayer* Layer(int32_t id) { return Layer_FindByID(Room_Current, id); }
};

// One call: its result, and exactly what it wrote to the error print and the console.
struct LayerCallCase {
    // Becomes the test's name in googletest, so it has to be unique in the table and made of
    // letters, digits and underscores only.
    const char* name;
    const char* builtin;
    std::vector<Val> args;
    double result;
    // Compared with the joined text from LayerBuiltins_Errors, which adds a newline after each
    // message. A message that already ends in a newline is therefore written here with two.
    const char* error;
    const char* console;
};

// Layers "Alpha" (id 26, depth 10) and "5" (id 27, depth 20) in the running room.
class LayerCalls : public LayerBuiltins, public ::testing::WithParamInterface<LayerCallCase> { };

TEST_P(LayerCalls, GiveTheirResultAndExactlyTheirMessages)
{
    StartRooms();
    // Ids are handed out by counting up from this value, so setting 25 makes the next two layers
    // 26 and 27. The table can then name them as constants, and the two assertions stop the test
    // if the numbering ever differs.
    Layer_LastId = 25;
    ASSERT_EQ(Create(10, "Alpha"), 26);
    ASSERT_EQ(Create(20, "5"), 27);
    const LayerCallCase& c = GetParam();
    const Val result = Call(c.builtin, c.args);
    // Reals and bools both hold their number there.
    EXPECT_EQ(result.v.real, c.result);
    EXPECT_EQ(LayerBuiltins_Errors(errors), c.error);
    EXPECT_EQ(consoles.debug.Text(), c.console);
}

// The layer named "5" has id 27 so that a name and an id cannot be confused. layer_get_id with the
// number 5 looks for a name and answers 27, while layer_exists with the number 5 looks for an id
// and answers 0. In the row past the cell limit, 4097 * 4097 cells of 4 bytes make the 67141636
// bytes of the message. Whether a failure goes to the error print or to the console differs from
// builtin to builtin, so each row gives both.
const LayerCallCase kLayerCallCases[] = {
    {"NameIgnoresAsciiCase", "layer_get_id", {Str("aLPHA")}, 26, "", ""},
    {"ANumberIsANameForGetId", "layer_get_id", {Real(5)}, 27, "", ""},
    {"AStringOfDigitsIsAName", "layer_get_depth", {Str("5")}, 20, "", ""},
    {"ANumberIsAnId", "layer_exists", {Real(5)}, 0, "", ""},
    {"AnIdIsFound", "layer_exists", {Real(26)}, 1, "", ""},
    {"DepthNotFound",
     "layer_get_depth",
     {Str("nowhere")},
     -1,
     "",
     "layer_get_depth() - layer not found in current room\n"},
    {"GetIdCount", "layer_get_id", {}, -1, "layer_get_id() - wrong number of arguments\n", ""},
    {"CreateWithoutArguments", "layer_create", {}, -1, "layer_create() - must have at least 1 argument\n", ""},
    {"DestroyNotFound", "layer_destroy", {Real(99)}, -1, "", "layer_destroy() - layer not found in current room\n"},
    {"VisibleNotFound",
     "layer_get_visible",
     {Real(99)},
     0,
     "",
     "layer_get_visible() - could not find specified layer in current room\n"},
    {"GetXNotFoundIsSilent", "layer_get_x", {Real(99)}, 0, "", ""},
    {"GetXCount", "layer_get_x", {}, 0, "layer_get_x() - wrong number of arguments\n", ""},
    {"ShaderStartsAtMinusOne", "layer_get_shader", {Real(26)}, -1, "", ""},
    {"ScriptBeginStartsAtMinusOne", "layer_get_script_begin", {Real(26)}, -1, "", ""},
    {"DepthOfAMissingLayer",
     "layer_depth",
     {Real(99), Real(5)},
     -1,
     "",
     "layer_depth() - can't find specified layer\n"},
    {"DepthCount", "layer_depth", {Real(26)}, -1, "layer_depth() - wrong number of parameters\n", ""},
    {"TargetRoomBeforeAnyIsSet", "layer_get_target_room", {}, -1, "", ""},
    {"GetAllCount", "layer_get_all", {Real(1)}, -1, "layer_get_all() - doesn't take any arguments\n", ""},
    {"ElementTypeNotFound",
     "layer_get_element_type",
     {Real(12345)},
     -1,
     "",
     "layer_get_element_type() - can't find specified element\n"},
    {"AllElementsNotFound",
     "layer_get_all_elements",
     {Str("nowhere")},
     -1,
     "",
     "layer_get_all_elements() - can't find specified layer\n"},
    {"MoveToAMissingLayer",
     "layer_element_move",
     {Real(12345), Real(26)},
     -1,
     "",
     "layer_element_move() - can't find specified element\n"},
    {"AddInstanceToAMissingLayer",
     "layer_add_instance",
     {Real(99), Real(100001)},
     -1,
     "layer_add_instance() - could not find specified layer in current room\n",
     ""},
    {"AddAMissingInstance",
     "layer_add_instance",
     {Real(26), Real(100999)},
     -1,
     "layer_add_instance() - could not find specified instance\n",
     ""},
    {"HasInstanceOfAMissingInstance",
     "layer_has_instance",
     {Real(26), Real(100999)},
     0,
     "",
     "layer_has_instance() - could not find specified instance\n"},
    {"InstanceOfAMissingElement", "layer_instance_get_instance", {Real(12345)}, -4, "", ""},
    {"TilemapExistsOnAMissingLayer",
     "layer_tilemap_exists",
     {Real(99), Real(0)},
     0,
     "",
     "layer_tilemap_exists() - specified tilemap not found\n"},
    {"TilemapCreateOnAMissingLayer",
     "layer_tilemap_create",
     {Real(99), Real(0), Real(0), Real(0), Real(1), Real(1)},
     -1,
     "layer_tilemap_create() - could not find specified layer in current room\n\n",
     ""},
    {"TilemapCreateBeyondTheCellLimit",
     "layer_tilemap_create",
     {Real(26), Real(0), Real(0), Real(0), Real(4097), Real(4097)},
     -1,
     "Memory allocation failed: Attempting to allocate 67141636 bytes\n\n",
     ""},
    {"TilemapGetIdOfAnUnnamedMatch", "layer_tilemap_get_id", {Real(26)}, -1, "", ""},
    {"DrawTilemapOfAMissingElement",
     "draw_tilemap",
     {Real(12345), Real(0), Real(0)},
     -1,
     "",
     "draw_tilemap() - couldn't find specified tilemap\n"},
    {"DrawTileWithoutATileSet",
     "draw_tile",
     {Real(3), Real(1), Real(0), Real(0), Real(0)},
     -1,
     "",
     "draw_tile() - couldn't find specified tilemap\n"},
    {"SequenceExistsCount",
     "sequence_instance_exists",
     {Real(0), Real(1)},
     0,
     "sequence_instance_exists() - wrong number of arguments\n",
     ""},
};

// Without this name generator googletest would number the rows, and a failure would not say which
// case it was.
INSTANTIATE_TEST_SUITE_P(Table, LayerCalls, ::testing::ValuesIn(kLayerCallCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(LayerBuiltins, NewLayersAreNamedFromTheirIdAndStandAfterEqualDepths)
{
    StartRooms();
    Layer_LastId = 25;
    const int32_t first = int32_t(Number(Call("layer_create", {Real(100)})));
    const int32_t second = int32_t(Number(Call("layer_create", {Real(100)})));
    EXPECT_EQ(first, 26);
    EXPECT_EQ(second, 27);
    // The generated name ends in the id in lower-case hexadecimal: 26 is 1a.
    EXPECT_EQ(Text(Call("layer_get_name", {Real(first)})), "_layer_1a");
    // A layer joins after those of equal depth, so creation order is kept, and
    // layer_get_id_at_depth lists the ids in that same order.
    EXPECT_EQ(Layer(first)->next, Layer(second));
    EXPECT_EQ(LayerBuiltins_Numbers(Call("layer_get_id_at_depth", {Real(100)})), (std::vector<int32_t>{26, 27}));
    EXPECT_EQ(Text(Call("layer_get_name", {Real(Create(5, ""))})), "");
}

TEST_F(LayerBuiltins, ManagedLayersAreLeftOutOfTheLists)
{
    StartRooms();
    CLayer* managed = Layer_CreateManaged(Room_Current, 300);
    // A managed layer does stand at depth 300, but it does not count. The answer for no match is
    // an array holding the single value -1, not an empty array.
    EXPECT_EQ(LayerBuiltins_Numbers(Call("layer_get_id_at_depth", {Real(300)})), (std::vector<int32_t>{-1}));
    const int32_t a = Create(300, "a");
    const int32_t b = Create(300, "b");
    EXPECT_EQ(LayerBuiltins_Numbers(Call("layer_get_id_at_depth", {Real(300)})), (std::vector<int32_t>{a, b}));
    EXPECT_EQ(LayerBuiltins_Numbers(Call("layer_get_all")), (std::vector<int32_t>{a, b}));
    EXPECT_EQ(Text(Call("layer_get_name", {Real(managed->id)})), "");
}

TEST_F(LayerBuiltins, TheTargetRoomChangesWhichLayersTheBuiltinsSee)
{
    StartRooms();
    const int32_t running = Create(0, "running");
    Call("layer_set_target_room", {Real(1)});
    // From here layer_get_all sees room 1 only. The layer made in the running room is neither
    // listed nor found by its id, and layer_create adds to the stored room.
    EXPECT_EQ(Number(Call("layer_get_target_room")), 1);
    EXPECT_EQ(LayerBuiltins_Numbers(Call("layer_get_all")), std::vector<int32_t>{});
    const int32_t stored = Create(0, "stored");
    EXPECT_EQ(Layer_FindByID(Room_Get(1), stored)->name, std::string("stored"));
    EXPECT_EQ(LayerBuiltins_Numbers(Call("layer_get_all")), (std::vector<int32_t>{stored}));
    EXPECT_EQ(Number(Call("layer_exists", {Real(running)})), 0);
    // Stored rooms accept ids of instances that do not exist.
    Call("layer_add_instance", {Real(stored), Real(100777)});
    EXPECT_EQ(LayerBuiltins_Errors(errors), "");
    EXPECT_EQ(Layer_GetInstanceLayerId(Room_Get(1), 100777), stored);
    // Adding the instance again to the layer it is already on must not make a second element,
    // hence the count of 1 on the next line.
    Call("layer_add_instance", {Real(stored), Real(100777)});
    EXPECT_EQ(Layer_FindByID(Room_Get(1), stored)->elementCount, 1);
    EXPECT_EQ(consoles.debug.Text(), "");
    // There is no room 99. The builtins then fall back to the running room, as they do after a
    // reset.
    Call("layer_set_target_room", {Real(99)});
    EXPECT_EQ(LayerBuiltins_Numbers(Call("layer_get_all")), (std::vector<int32_t>{running}));
    Call("layer_reset_target_room");
    EXPECT_EQ(Number(Call("layer_get_target_room")), -1);
    EXPECT_EQ(LayerBuiltins_Numbers(Call("layer_get_all")), (std::vector<int32_t>{running}));
}

// In a stored room an instance moved to another layer leaves the one it was
// on, listed once; a managed layer it leaves empty goes, one it is added to
// again stays.
TEST_F(LayerBuiltins, AnInstanceMovedBetweenLayersOfAStoredRoomLeavesTheOldOne)
{
    StartRooms();
    Call("layer_set_target_room", {Real(1)});
    const int32_t stored = Create(0, "stored");
    const int32_t second = Create(5, "second");
    Call("layer_add_instance", {Real(stored), Real(100777)});
    Call("layer_add_instance", {Real(second), Real(100777)});
    EXPECT_EQ(LayerBuiltins_Numbers(Call("layer_get_all_elements", {Real(stored)})), std::vector<int32_t>{});
    EXPECT_EQ(Layer_FindByID(Room_Get(1), second)->elementCount, 1);
    EXPECT_EQ(Layer_GetInstanceLayerId(Room_Get(1), 100777), second);
    CLayer* managed = Layer_CreateManaged(Room_Get(1), 50);
    // The id is copied because the layer is expected to be gone further down, and from then on the
    // managed pointer must not be read.
    const int32_t managedId = managed->id;
    Call("layer_add_instance", {Real(managedId), Real(100777)});
    // The instance is the only element of this managed layer. If the second add took it off first
    // and dropped the emptied layer, there would be nothing left to add it to.
    Call("layer_add_instance", {Real(managedId), Real(100777)});
    EXPECT_EQ(managed->elementCount, 1);
    EXPECT_EQ(Layer_FindByID(Room_Get(1), second)->elementCount, 0);
    // This move empties the managed layer, which is released with it. An ordinary layer emptied in
    // the same way, such as the first one above, stays in the room.
    Call("layer_add_instance", {Real(second), Real(100777)});
    EXPECT_EQ(Layer_FindByID(Room_Get(1), managedId), nullptr);
    EXPECT_EQ(Layer_FindByID(Room_Get(1), second)->elementCount, 1);
    EXPECT_EQ(Layer_GetInstanceLayerId(Room_Get(1), 100777), second);
    EXPECT_EQ(consoles.debug.Text(), "");
    EXPECT_EQ(LayerBuiltins_Errors(errors), "");
}

// A stored room's placed instance moved many times over, onto the layer it
// is on, off a layer then destroyed, stays on exactly one layer, and the room
// entered afterwards puts it there.
TEST_F(LayerBuiltins, AStoredRoomsInstanceMovedManyTimesIsOnOneLayerWhenTheRoomStarts)
{
    // StartRooms is not used because room 1 needs a placed instance with a known id, which the
    // last part of the test looks up once that room runs.
    Start({ObjectNamed("base")}, {RoomWith({}), RoomWith({Placed(0, 100777)})});
    consoles.debug.Clear();
    errors.Clear();
    Call("layer_set_target_room", {Real(1)});
    CRoom* stored = Room_Get(1);
    const int32_t first = Create(0, "first");
    int32_t second = Create(5, "second");
    // Walks each layer's elements and records one layer id per match, so an instance listed twice
    // on a single layer shows up twice. Comparing with a vector of one id thus checks both that it
    // is on one layer and that it is listed there once. The cast depends on the kind test before
    // it.
    auto holders = [&] {
        std::vector<int32_t> ids;
        for (const CLayer* layer = stored->layerHead; layer; layer = layer->next) {
            for (const CLayerElement* element = layer->elementHead; element; element = element->next) {
                if (element->kind == LAYER_ELEMENT_INSTANCE &&
                    static_cast<const CLayerInstanceElement*>(element)->instanceId == 100777)
                    ids.push_back(layer->id);
            }
        }
        return ids;
    };
    // Each round starts with the instance on the first layer, apart from round 0, where no move
    // has been made yet. Repeating the moves would bring out elements or map entries left behind
    // by an earlier round.
    for (int32_t round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const int32_t managed = Layer_CreateManaged(stored, 50 + round)->id;
        // Repeated targets cover adding to the layer the instance is already on, for an ordinary
        // layer and for a managed one that holds nothing else. Going from managed to first empties
        // the managed layer, which the check after the loop expects to be gone. Ending on second
        // prepares the destruction that follows.
        for (int32_t target : {first, first, second, managed, managed, first, second}) {
            Call("layer_add_instance", {Real(target), Real(100777)});
            EXPECT_EQ(holders(), std::vector<int32_t>{target});
            EXPECT_EQ(Layer_GetInstanceLayerId(stored, 100777), target);
        }
        EXPECT_EQ(Layer_FindByID(stored, managed), nullptr);
        // Destroying the layer under the instance must also clear the room's record of where it
        // stands, so the lookup answers -1 instead of the id of a released layer.
        Call("layer_destroy", {Real(second)});
        EXPECT_EQ(holders(), std::vector<int32_t>{});
        EXPECT_EQ(Layer_GetInstanceLayerId(stored, 100777), -1);
        Call("layer_add_instance", {Real(first), Real(100777)});
        EXPECT_EQ(holders(), std::vector<int32_t>{first});
        // The replacement has a new id, so the variable has to be updated for the next round's
        // targets.
        second = Create(5, "second");
    }
    EXPECT_EQ(consoles.debug.Text(), "");
    EXPECT_EQ(LayerBuiltins_Errors(errors), "");
    Call("layer_reset_target_room");
    Run_EndRoom(false);
    // The room is entered with the instance last placed on the first layer. The instance made from
    // the stored room must take up that layer, rather than get a managed one from its depth or a
    // second element.
    Run_StartRoom(1, false);
    const CInstance* placed = Instance_FindById(100777);
    ASSERT_NE(placed, nullptr);
    EXPECT_TRUE(placed->instanceFlags & INSTANCE_FLAG_ON_LAYER);
    EXPECT_EQ(placed->layerId, first);
    EXPECT_EQ(holders(), std::vector<int32_t>{first});
    EXPECT_EQ(consoles.debug.Text(), "");
    EXPECT_EQ(LayerBuiltins_Errors(errors), "");
}

TEST_F(LayerBuiltins, TheForcedDepthIsClampedAndKeptWhenNotForced)
{
    StartRooms();
    // 20000 is cut to 16000. The later call passes false with 5, and 5 is still stored: the flag
    // decides whether the depth is used, not whether it is kept.
    EXPECT_TRUE(Call("layer_force_draw_depth", {Bool(true), Real(20000)}).IsUndefined());
    EXPECT_EQ(Number(Call("layer_get_forced_depth")), 16000);
    EXPECT_EQ(Number(Call("layer_is_draw_depth_forced")), 1);
    Call("layer_force_draw_depth", {Bool(false), Real(5)});
    EXPECT_EQ(Number(Call("layer_get_forced_depth")), 5);
    EXPECT_EQ(Number(Call("layer_is_draw_depth_forced")), 0);
    EXPECT_TRUE(Call("layer_force_draw_depth", {Bool(true)}).IsUndefined());
    EXPECT_EQ(LayerBuiltins_Errors(errors), "layer_force_draw_depth() - takes two parameters\n");
}

TEST_F(LayerBuiltins, ALayersNewDepthReachesItsInstances)
{
    StartRooms();
    const int32_t layer = Create(10, "l");
    CInstance* a = Made(0);
    Call("layer_add_instance", {Real(layer), Real(a->id)});
    EXPECT_EQ(a->layerId, layer);
    // Creating the instance and adding it to the layer may already have queued depth changes.
    // Clearing them lets the counts below show the effect of layer_depth alone.
    Run_ClearDepthChanges();
    // The layer is at depth 10 already, so nothing is queued.
    Call("layer_depth", {Real(layer), Real(10)});
    EXPECT_EQ(g_DepthChangeList.count, 0);
    Call("layer_depth", {Real(layer), Real(-40)});
    EXPECT_EQ(a->depth, -40.0f);
    EXPECT_EQ(Layer(layer)->depth, -40);
    // Layers are linked from the lowest depth up, so at -40 this layer has to be moved to the head
    // of the list.
    EXPECT_EQ(Room_Current->layerHead, Layer(layer));
    ASSERT_EQ(g_DepthChangeList.count, 1);
    EXPECT_EQ(g_DepthChangeList.items[0], a);
    // The instance is still queued from the change to -40, and a second change before the queue is
    // handled must not list it twice.
    Call("layer_depth", {Real(layer), Real(-50)});
    EXPECT_EQ(g_DepthChangeList.count, 1);
    // Working off the queued change must leave the instance on this layer, not move it to a
    // managed layer that matches its new depth.
    UpdateActiveLists();
    EXPECT_EQ(a->layerId, layer);
}

TEST_F(LayerBuiltins, TheScriptInstanceIsMadeOnceAndBadHooksAreStoredAnyway)
{
    StartRooms();
    // The script instance is shared by all layers and may be left from earlier work, so it is
    // released first to make the null check below meaningful.
    Layer_ReleaseScriptInstance();
    const int32_t first = Create(0, "first");
    const int32_t second = Create(0, "second");
    // A hook of -1 means no script and does not create the instance. The first real hook, 3,
    // creates it, and the hook set on the other layer afterwards reuses the same one.
    Call("layer_script_begin", {Real(first), Real(-1)});
    EXPECT_EQ(Layer_GetScriptInstance(), nullptr);
    Call("layer_script_end", {Real(first), Real(3)});
    CInstance* made = Layer_GetScriptInstance();
    ASSERT_NE(made, nullptr);
    Call("layer_script_begin", {Real(second), Real(4)});
    EXPECT_EQ(Layer_GetScriptInstance(), made);
    EXPECT_EQ(Number(Call("layer_get_script_end", {Real(first)})), 3);
    // A string is reported as an invalid reference but stored all the same, and the getter gives
    // it back.
    Call("layer_script_begin", {Real(second), Str("text")});
    EXPECT_EQ(LayerBuiltins_Errors(errors), "layer_script_begin :: invalid script reference\n");
    EXPECT_EQ(Text(Call("layer_get_script_begin", {Real(second)})), "text");
    Layer_ReleaseScriptInstance();
}

// Does nothing. The method under test only needs some function to refer to, as the test is about
// how long the method object lives.
RValue& LayerBuiltins_Hook(VXObjectBase*, VXObjectBase*, RValue& result, int, RValue**)
{
    return result;
}

TEST_F(LayerBuiltins, AStoredMethodLivesWithItsLayer)
{
    StartRooms();
    const int32_t layer = Create(0, "hooked");
    RValue method;
    RValue_SetUndefined(&method);
    RValue_NewMethod(&method, LayerBuiltins_Hook, nullptr);
    VXObjectBase* held = method.obj;
    {
        // The Val lives only in this inner scope, so the argument is gone before the collection
        // and the layer's stored hook is what has to keep the method reachable.
        Val argument(method);
        Call("layer_script_begin", {Real(layer), argument});
    }
    GC_Collect(GC_LOAD_GENERATION);
    // The collector has a thread of its own, so the object table is read only after waiting for
    // it.
    GC_WaitForThread();
    ASSERT_TRUE(LayerBuiltins_InTable(held));
    EXPECT_EQ(Call("layer_get_script_begin", {Real(layer)}).v.obj, held);
    // With the layer goes the last holder of the method, so the next collection must drop it. From
    // then on held is compared as a pointer value and not followed.
    Call("layer_destroy", {Real(layer)});
    GC_Collect(GC_LOAD_GENERATION);
    GC_WaitForThread();
    EXPECT_FALSE(LayerBuiltins_InTable(held));
    Layer_ReleaseScriptInstance();
}

TEST_F(LayerBuiltins, ElementsAreListedTypedAndMoved)
{
    StartRooms();
    const int32_t from = Create(0, "from");
    const int32_t to = Create(0, "to");
    EXPECT_EQ(LayerBuiltins_Numbers(Call("layer_get_all_elements", {Real(from)})), std::vector<int32_t>{});
    CInstance* a = Made(0);
    Call("layer_add_instance", {Real(from), Real(a->id)});
    const int32_t tilemap = int32_t(
        Number(Call("layer_tilemap_create", {Real(from), Real(1), Real(2), Real(0), Real(10), Real(5)})));
    // An instance's element has its own id, different from the instance's. The room's instance map
    // leads from the instance id to that element.
    const int32_t element = Room_Current->instanceMap->Find(a->id)->value->id;
    EXPECT_EQ(LayerBuiltins_Numbers(Call("layer_get_all_elements", {Real(from)})),
              (std::vector<int32_t>{element, tilemap}));
    // Another goes after the leading instance, before the elements already there.
    const int32_t sprite = int32_t(Number(Call("layer_sprite_create", {Real(from), Real(0), Real(0), Real(0)})));
    EXPECT_EQ(LayerBuiltins_Numbers(Call("layer_get_all_elements", {Real(from)})),
              (std::vector<int32_t>{element, sprite, tilemap}));
    Call("layer_sprite_destroy", {Real(sprite)});
    EXPECT_EQ(Number(Call("layer_get_element_type", {Real(tilemap)})), LAYER_ELEMENT_TILEMAP);
    EXPECT_EQ(Number(Call("layer_get_element_type", {Real(element)})), LAYER_ELEMENT_INSTANCE);
    // The builtin answers 1 only when the element is on the given layer and is a tilemap. The next
    // two lines each break one of these conditions.
    EXPECT_EQ(Number(Call("layer_tilemap_exists", {Real(from), Real(tilemap)})), 1);
    EXPECT_EQ(Number(Call("layer_tilemap_exists", {Real(from), Real(element)})), 0);
    EXPECT_EQ(Number(Call("layer_tilemap_exists", {Real(to), Real(tilemap)})), 0);
    for (int32_t x = 0; x < 10; ++x)
        for (int32_t y = 0; y < 5; ++y)
            ASSERT_EQ(Number(Call("tilemap_get", {Real(tilemap), Real(x), Real(y)})), 0);
    EXPECT_EQ(Number(Call("tilemap_get_width", {Real(tilemap)})), 10);

    const Val reference = Call("layer_instance_get_instance", {Real(element)});
    EXPECT_EQ(reference.Kind(), VALUE_REF);
    EXPECT_EQ(reference.v.v64, int64_t(a->id) | 0x7FF8000000000000);
    EXPECT_EQ(Number(Call("layer_instance_get_instance", {Real(tilemap)})), -4);

    // The move keeps the element's id and updates the instance's layerId along with it, so the
    // same element id still finds it on the new layer.
    Call("layer_element_move", {Real(element), Real(to)});
    EXPECT_EQ(a->layerId, to);
    EXPECT_EQ(Number(Call("layer_get_element_layer", {Real(element)})), to);
    EXPECT_EQ(Call("layer_has_instance", {Real(to), Real(a->id)}).v.real, 1.0);
    EXPECT_EQ(Call("layer_has_instance", {Real(from), Real(a->id)}).v.real, 0.0);
    Call("layer_tilemap_destroy", {Real(tilemap)});
    EXPECT_EQ(Number(Call("layer_get_element_type", {Real(tilemap)})), -1);
    // The instance was moved away and the sprite and tilemap were destroyed, so nothing may be
    // left on this layer.
    EXPECT_EQ(Layer(from)->elementCount, 0);
}

TEST_F(LayerBuiltins, AnEmptiedManagedLayerStaysAfterAMove)
{
    StartRooms();
    CInstance* a = Made(0, 70);
    CLayer* managed = Layer(a->layerId);
    ASSERT_TRUE(managed->managed);
    const int32_t to = Create(0, "to");
    const int32_t element = Room_Current->instanceMap->Find(a->id)->value->id;
    // Unlike layer_add_instance, which drops a managed layer it empties, layer_element_move leaves
    // the emptied layer in the room. The managed pointer can therefore still be read afterwards.
    Call("layer_element_move", {Real(element), Real(to)});
    EXPECT_EQ(Layer(managed->id), managed);
    EXPECT_EQ(managed->elementCount, 0);
    // Adding an instance to the managed layer it alone stands on keeps that layer.
    CInstance* b = Made(0, 80);
    const int32_t lone = b->layerId;
    Call("layer_add_instance", {Real(lone), Real(b->id)});
    ASSERT_NE(Layer(lone), nullptr);
    EXPECT_EQ(b->layerId, lone);
}

TEST_F(LayerBuiltins, ADepthPastTheIntegersTakesTheManagedLayerOfTheIndefiniteDepth)
{
    StartRooms();
    // None of these values fits a 32-bit integer, and all three must give the same layer depth,
    // INT32_MIN. The large positive depth does not become INT32_MAX.
    for (const float depth : {-6e32f, 6e32f, NAN}) {
        CInstance* a = Made(0, 10);
        // The field is written directly and the layer update called by hand, so the odd depth goes
        // straight into the conversion. A fresh instance each time keeps the cases apart.
        a->depth = depth;
        Layer_UpdateInstanceDepth(Room_Current, a);
        ASSERT_NE(Layer(a->layerId), nullptr) << depth;
        EXPECT_EQ(Layer(a->layerId)->depth, INT32_MIN) << depth;
    }
}

TEST_F(LayerBuiltins, HasInstanceCountsChildObjectsAndAnswersABool)
{
    StartRooms();
    const int32_t layer = Create(0, "l");
    CInstance* child = Made(1);
    Call("layer_add_instance", {Real(layer), Real(child->id)});
    // Argument 0 is an object index here, not an instance id. The layer holds only an instance of
    // object 1, which counts because object 0 is its parent.
    const Val parent = Call("layer_has_instance", {Real(layer), Real(0)});
    EXPECT_EQ(parent.Kind(), VALUE_BOOL);
    EXPECT_EQ(parent.v.real, 1.0);
    EXPECT_EQ(Call("layer_has_instance", {Real(layer), Real(1)}).v.real, 1.0);
    EXPECT_EQ(Call("layer_has_instance", {Real(layer), Real(5)}).v.real, 0.0);
    // A call with too few arguments still answers with a bool, not a real or undefined.
    EXPECT_EQ(Call("layer_has_instance", {Real(layer)}).Kind(), VALUE_BOOL);
}

TEST_F(LayerBuiltins, DeactivatingThenActivatingInOneStepLeavesAllActive)
{
    StartRooms();
    const int32_t layer = Create(0, "l");
    std::vector<CInstance*> made;
    for (int i = 0; i < 3; ++i) {
        made.push_back(Made(0));
        Call("layer_add_instance", {Real(layer), Real(made.back()->id)});
    }
    // Despite how it reads, passing true here deactivates: after UpdateActiveLists the instance
    // must carry the deactivated flag. One instance is thus inactive from before, while the other
    // two are deactivated only by the layer call.
    made[2]->SetActive(true);
    UpdateActiveLists();
    ASSERT_TRUE(made[2]->instanceFlags & INSTANCE_FLAG_DEACTIVATED);
    // The flag is set at once, and so checked without an update in between. Activation is checked
    // only after UpdateActiveLists, which has to settle both requests of the step in favour of the
    // later one.
    Call("instance_deactivate_layer", {Real(layer)});
    for (CInstance* instance : made)
        EXPECT_TRUE(instance->instanceFlags & INSTANCE_FLAG_DEACTIVATED);
    EXPECT_EQ(Number(Call("instance_activate_layer", {Real(layer)})), 0);
    UpdateActiveLists();
    for (CInstance* instance : made)
        EXPECT_FALSE(instance->instanceFlags & INSTANCE_FLAG_DEACTIVATED);
}

TEST_F(LayerBuiltins, DestroyingInstancesLeavesOtherElementsAndRunsDestroyEvents)
{
    StartRooms({ObjectNamed("a", {Log(EVENT_DESTROY, 0, "destroy")})});
    const int32_t layer = Create(0, "l");
    CInstance* a = Made(0);
    CInstance* b = Made(0);
    Call("layer_add_instance", {Real(layer), Real(a->id)});
    Call("layer_add_instance", {Real(layer), Real(b->id)});
    const int32_t tilemap = int32_t(
        Number(Call("layer_tilemap_create", {Real(layer), Real(0), Real(0), Real(0), Real(2), Real(2)})));
    // Taken from the element pool and added by hand, which gives the layer a second kind of
    // element that must survive layer_destroy_instances.
    auto* sprite = static_cast<CLayerSpriteElement*>(ElementPool_Take(LAYER_ELEMENT_SPRITE));
    const int32_t spriteId = Layer_AddElement(Room_Current, Layer(layer), sprite, true);
    g_TestEvents.log.clear();
    Call("layer_destroy_instances", {Real(layer)});
    EXPECT_EQ(g_TestEvents.log.size(), 2u);
    EXPECT_EQ(LayerBuiltins_Numbers(Call("layer_get_all_elements", {Real(layer)})),
              (std::vector<int32_t>{spriteId, tilemap}));
    // The instance is read after its destruction, so its record has to outlast the call. It is
    // marked as no longer live and as standing on no layer.
    EXPECT_FALSE(a->IsLive());
    EXPECT_FALSE(a->instanceFlags & INSTANCE_FLAG_ON_LAYER);

    CInstance* c = Made(0);
    Call("layer_add_instance", {Real(layer), Real(c->id)});
    g_TestEvents.log.clear();
    // Destroying the layer itself also runs the Destroy event of the instances on it, here just
    // the one for c.
    Call("layer_destroy", {Real(layer)});
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"destroy:" + std::to_string(c->id)}));
    EXPECT_EQ(c->layerId, -1);
    EXPECT_EQ(Number(Call("layer_exists", {Real(layer)})), 0);
}

TEST_F(LayerBuiltins, SequenceInstanceExistsLooksAtThePlacedSequences)
{
    StartRooms();
    CLayerSequenceElement* sequence = Layer_NewSequenceElement();
    sequence->sequenceIndex = 4;
    const int32_t layer = Create(0, "s");
    // The element is put on the layer and its id also entered in the room's own list of sequences.
    // The builtin is then asked for the sequence index, 4, and not for the element id.
    Room_Current->AddSequenceElementId(Layer_AddElement(Room_Current, Layer(layer), sequence, false));
    const Val found = Call("sequence_instance_exists", {Real(4)});
    EXPECT_EQ(found.Kind(), VALUE_BOOL);
    EXPECT_EQ(found.v.real, 1.0);
    EXPECT_EQ(Call("sequence_instance_exists", {Real(3)}).v.real, 0.0);
}

TEST_F(LayerBuiltins, EveryNameIsRegisteredWithItsCountInTheFamilysOrder)
{
    StartRooms();
    // Adding or removing a builtin of the family means changing this number too. The second check
    // ties the names and argument counts to their order in the table.
    EXPECT_EQ(FamilyLength(kLayerFamily), 183);
    EXPECT_TRUE(RegisteredInOrder(kLayerFamily));
}

}  // namespace

namespace {

// The walks of the draw stage while the code they run changes the layers.
class LayerWalks : public LayerBuiltins {
protected:
    // The instance must be on a layer of the running room, since the result of the lookup is used
    // without a check.
    static int32_t ElementOf(const CInstance* instance)
    {
        return Room_Current->instanceMap->Find(instance->id)->value->id;
    }
    static void Draw()
    {
        const GR_Area everywhere = {-1000.0f, -1000.0f, 1000.0f, 1000.0f};
        DrawLayers(everywhere);
    }
    static void Logged(CInstance* self) { g_TestEvents.log.push_back("draw:" + std::to_string(self->id)); }
    // The instance added last is drawn first, so the tests list them in reverse: adding {b, a}
    // draws a before b.
    void OnLayer(int32_t layer, const std::vector<CInstance*>& instances)
    {
        for (CInstance* instance : instances)
            Call("layer_add_instance", {Real(layer), Real(instance->id)});
    }
};

// The layer at depth 10 is drawn before the one at depth 0, so c runs first and destroys its own
// layer. Then a destroys the doomed layer, with b and a tilemap still to come. The walk must stop
// there without touching them, so the log holds c and a but not b.
TEST_F(LayerWalks, ADrawEventDestroyingItsOwnLayerEndsThatLayer)
{
    StartRooms({ObjectNamed("killer", {On(EVENT_DRAW, 0, [](CInstance* self, VXObjectBase*) {
                                Logged(self);
                                Call("layer_destroy", {Real(self->layerId)});
                            })})});
    const int32_t layer = Create(0, "doomed");
    CInstance* a = Made(0);
    CInstance* b = Made(0);
    OnLayer(layer, {b, a});
    Call("layer_tilemap_create", {Real(layer), Real(0), Real(0), Real(0), Real(2), Real(2)});
    const int32_t other = Create(10, "other");
    CInstance* c = Made(0);
    OnLayer(other, {c});
    g_TestEvents.log.clear();
    Draw();
    EXPECT_EQ(g_TestEvents.log,
              (std::vector<std::string>{"draw:" + std::to_string(c->id), "draw:" + std::to_string(a->id)}));
    EXPECT_EQ(Number(Call("layer_exists", {Real(layer)})), 0);
    EXPECT_FALSE(a->IsLive());
    EXPECT_FALSE(b->IsLive());
    // The released records went back to their pools once the walk ended.
    EXPECT_NE(Layer_FindByID(Room_Current, Create(0, "reused")), nullptr);
}

TEST_F(LayerWalks, ADrawEventRemovingTheNextElementSkipsIt)
{
    // Set only after the instances exist, because the element id is not known when the handler is
    // written. The handler puts it back to -1, so just the first draw event removes something.
    static int32_t s_victim = -1;
    StartRooms({ObjectNamed("a", {On(EVENT_DRAW, 0, [](CInstance* self, VXObjectBase*) {
                                Logged(self);
                                // The tilemap builtin is used on an instance's element on purpose:
                                // it takes the element off the layer without destroying the
                                // instance. The second instance therefore stays live but is no
                                // longer on a layer, and it is not drawn although it was next in
                                // the walk.
                                if (s_victim >= 0)
                                    Call("layer_tilemap_destroy", {Real(s_victim)});
                                s_victim = -1;
                            })})});
    const int32_t layer = Create(0, "l");
    CInstance* first = Made(0);
    CInstance* second = Made(0);
    CInstance* third = Made(0);
    OnLayer(layer, {third, second, first});
    s_victim = ElementOf(second);
    g_TestEvents.log.clear();
    Draw();
    EXPECT_EQ(g_TestEvents.log,
              (std::vector<std::string>{"draw:" + std::to_string(first->id), "draw:" + std::to_string(third->id)}));
    EXPECT_TRUE(second->IsLive());
    EXPECT_FALSE(second->instanceFlags & INSTANCE_FLAG_ON_LAYER);
    EXPECT_EQ(Layer(layer)->elementCount, 2);
}

// A method's function is a plain function pointer and cannot capture, so the hook below reaches
// the test's local variables through this global. While it is empty the hook does nothing.
std::function<void()> g_LayerWalksBegin;

RValue& LayerWalks_BeginHook(VXObjectBase*, VXObjectBase*, RValue& result, int, RValue**)
{
    if (g_LayerWalksBegin)
        g_LayerWalksBegin();
    return result;
}

TEST_F(LayerWalks, ABeginScriptMovingAnElementOfItsLayer)
{
    StartRooms({ObjectNamed("a", {On(EVENT_DRAW, 0, [](CInstance* self, VXObjectBase*) { Logged(self); })})});
    const int32_t from = Create(0, "from");
    const int32_t to = Create(-10, "to");
    CInstance* moved = Made(0);
    CInstance* stays = Made(0);
    OnLayer(from, {stays, moved});
    const int32_t element = ElementOf(moved);
    // Captures the test's locals by reference, so it is cleared again right after the draw, before
    // they go out of scope.
    g_LayerWalksBegin = [&] { Call("layer_element_move", {Real(element), Real(to)}); };
    RValue method;
    RValue_SetUndefined(&method);
    RValue_NewMethod(&method, LayerWalks_BeginHook, nullptr);
    {
        Val hook(method);
        Call("layer_script_begin", {Real(from), hook});
    }
    g_TestEvents.log.clear();
    Draw();
    g_LayerWalksBegin = nullptr;
    // Without the move the order would be moved, then stays, both on the first layer. The begin
    // script takes moved off before the elements are walked, so that layer draws only stays, and
    // moved is drawn once, later, with the layer at depth -10.
    EXPECT_EQ(g_TestEvents.log,
              (std::vector<std::string>{"draw:" + std::to_string(stays->id), "draw:" + std::to_string(moved->id)}));
    EXPECT_EQ(moved->layerId, to);
    Layer_ReleaseScriptInstance();
}

}  // namespace
