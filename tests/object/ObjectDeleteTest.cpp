// object_delete against every place an instance of the object can wait: the
// runner's own object, whose instances the runner keeps, is not deleted;
// instances kept by a persistent room or read from a saved game run on as
// instances of no object, whatever comes next.
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Layer/Layer_Draw.h"
#include "Files/Run/Game_Save.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Step.h"
#include "tests/support/InstancesTestSupport.h"
#include "tests/support/TestValues.h"

namespace objectdelete {

using namespace lxdata;

constexpr int32_t kSteps = 3;

class ObjectDeleteTest : public InstancesTest {
protected:
    static void GoTo(int32_t room)
    {
        Call("room_goto", {Real(room)});
        ASSERT_FALSE(Run_ProcessPendingRoom());
    }
    static void Steps()
    {
        for (int32_t i = 0; i < kSteps; ++i)
            Run_Step();
    }
    static void Restart()
    {
        Call("game_restart");
        ASSERT_FALSE(Run_ProcessPendingRoom());
    }
    static void SaveAndLoad()
    {
        const int32_t buffer = Buffer_Create(256, BUFFER_GROW, 1);
        Call("game_save_buffer", {Real(buffer)});
        Call("game_load_buffer", {Real(buffer)});
        EXPECT_TRUE(Game_ProcessQueuedLoad());
        Buffer_Free(buffer);
    }
    static int32_t Count(const std::string& entry)
    {
        return int32_t(std::count(g_TestEvents.log.begin(), g_TestEvents.log.end(), entry));
    }
};

TEST_F(ObjectDeleteTest, TheRunnersOwnObjectIsRefusedAndItsInstancesServeOn)
{
    startScripts = {{"layer_hook", [](VXObjectBase*, VXObjectBase*, RValue& result, int, RValue**) -> RValue& {
                         g_TestEvents.log.push_back("hook");
                         return result;
                     }}};
    Start({ObjectNamed("a")}, {RoomWith({Placed(0, 100001)}), RoomWith({Placed(0, 100002)})});
    const int32_t internal = g_ObjectCount - 1;
    const std::string name = Text(Call("object_get_name", {Real(internal)}));
    const int32_t layer = int32_t(Number(Call("layer_create", {Real(0), Str("hooked")})));
    Call("layer_script_begin", {Real(layer), Real(0)});
    ASSERT_NE(Layer_GetScriptInstance(), nullptr);

    EXPECT_EQ(Number(Call("object_delete", {Real(internal)})), 0);
    EXPECT_EQ(errors.Last(), "Trying to delete non-existing object.");
    EXPECT_EQ(Number(Call("object_exists", {Real(internal)})), 1);
    EXPECT_EQ(Text(Call("object_get_name", {Real(internal)})), name);

    g_TestEvents.log.clear();
    DrawLayers(GR_Area{0, 0, 640, 480});
    EXPECT_EQ(g_TestEvents.log, std::vector<std::string>{"hook"});
    GoTo(1);
    Restart();
    Restart();
    Run_EndGame();
    EXPECT_EQ(Room_Current, nullptr);
}

// Object 0's instances wait in the persistent room 0 while object 0 goes;
// object 1's instance waits beside them.
TEST_F(ObjectDeleteTest, InstancesWaitingInAPersistentRoomOutliveTheirObject)
{
    const struct {
        const char* next;
        std::function<void()> run;
    } nexts[] = {
        {"a return with steps and another visit",
         [] {
             GoTo(0);
             Steps();
             GoTo(1);
             GoTo(0);
             Steps();
         }},
        {"a restart", [] { Restart(); }},
        {"a save and load", [] { SaveAndLoad(); }},
        {"the game's end", [] { Run_EndGame(); }},
    };
    for (const auto& next : nexts) {
        SCOPED_TRACE(next.next);
        ObjectDesc gone = ObjectNamed("gone",
                                      {Log(EVENT_STEP, 0, "gone-step"), Log(EVENT_CLEAN_UP, 0, "gone-cleanup"),
                                       Log(EVENT_OTHER, EVENT_OTHER_ROOM_START, "gone-start")});
        ObjectDesc kept = ObjectNamed("kept", {Log(EVENT_STEP, 0, "kept-step")});
        Start({gone, kept}, {RoomWith({Placed(0, 100001), Placed(1, 100002), Placed(0, 100003)}, true), RoomWith({})});
        GoTo(1);
        EXPECT_EQ(Number(Call("object_delete", {Real(0)})), 1);
        g_TestEvents.log.clear();
        next.run();
        for (const char* entry : {"gone-step:100001", "gone-cleanup:100001", "gone-start:100001"})
            EXPECT_EQ(Count(entry), 0) << entry;
        if (std::string(next.next) == "a return with steps and another visit") {
            EXPECT_EQ(Count("kept-step:100002"), 2 * kSteps);
            EXPECT_EQ(ObjectIds(1), std::vector<int32_t>{100002});
            EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100001, 100002, 100003}));
            for (const int32_t id : {100001, 100003}) {
                EXPECT_EQ(Instance_FindById(id)->object, nullptr);
                EXPECT_EQ(Instance_FindById(id)->objectIndex, 0);
            }
        }
        EndGame();
    }
}

