// A game speed past the int range, set with game_set_speed before the world
// is made or after a room made it: the world still steps at a rate the int
// range holds, and two overlapping bodies meet as they do at 60.
#include "Files/Run/Run_Step.h"
#include "Lumbrix/GameSpeed.h"
#include "tests/physics/PhysicsTestSupport.h"
#include "tests/support/TestValues.h"

namespace physicsgamespeed {

using physicstest::PhysicsRoom;

constexpr int32_t kDisc = 0;
constexpr int32_t kFirst = 100001;
constexpr int32_t kSecond = 100002;

int32_t g_Meetings = 0;

class GameSpeedWorldTest : public physicstest::PhysicsTest {
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        g_Meetings = 0;
        m_speed = g_GameSpeed.fps.load();
    }

    void TearDown() override
    {
        GameSpeed_SetFPS(m_speed);
        PhysicsTest::TearDown();
    }

    // Two discs of radius 8 pixels, 4 apart, whose object meets itself.
    void StartDiscs(bool roomWorld)
    {
        lxdata::ObjectDesc disc = ObjectNamed("disc");
        disc.events.push_back(On(EVENT_COLLISION, kDisc, [](CInstance*, VXObjectBase*) { ++g_Meetings; }));
        const std::vector<lxdata::RoomInstanceDesc> placed = {Placed(kDisc, kFirst, 40, 40),
                                                              Placed(kDisc, kSecond, 44, 40)};
        Start({disc}, {roomWorld ? PhysicsRoom(placed) : RoomWith(placed)});
    }

    static void BindDiscs()
    {
        const Val fixture = Call("physics_fixture_create");
        Call("physics_fixture_set_circle_shape", {fixture, Real(8)});
        Call("physics_fixture_set_density", {fixture, Real(1)});
        for (const int32_t id : {kFirst, kSecond}) {
            CInstance* disc = Instance_FindById(id);
            CallOn(disc, disc, "physics_fixture_bind", {fixture, Real(-1)});
        }
    }

    // Steps until the discs meet; the steps it took, or 0.
    static int32_t StepsToMeet()
    {
        for (int32_t step = 1; step <= 5; ++step) {
            Run_Step();
            if (g_Meetings > 0)
                return step;
        }
        return 0;
    }

    double m_speed = 0;
};

TEST_F(GameSpeedWorldTest, TwoOverlappingBodiesMeetAtAnySpeed)
{
    for (const double speed : {60.0, 1e10, 3e9}) {
        for (const bool worldFirst : {false, true}) {
            g_Meetings = 0;
            GameSpeed_SetFPS(60);
            StartDiscs(worldFirst);
            Call("game_set_speed", {Real(speed), Real(0)});
            if (!worldFirst)
                Call("physics_world_create", {Real(0.1)});
            ASSERT_NE(World(), nullptr);
            BindDiscs();
            EXPECT_GT(World()->updateSpeed, 0) << speed;
            EXPECT_GT(StepsToMeet(), 0) << speed << (worldFirst ? ", the room's world" : ", a world made after");
            EXPECT_EQ(Number(Call("game_get_speed", {Real(0)})), speed);
        }
    }
}

}  // namespace physicsgamespeed
