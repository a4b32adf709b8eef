// instance_copy of an instance in the middle of its own life (being
// destroyed, cleaned up, changing object, deactivated): the copy begins a
// life of its own, counted with its object, destroyed once, carried or
// dropped by a room change like any other.
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Run/Game_Save.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Step.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "tests/support/InstancesTestSupport.h"
#include "tests/support/TestValues.h"

namespace instancecopy {

using namespace lxdata;

// The copies the events made, by the id of their source.
std::vector<Val> g_Copies;

Val Copy(CInstance* self)
{
    Val copy = CallOn(self, self, "instance_copy", {Bool(false)});
    g_Copies.push_back(copy);
    return copy;
}

int32_t IdOf(const Val& ref)
{
    return RValue_GetInt32(&ref.v);
}

double Exists(const Val& ref)
{
    return Number(Call("instance_exists", {ref}));
}

double NumberOf(int32_t object)
{
    return Number(Call("instance_number", {Real(object)}));
}

class InstanceCopyTest : public InstancesTest {
protected:
    void TearDown() override
    {
        g_Copies.clear();
        InstancesTest::TearDown();
        Sprite_FreeAll();
    }
};

// The event of a that copies the instance 100001.
int32_t g_CopyingEvent = EVENT_DESTROY;

EventHandler LogAndCopy(int32_t event, const char* tag)
{
    return [event, tag](CInstance* self, VXObjectBase*) {
        g_TestEvents.log.push_back(tag + std::to_string(self->id));
        if (event == g_CopyingEvent && self->id == 100001)
            Copy(self);
    };
}

TEST_F(InstanceCopyTest, ACopyMadeInDestroyOrCleanUpIsDestroyedOnceLikeAnyOther)
{
    for (const int32_t event : {EVENT_DESTROY, EVENT_CLEAN_UP}) {
        SCOPED_TRACE(event);
        g_CopyingEvent = event;
        Start({ObjectNamed("a",
                           {On(EVENT_DESTROY, 0, LogAndCopy(EVENT_DESTROY, "destroy:")),
                            On(EVENT_CLEAN_UP, 0, LogAndCopy(EVENT_CLEAN_UP, "cleanup:"))})},
              {RoomWith({Placed(0, 100001)})});
        Call("instance_destroy", {Real(100001)});
        ASSERT_EQ(g_Copies.size(), 1u);
        const Val copy = g_Copies[0];
        EXPECT_EQ(Exists(copy), 1);
        EXPECT_EQ(NumberOf(0), 1);
        g_TestEvents.log.clear();
        Call("instance_destroy", {copy});
        Call("instance_destroy", {copy});
        const std::string id = std::to_string(IdOf(copy));
        EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"destroy:" + id, "cleanup:" + id}));
        Run_Step();
        Room_Current->DeleteMarkedInstances(false);
        EXPECT_EQ(Exists(copy), 0);
        EXPECT_EQ(NumberOf(0), 0);
        EXPECT_EQ(ActiveIds(), std::vector<int32_t>{});
        EndGame();
        g_Copies.clear();
    }
}

// The copy of an instance being cleaned up, left alone, is cleaned up once
// when its room goes.
TEST_F(InstanceCopyTest, ACopyMadeInCleanUpIsCleanedUpAtTheRoomsEnd)
{
    ObjectDesc a = ObjectNamed("a", {On(EVENT_CLEAN_UP, 0, [](CInstance* self, VXObjectBase*) {
                                   g_TestEvents.log.push_back("cleanup:" + std::to_string(self->id));
                                   if (self->id == 100001)
                                       Copy(self);
                               })});
    Start({a}, {RoomWith({Placed(0, 100001)}), RoomWith({})});
    Call("instance_destroy", {Real(100001)});
    ASSERT_EQ(g_Copies.size(), 1u);
    g_TestEvents.log.clear();
    Call("room_goto", {Real(1)});
    ASSERT_FALSE(Run_ProcessPendingRoom());
    EXPECT_EQ(g_TestEvents.log, std::vector<std::string>{"cleanup:" + std::to_string(IdOf(g_Copies[0]))});
}

// Without the rule under test each Clean Up makes the next instance for
// ever: a limit turns that into a count the test reports.
constexpr int32_t kMakeLimit = 1000;
int32_t g_Made = 0;

