// Honest scenes beside the rules made for faulty ones (0.1 m per pixel,
// gravity 10, a game calling the builtins): a stack stands beside light
// loops of joints; a chain takes mass changes, binds and removals right
// after its joints, whatever the library's memory held before; fresh joints
// read a reaction of 0; a pinned planet turns; a refused joint is told on
// the console of a release build; a sensor begins once however often a
// fault beside it is undone; a motor's maximum reads back what it holds.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Physics/Box2D/Physics_Assert.h"
#include "Files/Physics/Box2D/Physics_Joint.h"
#include "Files/Physics/PhysicsJoint.h"
#include "Files/Variable/Variable_GameState.h"
#include "Files/Variable/Variable_Rows.h"
#include "tests/physics/PhysicsTestSupport.h"
#include "tests/support/TestValues.h"

namespace physicshonest {

using physicstest::PhysicsObjectNamed;
using physicstest::PhysicsRoom;
using physicstest::PhysicsSprite;

constexpr int32_t kFloorObject = 0;
constexpr int32_t kBoxObject = 1;
constexpr int32_t kBallObject = 2;
constexpr int32_t kPinObject = 3;
constexpr int32_t kFloor = 100001;
constexpr int32_t kFirst = 100002;

// The floor's collision events of the current frame.
int32_t g_FloorEvents = 0;

class HonestScene : public physicstest::PhysicsTest {
public:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        Function_FreeTable();
        Variable_BuiltIn_Init();
        Variable_InitGameState();
        startSprites = {PhysicsSprite()};
        g_FloorEvents = 0;
    }

    void TearDown() override
    {
        g_PhysicsAssertHook = savedHook;
        Variable_FreeGameState();
        Variable_BuiltIn_Free();
        PhysicsTest::TearDown();
    }

    // A static floor, 16 pixels high, from its instance's place rightwards.
    static lxdata::ObjectDesc Floor(float width)
    {
        lxdata::ObjectDesc floor = PhysicsObjectNamed(
            "floor", 1, {{0.0f, 0.0f}, {width, 0.0f}, {width, 16.0f}, {0.0f, 16.0f}}, 0.0f);
        floor.events.push_back(On(EVENT_COLLISION, kBoxObject, [](CInstance*, VXObjectBase*) { ++g_FloorEvents; }));
        floor.events.push_back(On(EVENT_COLLISION, kBallObject, [](CInstance*, VXObjectBase*) { ++g_FloorEvents; }));
        return floor;
    }

    // 16 x 16 boxes of density 1 about their instance's place.
    static lxdata::ObjectDesc Box()
    {
        lxdata::ObjectDesc box = PhysicsObjectNamed("box", 1,
                                                    {{-8.0f, -8.0f}, {8.0f, -8.0f}, {8.0f, 8.0f}, {-8.0f, 8.0f}}, 1.0f);
        for (int32_t other : {kFloorObject, kBoxObject})
            box.events.push_back(On(EVENT_COLLISION, other, [](CInstance*, VXObjectBase*) {}));
        return box;
    }

    // Balls of radius 8 about their instance's place; with events they
    // collide with the floor and each other, without they touch nothing.
    static lxdata::ObjectDesc Ball(bool collides, bool sensor = false)
    {
        lxdata::ObjectDesc ball = PhysicsObjectNamed("ball", 0, {{0.0f, 0.0f}, {8.0f, 0.0f}});
        ball.sensor = sensor;
        if (collides) {
            for (int32_t other : {kFloorObject, kBallObject})
                ball.events.push_back(On(EVENT_COLLISION, other, [](CInstance*, VXObjectBase*) {}));
        }
        return ball;
    }

    // A static ball of radius 4, a pin to turn things about.
    static lxdata::ObjectDesc Pin() { return PhysicsObjectNamed("pin", 0, {{0.0f, 0.0f}, {4.0f, 0.0f}}, 0.0f); }

    void StartRoom(std::vector<lxdata::ObjectDesc> objects, std::vector<lxdata::RoomInstanceDesc> placed,
                   float scale = physicstest::kScale)
    {
        lxdata::RoomDesc room = PhysicsRoom(std::move(placed));
        room.gravityY = 10.0f;
        room.pixelsToMetres = scale;
        std::vector<std::optional<lxdata::ObjectDesc>> written(objects.begin(), objects.end());
        Start(written, {room});
        ASSERT_NE(World(), nullptr);
    }