// Sixty objects' instances wait, every object goes, and the freed records'
// memory is taken by two thousand new instances before the return.
TEST_F(ObjectDeleteTest, AReturnAfterSixtyObjectsWentAndTheirMemoryWasReusedEnds)
{
    constexpr int32_t kGone = 60, kWaiting = 5, kMade = 2000;
    std::vector<std::optional<ObjectDesc>> objects;
    std::vector<RoomInstanceDesc> placed;
    for (int32_t o = 0; o < kGone; ++o) {
        objects.push_back(ObjectNamed("gone", {Log(EVENT_STEP, 0, "gone-step")}));
        for (int32_t i = 0; i < kWaiting; ++i)
            placed.push_back(Placed(o, 100001 + o * kWaiting + i));
    }
    objects.push_back(ObjectNamed("made"));
    Start(objects, {RoomWith(placed, true), RoomWith({})});
    GoTo(1);
    for (int32_t o = 0; o < kGone; ++o)
        ASSERT_EQ(Number(Call("object_delete", {Real(o)})), 1);
    for (int32_t i = 0; i < kMade; ++i)
        Call("instance_create_depth", {Real(i), Real(0), Real(0), Real(kGone)});
    g_TestEvents.log.clear();
    GoTo(0);
    Steps();
    EXPECT_EQ(int32_t(ActiveIds().size()), kGone * kWaiting);
    EXPECT_EQ(g_TestEvents.log, std::vector<std::string>{});
}

// A load reads its rooms, then runs the Clean Up events of the rooms it
// replaces: one of them deletes the object of instances the load brings in.
TEST_F(ObjectDeleteTest, AnObjectDeletedByTheCleanUpOfALoadLeavesTheLoadedInstancesWithoutIt)
{
    ObjectDesc loaded = ObjectNamed("loaded", {Log(EVENT_STEP, 0, "loaded-step")});
    ObjectDesc deleter = ObjectNamed(
        "deleter", {On(EVENT_CLEAN_UP, 0, [](CInstance*, VXObjectBase*) { Call("object_delete", {Real(0)}); })});
    Start({loaded, deleter}, {RoomWith({Placed(1, 100001)}, true), RoomWith({Placed(0, 100002)})});
    GoTo(1);
    const int32_t buffer = Buffer_Create(256, BUFFER_GROW, 1);
    Call("game_save_buffer", {Real(buffer)});
    Call("game_load_buffer", {Real(buffer)});
    EXPECT_TRUE(Game_ProcessQueuedLoad());
    Buffer_Free(buffer);
    EXPECT_FALSE(Object_Exists(0));
    ASSERT_EQ(ActiveIds(), std::vector<int32_t>{100002});
    EXPECT_EQ(Instance_FindById(100002)->object, nullptr);
    EXPECT_EQ(ObjectIds(1), std::vector<int32_t>{});
    g_TestEvents.log.clear();
    Steps();
    GoTo(0);
    EXPECT_EQ(g_TestEvents.log, std::vector<std::string>{});
}

}  // namespace objectdelete

namespace objectdelete {

// The Clean Up of a room's end, a restart or the game's end deletes the
// object of the instances it ends: the next of them goes as an instance of
// no object.
TEST_F(ObjectDeleteTest, ACleanUpAtTheEndOfItsRoomDeletesItsOwnObject)
{
    const struct {
        const char* end;
        bool persistent;
        std::function<void()> run;
    } ends[] = {
        {"a room change", false, [] { GoTo(1); }},
        {"a restart", true, [] { Restart(); }},
        {"the game's end", true, [] { Run_EndGame(); }},
    };
    for (const auto& end : ends) {
        SCOPED_TRACE(end.end);
        ObjectDesc gone = ObjectNamed("gone", {On(EVENT_CLEAN_UP, 0, [](CInstance* self, VXObjectBase*) {
                                          g_TestEvents.log.push_back("cleanup:" + std::to_string(self->id));
                                          Call("object_delete", {Real(0)});
                                      })});
        Start({gone}, {RoomWith({Placed(0, 100001), Placed(0, 100002)}, end.persistent), RoomWith({})});
        g_TestEvents.log.clear();
        end.run();
        EXPECT_EQ(g_TestEvents.log, std::vector<std::string>{"cleanup:100001"});
        EXPECT_FALSE(Object_Exists(0));
        EndGame();
    }
}

}  // namespace objectdelete