// A Clean Up at the room's end or the game's end that makes another instance
// like its own, by a copy or by a new instance of its object: the walk
// cleans up the instances there were once each and ends.
TEST_F(InstanceCopyTest, ACleanUpThatMakesAnInstanceLikeItsOwnAtTheEndEnds)
{
    for (const bool persistent : {false, true}) {
        for (const bool copies : {true, false}) {
            SCOPED_TRACE(std::string(persistent ? "game end" : "room end") + (copies ? ", copy" : ", create"));
            static bool s_copies;
            s_copies = copies;
            g_Made = 0;
            ObjectDesc a = ObjectNamed("a", {On(EVENT_CLEAN_UP, 0, [](CInstance* self, VXObjectBase*) {
                                           g_TestEvents.log.push_back("cleanup:" + std::to_string(self->id));
                                           if (++g_Made > kMakeLimit)
                                               return;
                                           if (s_copies)
                                               Copy(self);
                                           else
                                               Call("instance_create_depth", {Real(0), Real(0), Real(0), Real(0)});
                                       })});
            a.persistent = persistent;
            Start({a}, {RoomWith({Placed(0, 100001), Placed(0, 100002)}), RoomWith({})});
            g_TestEvents.log.clear();
            if (persistent) {
                Run_EndGame();
            } else {
                Call("room_goto", {Real(1)});
                ASSERT_FALSE(Run_ProcessPendingRoom());
            }
            EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"cleanup:100001", "cleanup:100002"}));
            EndGame();
            g_Copies.clear();
        }
    }
}

// A Destroy that copies its instance, under each builtin that destroys or
// changes many instances: every instance there was is destroyed once, and
// the copies, standing where their sources stood, live on.
TEST_F(InstanceCopyTest, ADestroyThatCopiesItsInstanceEndsEveryWalkThatDestroys)
{
    const struct {
        const char* builtin;
        std::function<void()> call;
    } walks[] = {
        {"instance_destroy", [] { Call("instance_destroy", {Real(0)}); }},
        {"position_destroy",
         [] {
             Call("position_destroy", {Real(4), Real(4)});
         }},
        {"position_change",
         [] {
             Call("position_change", {Real(4), Real(4), Real(1), Bool(true)});
         }},
        {"layer_destroy_instances", [] { Call("layer_destroy_instances", {Real(1)}); }},
    };
    for (const auto& walk : walks) {
        SCOPED_TRACE(walk.builtin);
        g_Made = 0;
        ObjectDesc a = ObjectNamed("a", {On(EVENT_DESTROY, 0, [](CInstance* self, VXObjectBase*) {
                                       g_TestEvents.log.push_back("destroy:" + std::to_string(self->id));
                                       if (++g_Made <= kMakeLimit)
                                           Copy(self);
                                   })});
        RoomDesc room = RoomWith({Placed(0, 100001), Placed(0, 100002)});
        LayerDesc layer;
        layer.name = "l";
        layer.id = 1;
        layer.instances = {100001, 100002};
        room.layers = {layer};
        Start({a, ObjectNamed("b")}, {room});
        // An 8 x 8 square at the room's origin.
        const int32_t square = Sprite_AddEmpty();
        const std::vector<uint32_t> pixels(64, 0xFFFFFFFF);
        Sprite_Get(square)->LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), 8, 8, 1, false, true, false,
                                           0, 0, true);
        for (const int32_t id : {100001, 100002})
            Instance_FindById(id)->SetSpriteIndex(square);
        g_TestEvents.log.clear();
        walk.call();
        EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"destroy:100001", "destroy:100002"}));
        EXPECT_EQ(g_Copies.size(), 2u);
        EndGame();
        Sprite_FreeAll();
        g_Copies.clear();
    }
}

