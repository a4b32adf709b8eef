// The room builtins of the resource family on stored rooms: settings, views
// and cameras, copies, and instances added to a room that starts later.
#include "Files/Camera/CameraManager.h"
#include "Files/Function/Resource/Resource_Register.h"
#include "Lumbrix/GameHeader.h"
#include "tests/support/FamilyOrder.h"
#include "tests/support/GameFnsTestSupport.h"
#include "tests/support/InstancesTestSupport.h"

namespace {

using namespace lxdata;

// Fixture for calling the room builtins by name on loaded game data. SetUp registers the function
// families, StartRooms then loads and starts the rooms, and a test reads the result from the
// builtin's return value, the room table or the running room's instances.
class RoomBuiltinsTest : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        RegisterGameFamilies();
    }

    // The game's rooms are the given ones; the families know its version.
    void StartRooms(std::vector<std::optional<ObjectDesc>> objects, std::vector<std::optional<RoomDesc>> rooms)
    {
        Start(std::move(objects), std::move(rooms));
        int32_t id;
        // room_exists stands for the whole resource family: if the table already has it, the rows
        // are not registered a second time.
        if (!Function_Find("room_exists", &id))
            InitResourceFunctions();
    }

    // Only view 0 is described, with four different port values, so a swapped field would show in
    // the result.
    static RoomDesc RoomWithView()
    {
        RoomDesc room = RoomWith({});
        RoomViewDesc view;
        view.visible = true;
        view.xport = 5;
        view.yport = 6;
        view.wport = 70;
        view.hport = 80;
        room.views = {view};
        return room;
    }
};

TEST_F(RoomBuiltinsTest, EdgeCasesOfTheRoomBuiltins)
{
    StartRooms({}, {RoomWithView(), RoomWith({})});
    // The array is the visible flag followed by x, y, width and height of the port, so the leading
    // 1 is visible = true.
    EXPECT_EQ(Show(Call("room_get_viewport", {Real(0), Real(0)})), "[ 1,5,6,70,80 ]");
    // A view number outside the range on either side gives five zeros, as does a missing room
    // below.
    for (double view : {8.0, -1.0})
        EXPECT_EQ(Show(Call("room_get_viewport", {Real(0), Real(view)})), "[ 0,0,0,0,0 ]") << view;
    EXPECT_EQ(Show(Call("room_get_viewport", {Real(9), Real(0)})), "[ 0,0,0,0,0 ]");
    EXPECT_EQ(Number(Call("room_get_camera", {Real(0), Real(8)})), -1);
    // Room 1 was described without views, yet its view 2 takes a camera id and gives it back.
    Call("room_set_camera", {Real(1), Real(2), Real(7)});
    EXPECT_EQ(Number(Call("room_get_camera", {Real(1), Real(2)})), 7);
    Call("room_set_viewport", {Real(1), Real(-1), Real(1), Real(1), Real(2), Real(3), Real(4)});
    // Had the call for view -1 reached view 0, this would read 1,1,2,3,4 and not the defaults of a
    // view without a description.
    EXPECT_EQ(Show(Call("room_get_viewport", {Real(1), Real(0)})), "[ 0,0,0,640,480 ]") << "view -1 sets nothing";

    Call("room_set_caption", {Real(1), Str("first")});
    // The second call replaces a caption that was itself set at run time, not one from the game
    // data.
    Call("room_set_caption", {Real(1), Str("second")});
    EXPECT_STREQ(Room_Get(1)->caption, "second");

    // Both spellings must do the same. The first pass leaves 0xFF and true behind, so the second
    // has to change colour and flag again to pass.
    for (const char* name : {"room_set_background_color", "room_set_background_colour"}) {
        Call(name, {Real(1), Real(0x123456), Real(0)});
        EXPECT_EQ(Room_Get(1)->colour, 0x123456) << name;
        EXPECT_FALSE(Room_Get(1)->showColour) << name;
        Call(name, {Real(1), Real(0xFF), Real(1)});
        EXPECT_EQ(Room_Get(1)->colour, 0xFF) << name;
        EXPECT_TRUE(Room_Get(1)->showColour) << name;
    }

    const int32_t rooms = Room_Count();
    // A failed duplicate must not leave an entry behind, hence the count before and after.
    EXPECT_EQ(Number(Call("room_duplicate", {Real(99)})), -1);
    EXPECT_EQ(Room_Count(), rooms);

    // Even the failed add returns a reference and not a plain -1: the kind is VALUE_REF and all 64
    // bits are set.
    const Val none = Call("room_instance_add", {Real(99), Real(0), Real(0), Real(0)});
    EXPECT_EQ(none.Kind(), uint32_t(VALUE_REF));
    EXPECT_EQ(uint64_t(none.v.v64), ~uint64_t(0));

    EXPECT_EQ(Number(Call("room_exists", {Real(1)})), 1);
    EXPECT_EQ(Number(Call("room_exists", {Real(99)})), 0);
    EXPECT_EQ(Text(Call("room_get_name", {Real(99)})), "<undefined>");
}