    void Step(int frames)
    {
        for (int frame = 0; frame < frames; ++frame)
            PhysicsWorldUpdate(World(), 60, false);
    }

    static CInstance* At(int32_t id) { return Instance_FindById(id); }
    static b2Body* BodyOf(int32_t id) { return At(id)->physicsObject->body; }

    double Number(int32_t self, const char* name, const std::vector<double>& args)
    {
        std::vector<Val> values;
        for (double arg : args)
            values.push_back(::Real(arg));
        CInstance* instance = At(self);
        return CallOn(instance, instance, name, values).v.real;
    }

    static double Variable(int32_t id, const char* name)
    {
        RValue out{};
        EXPECT_TRUE(Variable_BuiltIn_Get(At(id), Variable_BuiltIn_Find(name), ARRAY_INDEX_NO_INDEX, &out)) << name;
        return out.real;
    }

    double Revolute(int32_t a, int32_t b, double x, double y, double maxTorque = 0, double speed = 0,
                    bool motor = false)
    {
        return Number(a, "physics_joint_revolute_create",
                      {double(a), double(b), x, y, 0, 0, 0, maxTorque, speed, double(motor), 0});
    }

    // The inverse inertia 1e17 about the centre: the lightest the layer takes.
    void MakeLight(int32_t id) { Number(id, "physics_mass_properties", {1, 0, 0, 1e-17}); }

    std::vector<double> Reactions(double joint)
    {
        std::vector<double> values;
        for (int32_t property :
             {PHYSICS_JOINT_REACTION_FORCE_X, PHYSICS_JOINT_REACTION_FORCE_Y, PHYSICS_JOINT_REACTION_TORQUE})
            values.push_back(Number(kFloor, "physics_joint_get_value", {joint, double(property)}));
        return values;
    }

    // Memory as a process may leave it for the library's next allocations,
    // which take it in blocks of 16 KiB: 64 such blocks of NaN, freed below
    // a block that stays until the test ends, so that they are not handed
    // back to the system.
    void LeaveNaNInTheHeap()
    {
        std::vector<void*> blocks;
        for (int i = 0; i < 64; ++i) {
            blocks.push_back(std::malloc(16384));
            std::memset(blocks.back(), 0xFF, 16384);
        }
        heapGuard.reset(new char[64]);
        for (void* block : blocks)
            std::free(block);
    }

    PhysicsAssertHook savedHook = g_PhysicsAssertHook;
    std::unique_ptr<char[]> heapGuard;
};

// A 30-box stack on a floor at x 200; at x 3000, three balls made light,
// joined in a loop (two revolutes and a distance joint) or a pair (one
// revolute) that touch nothing, or in a row of three resting on the
// stack's own floor with the first pinned to it, one of them turned by a
// torque every frame for 600 frames. Their joints start most steps cold;
// the stack, whose island meets theirs only in the static floor, keeps its
// warm steps and stands where it stands alone, in its column.
enum class Beside { kNothing, kLoop, kPair, kOnItsFloor };

class StackBeside : public HonestScene {
protected:
    static constexpr int32_t kBoxes = 30;
    static constexpr int32_t kFirstBall = kFirst + kBoxes;

    // Where the boxes stand after the frames.
    std::vector<std::pair<double, double>> Run(Beside beside)
    {
        const bool onTheFloor = beside == Beside::kOnItsFloor;
        const int32_t ballY = onTheFloor ? 292 : 0;
        std::vector<lxdata::RoomInstanceDesc> placed = {Placed(kFloorObject, kFloor, 100, 300)};
        for (int32_t i = 0; i < kBoxes; ++i)
            placed.push_back(Placed(kBoxObject, kFirst + i, 200, 292 - 16 * i));
        for (int32_t i = 0; i < 3; ++i)
            placed.push_back(Placed(kBallObject, kFirstBall + i, 3000 + 16 * i, ballY));
        StartRoom({Floor(3100.0f), Box(), Ball(onTheFloor, !onTheFloor)}, placed);
        if (beside != Beside::kNothing) {
            for (int32_t i = 0; i < 3; ++i)
                MakeLight(kFirstBall + i);
            EXPECT_GT(Revolute(kFirstBall, kFirstBall + 1, 3008, ballY), 0);
        }
        if (beside == Beside::kLoop) {
            EXPECT_GT(Revolute(kFirstBall + 1, kFirstBall + 2, 3024, 0), 0);
            EXPECT_GT(Number(kFirstBall, "physics_joint_distance_create",
                             {double(kFirstBall), double(kFirstBall + 2), 3000, 0, 3032, 0, 0}),
                      0);
        }
        if (onTheFloor) {
            EXPECT_GT(Revolute(kFirstBall + 1, kFirstBall + 2, 3024, ballY), 0);
            EXPECT_GT(Revolute(kFloor, kFirstBall, 3000, ballY), 0);
        }
        for (int frame = 0; frame < 600; ++frame) {
            Number(kFirstBall, "physics_apply_torque", {10});
            Step(1);
        }
        std::vector<std::pair<double, double>> boxes;
        for (int32_t i = 0; i < kBoxes; ++i)
            boxes.emplace_back(At(kFirst + i)->x, At(kFirst + i)->y);
        return boxes;
    }
};