TEST_F(InstanceCopyTest, ACopyMadeAfterAChangeOfObjectIsCountedWithTheNewObject)
{
    static std::vector<double> counted;
    counted.clear();
    ObjectDesc a = ObjectNamed("a", {On(EVENT_STEP, 0, [](CInstance* self, VXObjectBase*) {
                                   CallOn(self, self, "instance_change", {Real(1), Bool(false)});
                                   Copy(self);
                                   counted = {NumberOf(0), NumberOf(1)};
                               })});
    ObjectDesc b = ObjectNamed("b", {Log(EVENT_STEP, 0, "b")});
    Start({a, b}, {RoomWith({Placed(0, 100001)})});
    Run_Step();
    EXPECT_EQ(counted, (std::vector<double>{0, 2}));
    g_TestEvents.log.clear();
    for (int32_t i = 0; i < 3; ++i)
        Run_Step();
    EXPECT_EQ(g_TestEvents.log.size(), 6u);
    EXPECT_EQ(NumberOf(0), 0);
    EXPECT_EQ(NumberOf(1), 2);
    std::vector<int32_t> ofB = ObjectIds(1);
    std::sort(ofB.begin(), ofB.end());
    EXPECT_EQ(ofB, (std::vector<int32_t>{100001, IdOf(g_Copies[0])}));
}

// The copy of a deactivated instance is an active instance; the room
// changes and restarts after it end.
TEST_F(InstanceCopyTest, ACopyOfADeactivatedInstanceIsActiveAndTheRoomChangesAfterItEnd)
{
    for (const bool restart : {false, true}) {
        for (const bool saveAndLoad : {false, true}) {
            SCOPED_TRACE(std::string(restart ? "restart" : "room_goto") + (saveAndLoad ? ", saved and loaded" : ""));
            Start({ObjectNamed("a", {Log(EVENT_STEP, 0, "step")})},
                  {RoomWith({Placed(0, 100001), Placed(0, 100002)}), RoomWith({})});
            Call("instance_deactivate_object", {Real(100001)});
            Run_Step();
            if (saveAndLoad) {
                const int32_t buffer = Buffer_Create(256, BUFFER_GROW, 1);
                Call("game_save_buffer", {Real(buffer)});
                Call("game_load_buffer", {Real(buffer)});
                ASSERT_TRUE(Game_ProcessQueuedLoad());
                Buffer_Free(buffer);
            }
            ASSERT_EQ(InactiveIds(), std::vector<int32_t>{100001});
            const Val copy = Copy(Instance_FindById(100001));
            ASSERT_EQ(ActiveIds(), (std::vector<int32_t>{100002, IdOf(copy)}));
            ASSERT_EQ(InactiveIds(), std::vector<int32_t>{100001});
            ASSERT_EQ(Exists(copy), 1);
            EXPECT_EQ(NumberOf(0), 2);
            g_TestEvents.log.clear();
            Run_Step();
            EXPECT_EQ(g_TestEvents.log,
                      (std::vector<std::string>{"step:100002", "step:" + std::to_string(IdOf(copy))}));
            if (restart)
                Call("game_restart");
            else
                Call("room_goto", {Real(1)});
            ASSERT_FALSE(Run_ProcessPendingRoom());
            EXPECT_EQ(ActiveIds(), restart ? (std::vector<int32_t>{100001, 100002}) : std::vector<int32_t>{});
            EndGame();
            g_Copies.clear();
        }
    }
}

// The copy of an instance a sequence drives, with the marks the sequence
// sets: no sequence drives the copy, and its layer draws it.
TEST_F(InstanceCopyTest, ACopyOfAnInstanceASequenceDrivesIsDrawnByItsLayer)
{
    RoomDesc room = RoomWith({Placed(0, 100001)});
    LayerDesc layer;
    layer.name = "l";
    layer.id = 1;
    layer.instances = {100001};
    room.layers = {layer};
    Start({ObjectNamed("a", {Log(EVENT_DRAW, 0, "draw")})}, {room});
    CInstance* source = Instance_FindById(100001);
    source->instanceFlags |= INSTANCE_FLAG_IN_SEQUENCE | INSTANCE_FLAG_SEQUENCE_CONTROLLED;
    const int32_t copy = IdOf(Copy(source));
    UpdateActiveLists();
    g_TestEvents.log.clear();
    DrawRoom();
    EXPECT_EQ(g_TestEvents.log, std::vector<std::string>{"draw:" + std::to_string(copy)});
    EXPECT_EQ(Instance_FindById(copy)->instanceFlags & INSTANCE_FLAG_IN_SEQUENCE, 0u);
}

}  // namespace instancecopy