TEST_F(RoomBuiltinsTest, AddedInstancesAreMadeWhenTheRoomStartsEvenAfterAClear)
{
    StartRooms({ObjectNamed("a", {Log(EVENT_CREATE, 0, "create")})}, {RoomWith({}), RoomWith({})});
    // Room 0 is the running one, so the instance only goes into the stored room 1. Its x of 10.7
    // loses the fraction and is 10 once the instance exists.
    const Val added = Call("room_instance_add", {Real(1), Real(10.7), Real(20), Real(0)});
    EXPECT_EQ(added.Kind(), uint32_t(VALUE_REF));
    // The low 32 bits of the reference are the instance id, and the upper 32 must be 0x7FF80000.
    const int32_t id = int32_t(uint32_t(added.v.v64));
    EXPECT_EQ(uint64_t(added.v.v64) >> 32, 0x7FF80000u);
    // The clear does not take back the instance added before it: the start below still makes it,
    // under the id already handed out.
    Call("room_instance_clear", {Real(1)});
    Run_EndRoom(false);
    Run_StartRoom(1, false);
    const CInstance* instance = Instance_FindById(id);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->x, 10.0f);
    EXPECT_EQ(instance->y, 20.0f);
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"create:" + std::to_string(id)}));
}

TEST_F(RoomBuiltinsTest, AnAssignedRoomMakesEachOfItsInstancesOnce)
{
    ObjectDesc a = ObjectNamed("a", {Log(EVENT_CREATE, 0, "create")});
    StartRooms({a}, {RoomWith({}), RoomWith({}), RoomWith({Placed(0, 100010), Placed(0, 100011)})});
    // The target comes first and the source second: room 1 takes the contents of room 2.
    Call("room_assign", {Real(1), Real(2)});
    EXPECT_TRUE(g_TestEvents.log.empty()) << "nothing is made until the room starts";
    Run_EndRoom(false);
    Run_StartRoom(1, false);
    // An instance made twice would show here, as a second create in the log, or in the object's
    // own list.
    EXPECT_EQ(ActiveIds().size(), 2u);
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"create:100010", "create:100011"}));
    EXPECT_EQ(ObjectIds(0).size(), 2u);

    // Cleared first, so that the last error can only come from the call below.
    errors.Clear();
    Call("room_assign", {Real(1), Real(99)});
    EXPECT_EQ(errors.Last(), "Error assigning a room.");
}

TEST_F(RoomBuiltinsTest, ADuplicatesViewCamerasOutliveTheRoomsEnd)
{
    RoomDesc room = RoomWithView();
    StartRooms({}, {room, RoomWith({})});
    const double copy = Number(Call("room_duplicate", {Real(0)}));
    ASSERT_EQ(copy, 2);
    const int32_t camera = Room_Get(2)->views[0].camera;
    ASSERT_NE(g_CameraManager.GetCamera(camera), nullptr);
    // Through the builtin the camera is not owned by the room, while a direct Room_Duplicate
    // leaves it room-owned. It must still be found after room 0 has ended and room 1 has started.
    EXPECT_FALSE(g_CameraManager.GetCamera(camera)->roomOwned);
    Run_EndRoom(false);
    Run_StartRoom(1, false);
    EXPECT_NE(g_CameraManager.GetCamera(camera), nullptr);
}

TEST(RoomBuiltinRegistration, TheViewportAndCameraRowsNeedVersion2Data)
{
    const bool saved = g_GameVersion2;
    for (bool version2 : {false, true}) {
        // Which rows are registered depends on g_GameVersion2 at that moment, so each pass empties
        // the table and sets the flag before registering.
        Function_FreeTable();
        g_GameVersion2 = version2;
        InitResourceFunctions();
        int32_t id;
        for (const char* name : {"room_set_viewport", "room_get_viewport", "room_get_camera", "room_set_camera"})
            EXPECT_EQ(Function_Find(name, &id), version2) << name;
        // The rows of both versions in their order.
        const FamilyRow views[] = {
            {"room_set_background_colour", 3},
            version2 ? FamilyRow{"room_set_viewport", 7} : FamilyRow{"room_set_view_enabled", 2},
        };
        // Each row is a name with its argument count. The first row is common to both versions and
        // the second is the one that must follow it in that version.
        EXPECT_TRUE(RegisteredInOrder(views));
        const FamilyRow cameras[] = {
            {"room_instance_clear", 1},
            version2 ? FamilyRow{"room_get_camera", 2} : FamilyRow{"asset_get_index", 1},
        };
        EXPECT_TRUE(RegisteredInOrder(cameras));
    }
    // The other tests of the process register their families again.
    Function_FreeTable();
    g_GameVersion2 = saved;
}

}  // namespace