TEST_F(StackBeside, TheStackStandsWhereItStandsAlone)
{
    const std::vector<std::pair<double, double>> alone = Run(Beside::kNothing);
    for (int32_t i = 0; i < kBoxes; ++i) {
        EXPECT_NEAR(alone[size_t(i)].first, 200.0, 1.0) << i;
        EXPECT_NEAR(alone[size_t(i)].second, 292.0 - 16 * i, 4.0) << i << ": the library's own settling";
    }
    const std::pair<Beside, const char*> besides[] = {
        {Beside::kLoop, "beside the loop"}, {Beside::kPair, "beside the pair"}, {Beside::kOnItsFloor, "on its floor"}};
    for (const auto& [beside, where] : besides) {
        const std::vector<std::pair<double, double>> boxes = Run(beside);
        double moved = 0.0;
        for (int32_t i = 0; i < kBoxes; ++i) {
            moved = std::max({moved, std::fabs(boxes[size_t(i)].first - alone[size_t(i)].first),
                              std::fabs(boxes[size_t(i)].second - alone[size_t(i)].second)});
        }
        EXPECT_LE(moved, 1.0) << where;
        EXPECT_TRUE(consoles.error.Writes().empty()) << where << ": " << consoles.error.Text();
    }
}

// 200 links in a row joined by distance or rope joints, each link changed
// right after the joints: its mass times 1.5, a second fixture bound, or
// its only fixture removed, in memory that held NaN before the world took
// it. Every change is taken.
enum class Change { kMass, kBind, kRemove };
struct ChainCase {
    const char* name;
    bool rope;
    Change change;
};

void PrintTo(const ChainCase& chain, std::ostream* out)
{
    *out << chain.name;
}

class ChainChanges : public HonestScene, public ::testing::WithParamInterface<ChainCase> {
protected:
    static constexpr int32_t kLinks = 200;

    static double LinkX(int32_t i) { return 100.0 + 20.0 * i; }

    // Joints between each link and the next.
    std::vector<double> Join(bool rope)
    {
        std::vector<double> joints;
        for (int32_t i = 0; i + 1 < kLinks; ++i) {
            const double a = kFirst + i, b = kFirst + i + 1;
            joints.push_back(
                rope ? Number(kFirst, "physics_joint_rope_create", {a, b, LinkX(i), 100, LinkX(i + 1), 100, 20, 0})
                     : Number(kFirst, "physics_joint_distance_create", {a, b, LinkX(i), 100, LinkX(i + 1), 100, 0}));
        }
        return joints;
    }
};

TEST_P(ChainChanges, EveryLinkTakesItsChangeRightAfterTheJoints)
{
    const ChainCase c = GetParam();
    std::vector<lxdata::RoomInstanceDesc> placed = {Placed(kPinObject, kFloor, 80, 100)};
    for (int32_t i = 0; i < kLinks; ++i)
        placed.push_back(Placed(kBallObject, kFirst + i, int32_t(LinkX(i)), 100));
    StartRoom({Floor(16.0f), Box(), Ball(false), Pin()}, placed);
    LeaveNaNInTheHeap();
    std::vector<double> joints = Join(c.rope);
    const double fixture = Number(kFirst, "physics_fixture_create", {});
    Number(kFirst, "physics_fixture_set_circle_shape", {fixture, 4});
    Number(kFirst, "physics_fixture_set_density", {fixture, 0.5});
    int32_t refused = 0;
    for (int32_t i = 0; i < kLinks; ++i) {
        const int32_t link = kFirst + i;
        switch (c.change) {
        case Change::kMass: {
            const double mass = Variable(link, "phy_mass");
            Number(link, "physics_mass_properties", {1.5 * mass, 0, 0, 1.5 * Variable(link, "phy_inertia")});
            refused += std::fabs(Variable(link, "phy_mass") - 1.5 * mass) > 1e-4 * mass ? 1 : 0;
            break;
        }
        case Change::kBind:
            refused += Number(link, "physics_fixture_bind", {fixture, double(link)}) == 1 ? 0 : 1;
            break;
        case Change::kRemove:
            refused += Number(link, "physics_remove_fixture", {double(link), 0}) == 1 ? 0 : 1;
            break;
        }
    }
    EXPECT_EQ(refused, 0);
    EXPECT_TRUE(consoles.error.Writes().empty()) << consoles.error.Text();
}

