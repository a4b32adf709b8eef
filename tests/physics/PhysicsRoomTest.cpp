// Rooms and their worlds: the ROOM reader makes the world of a physics room,
// the running copy gets a fresh one with the same settings, and the step
// stage runs it in place of the ordinary movement.
#include <cmath>

#include "Files/Run/Run_Step.h"
#include "tests/physics/PhysicsTestSupport.h"
#include "tests/support/TestValues.h"

namespace physicstest {
namespace {

class PhysicsRoomTest : public PhysicsTest { };

TEST_F(PhysicsRoomTest, ThePhysicsRoomHasAWorldWithTruncatedGravityAndItsRunningCopyAFreshOne)
{
    struct Case {
        int32_t majorVersion;
        int32_t updateSpeed;  // layer mode: the game speed, else the room speed
    };
    for (const Case c : {Case{2, 60}, Case{1, 45}}) {
        lxdata::RoomDesc room = PhysicsRoom({Placed(0, 100001, 0, 0)}, 45);
        room.gravityX = 2.7f;
        room.gravityY = -9.8f;
        room.pixelsToMetres = 0.05f;
        Start({ObjectNamed("thing")}, {room, RoomWith({})}, c.majorVersion);
        const CPhysicsWorld* stored = Room_Get(0)->physicsWorld;
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->updateSpeed, c.updateSpeed);
        EXPECT_EQ(stored->iterations, 10);
        EXPECT_FLOAT_EQ(stored->scale, 0.05f);
        EXPECT_EQ(stored->world->GetGravity(), b2Vec2(2.0f, -9.0f));
        EXPECT_EQ(Room_Get(1)->physicsWorld, nullptr);

        const CPhysicsWorld* running = World();
        ASSERT_NE(running, nullptr);
        EXPECT_NE(running, stored);
        EXPECT_EQ(running->updateSpeed, stored->updateSpeed);
        EXPECT_FLOAT_EQ(running->scale, 0.05f);
        EXPECT_EQ(running->world->GetGravity(), b2Vec2(2.0f, -9.0f));
        EXPECT_EQ(running->world->GetBodyCount(), 0);
        EXPECT_EQ(running->categories[0].owner, -1);
        TearDown();
        SetUp();
    }
}

TEST_F(PhysicsRoomTest, TheStepStageStepsTheWorldInsteadOfMovingInstances)
{
    Start({ObjectNamed("thing")}, {PhysicsRoom({Placed(0, 100001, 10, 10)})});
    CInstance* instance = Instance_FindById(100001);
    instance->SetHSpeed(5.0f);
    StepLog log;
    Run_Step();
    EXPECT_EQ(StepLog::steps().size(), 1u);
    EXPECT_FLOAT_EQ(instance->x, 10.0f) << "the speed does not move an instance of a physics room";
}

// A room record whose scale has no finite inverse would put every body's
// instance at NaN or infinity: the room gets no world, and says so, until
// its code makes one.
TEST_F(PhysicsRoomTest, ARoomScaleWithoutAFiniteInverseMakesNoWorld)
{
    for (const float scale : {0.0f, -0.0f, std::nanf(""), 1e-45f}) {
        lxdata::RoomDesc room = PhysicsRoom({Placed(0, 100001, 40, 40)});
        room.pixelsToMetres = scale;
        startSprites = {PhysicsSprite()};
        Start({PhysicsObjectNamed("ball", 0, {{8, 8}, {8, 0}})}, {room});
        EXPECT_EQ(Room_Get(0)->physicsWorld, nullptr) << scale;
        EXPECT_EQ(World(), nullptr);
        EXPECT_TRUE(consoles.error.Has("the physics scale")) << consoles.error.Text();
        CInstance* instance = Instance_FindById(100001);
        EXPECT_EQ(instance->physicsObject, nullptr);
        Call("physics_world_create", {Real(0.1)});
        ASSERT_NE(World(), nullptr);
        const double fixture = Number(Call("physics_fixture_create"));
        Call("physics_fixture_set_circle_shape", {Real(fixture), Real(8)});
        CallOn(instance, instance, "physics_fixture_bind", {Real(fixture), Real(-1)});
        ASSERT_NE(instance->physicsObject, nullptr);
        PhysicsWorldUpdate(World(), 60, false);
        EXPECT_FLOAT_EQ(instance->x, 40.0f);
        TearDown();
        SetUp();
    }
}

}  // namespace
}  // namespace physicstest