INSTANTIATE_TEST_SUITE_P(
    Chains, ChainChanges,
    ::testing::Values(ChainCase{"distance_mass", false, Change::kMass},
                      ChainCase{"distance_bind", false, Change::kBind},
                      ChainCase{"distance_remove", false, Change::kRemove}, ChainCase{"rope_mass", true, Change::kMass},
                      ChainCase{"rope_bind", true, Change::kBind}, ChainCase{"rope_remove", true, Change::kRemove}),
    [](const ::testing::TestParamInfo<ChainCase>& chain) { return std::string(chain.param.name); });

// Fresh joints of every kind a chain, a gear and a pulley use read a
// reaction of 0 before their first step, in memory that held NaN before the
// world took it; changed and stepped, they stay finite.
TEST_F(HonestScene, FreshJointsReadAReactionOfZero)
{
    constexpr int32_t kBalls = 40;
    std::vector<lxdata::RoomInstanceDesc> placed = {Placed(kPinObject, kFloor, 0, 0)};
    for (int32_t i = 0; i < kBalls; ++i)
        placed.push_back(Placed(kBallObject, kFirst + i, 40 + 20 * i, 100));
    StartRoom({Floor(16.0f), Box(), Ball(false), Pin()}, placed);
    LeaveNaNInTheHeap();
    auto build = [&] {
        std::vector<double> made;
        for (int32_t i = 0; i < 10; ++i) {
            const int32_t a = kFirst + 2 * i, b = a + 1;
            const double x = 40 + 40 * i;
            const double ra = Revolute(kFloor, a, x, 100);
            const double rb = Revolute(kFloor, b, x + 20, 100);
            made.insert(made.end(),
                        {ra, rb, Number(a, "physics_joint_gear_create", {double(a), double(b), ra, rb, 2}),
                         Number(a, "physics_joint_distance_create", {double(a), double(b), x, 100, x + 20, 100, 0})});
            const int32_t c = kFirst + 20 + 2 * i, d = c + 1;
            made.push_back(
                Number(c, "physics_joint_pulley_create", {double(c), double(d), x, 0, x + 20, 0, 0, 0, 0, 0, 1, 0}));
        }
        return made;
    };
    const std::vector<double> joints = build();
    for (double joint : joints) {
        ASSERT_GT(joint, 0);
        EXPECT_EQ(Reactions(joint), std::vector<double>(3, 0.0)) << "joint " << joint;
    }
    for (int32_t i = 0; i < kBalls; ++i)
        Number(kFirst + i, "physics_mass_properties", {1.5 * Variable(kFirst + i, "phy_mass"), 0, 0, 1});
    Step(5);
    for (double joint : joints) {
        for (double reaction : Reactions(joint))
            EXPECT_TRUE(std::isfinite(reaction)) << "joint " << joint;
    }
    EXPECT_TRUE(consoles.error.Writes().empty()) << consoles.error.Text();
}

// A planet of radius 256 pixels and density 5 at 100 metres per pixel
// (1.03e10 kg, an inertia of 3.4e18) pinned at its centre to a static pin
// by a revolute joint with a motor: made, held within a pixel, turning.
TEST_F(HonestScene, APlanetPinnedAtItsCentreTurnsByItsMotor)
{
    lxdata::ObjectDesc planet = PhysicsObjectNamed("planet", 0, {{0.0f, 0.0f}, {256.0f, 0.0f}}, 5.0f);
    constexpr int32_t kPlanet = kFirst;
    StartRoom({Floor(16.0f), Box(), planet, Pin()},
              {Placed(kPinObject, kFloor, 1000, 1000), Placed(2, kPlanet, 1000, 1000)}, 100.0f);
    ASSERT_NEAR(BodyOf(kPlanet)->GetMass(), 1.03e10f, 0.01e10f);
    const double joint = Revolute(kPlanet, kFloor, 1000, 1000, 1e20, 1, true);
    ASSERT_GT(joint, 0);
    EXPECT_TRUE(consoles.error.Writes().empty()) << consoles.error.Text();
    Step(60);
    EXPECT_NEAR(At(kPlanet)->x, 1000.0, 1.0);
    EXPECT_NEAR(At(kPlanet)->y, 1000.0, 1.0);
    const double spin = Variable(kPlanet, "phy_angular_velocity");
    EXPECT_TRUE(std::isfinite(spin));
    EXPECT_GT(std::fabs(spin), 1.0);
}

// Two balls of inertia 1e-13 welded where they touch: the weld's 3 x 3
// solve would overflow. With no debug handler installed, as in a release
// build, the game still hears of the refusal on the console, once.
TEST_F(HonestScene, ARefusedWeldIsToldOnTheConsoleOfAReleaseBuild)
{
    StartRoom({Floor(16.0f), Box(), Ball(false), Pin()},
              {Placed(kBallObject, kFirst, 100, 100), Placed(kBallObject, kFirst + 1, 116, 100)});
    for (int32_t id : {kFirst, kFirst + 1})
        Number(id, "physics_mass_properties", {1, 0, 0, 1e-13});
    const double weld = Number(kFirst, "physics_joint_weld_create",
                               {double(kFirst), double(kFirst + 1), 108, 100, 0, 0, 0, 0});
    EXPECT_TRUE(errors.Messages().empty());
    if (weld > 0) {
        EXPECT_TRUE(consoles.error.Writes().empty()) << consoles.error.Text();
        return;
    }
    EXPECT_EQ(weld, -1);
    const std::vector<std::string> lines = consoles.error.Writes();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Physics: a joint was refused: ", 0), 0u) << lines[0];
}

// Each way a game meets a refusal, with no debug handler installed: one
// line on the console per call, naming what was refused and why.
TEST_F(HonestScene, EachRefusalIsToldOnceOnTheConsole)
{
    StartRoom({Floor(16.0f), Box(), Ball(false), Pin()},
              {Placed(kBallObject, kFirst, 100, 100), Placed(kBallObject, kFirst + 1, 116, 100)});
    const double huge = Number(kFirst, "physics_fixture_create", {});
    Number(kFirst, "physics_fixture_set_circle_shape", {huge, 1e20});
    Number(kFirst, "physics_fixture_set_density", {huge, 1});
    struct Refusal {
        const char* line;
        std::function<void()> call;
    };
    const Refusal refusals[] = {
        {"Physics: a mass change was refused: b2Abs(m_invI) <= 1e18\n",
         [&] {
             Number(kFirst, "physics_mass_properties", {1, 0, 0, 1e-30});
         }},
        {"Physics: an impulse was refused: b2IsValid(v) && b2Abs(v) <= 1e18\n",
         [&] {
             Number(kFirst, "physics_apply_impulse", {100, 100, 1e30, 0});
         }},
        {"Physics: a gravity was refused: b2IsValid(gravity) && b2Abs(gravity) <= 1e18\n",
         [&] {
             Number(kFirst, "physics_world_gravity", {0, 1e30});
         }},
        {"Physics: a fixture was refused: b2IsValid(v) && b2Abs(v) <= 1e18\n",
         [&] {
             EXPECT_EQ(Number(kFirst, "physics_fixture_bind", {huge, double(kFirst)}), -1);
         }},
        {"Physics: a joint was refused: def->bodyA != def->bodyB\n",
         [&] {
             EXPECT_EQ(
                 Number(kFirst, "physics_joint_weld_create", {double(kFirst), double(kFirst), 100, 100, 0, 0, 0, 0}),
                 -1);
         }},
    };
    for (const Refusal& refusal : refusals) {
        consoles.error.Clear();
        refusal.call();
        EXPECT_EQ(consoles.error.Writes(), std::vector<std::string>{refusal.line});
    }
    EXPECT_TRUE(errors.Messages().empty());
}

// 20 balls resting on a static floor and inside a sensor of it, kept awake;
// each frame one ball's velocity is made NaN, which the step spreads to the
// balls beside it and the floor, and the layer undoes. No contact goes with
// the undoing: the floor hears each touching ball and at most the faulted
// ball's sensor begin again, never the sensor's begins of all the balls
// inside.
TEST_F(HonestScene, AnUndoneFaultBesideASensorBeginsNoContactAgain)
{
    constexpr int32_t kBalls = 20;
    std::vector<lxdata::RoomInstanceDesc> placed = {Placed(kFloorObject, kFloor, 0, 300)};
    for (int32_t i = 0; i < kBalls; ++i)
        placed.push_back(Placed(kBallObject, kFirst + i, 40 + 16 * i, 292));
    StartRoom({Floor(640.0f), Box(), Ball(true), Pin()}, placed);
    const double sensor = Number(kFloor, "physics_fixture_create", {});
    Number(kFloor, "physics_fixture_set_box_shape", {sensor, 700, 24});
    Number(kFloor, "physics_fixture_set_sensor", {sensor, 1});
    ASSERT_EQ(Number(kFloor, "physics_fixture_bind", {sensor, double(kFloor)}), 1);
    auto frame = [&] {
        for (int32_t i = 0; i < kBalls; ++i)
            BodyOf(kFirst + i)->SetAwake(true);
        g_FloorEvents = 0;
        Step(1);
        return g_FloorEvents;
    };
    for (int i = 0; i < 30; ++i)
        frame();
    for (int i = 0; i < 30; ++i) {
        const float nan = std::nanf("");
        BodyOf(kFirst + i % kBalls)->SetLinearVelocity(b2Vec2(nan, nan));
        EXPECT_LE(frame(), kBalls + 1) << "frame " << i;
    }
    for (int i = 0; i < 30; ++i)
        frame();
    for (int32_t i = 0; i < kBalls; ++i) {
        EXPECT_NEAR(At(kFirst + i)->x, 40.0 + 16 * i, 1.0) << i;
        EXPECT_NEAR(At(kFirst + i)->y, 292.0, 1.0) << i;
    }
}

// Maximum motor torques (revolute, wheel) and forces (prismatic) of 100 and
// 1e30 on ordinary balls and on balls made light: the game reads back what
// the motor holds, which is 100 wherever the balls take it.
TEST_F(HonestScene, MotorMaximaReadBackWhatTheMotorHolds)
{
    StartRoom({Floor(16.0f), Box(), Ball(false), Pin()},
              {Placed(kBallObject, kFirst, 100, 100), Placed(kBallObject, kFirst + 1, 116, 100),
               Placed(kBallObject, kFirst + 2, 200, 100), Placed(kBallObject, kFirst + 3, 216, 100)});
    MakeLight(kFirst + 2);
    MakeLight(kFirst + 3);
    struct Kind {
        const char* builtin;
        int32_t property;
    };
    const Kind kinds[] = {{"physics_joint_revolute_create", PHYSICS_JOINT_MAX_MOTOR_TORQUE},
                          {"physics_joint_prismatic_create", PHYSICS_JOINT_MAX_MOTOR_FORCE},
                          {"physics_joint_wheel_create", PHYSICS_JOINT_MAX_MOTOR_TORQUE}};
    for (const Kind& kind : kinds) {
        for (int32_t first : {kFirst, kFirst + 2}) {
            const bool light = first != kFirst;
            const double a = first, b = first + 1, x = first == kFirst ? 108 : 208;
            for (double max : {100.0, 1e30}) {
                const std::string builtin = kind.builtin;
                std::vector<double> args;
                if (builtin == "physics_joint_revolute_create")
                    args = {a, b, x, 100, 0, 0, 0, max, 1, 1, 0};
                else if (builtin == "physics_joint_prismatic_create")
                    args = {a, b, x, 100, 1, 0, 0, 0, 0, max, 1, 1, 0};
                else
                    args = {a, b, x, 100, 0, 1, 1, max, 1, 0, 0, 0};
                const double joint = Number(kFirst, kind.builtin, args);
                ASSERT_GT(joint, 0);
                const float held = Physics_MaxMotor(PhysicsJoint_Find(int32_t(joint))->joint);
                const double read = Number(kFirst, "physics_joint_get_value", {joint, double(kind.property)});
                EXPECT_EQ(read, held) << builtin << " " << max << (light ? " light" : "");
                if (max == 100.0 && !light) {
                    EXPECT_EQ(read, 100.0) << builtin;
                }
                if (light || max == 1e30) {
                    EXPECT_LT(read, max) << builtin << " " << max;
                }
                Number(kFirst, "physics_joint_delete", {joint});
            }
        }
    }
}

}  // namespace physicshonest
