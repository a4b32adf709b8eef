// Numbers that are not finite, handed to every physics builtin that takes
// one, on a world whose bodies rest on one static floor: each is refused with
// the builtin's message (or held where the builtin holds it), and no body of
// the world moves or becomes NaN, however the library would have spread it.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Physics/Box2D/Physics_Assert.h"
#include "Files/Physics/PhysicsJoint.h"
#include "Files/Room/Room.h"
#include "tests/physics/PhysicsTestSupport.h"
#include "tests/support/TestValues.h"

namespace physicsnonfinite {

using physicstest::kScale;
using physicstest::PhysicsRoom;

// StartScene gives the dynamic bodies their circles in one loop over consecutive ids, 100002 to
// 100023, so the actor, the partner and the bystanders have to stay numbered without a gap.
constexpr int32_t kFloor = 100001;
constexpr int32_t kActor = 100002;
constexpr int32_t kPartner = 100003;
constexpr int32_t kBystanders = 20;
constexpr float kRestY = 287.0f;  // pixels: a circle of 8 on a floor whose top is at 295

// How a builtin takes a value that is not finite.
enum class Taken {
    Refused,  // its message names the argument
    AtLeast0,  // a NaN or a value below 0 is held to 0 without a message; +infinity is refused
    Held,  // held to the nearest value the library takes, without a message
    ByTheWorld,  // the particle world's own checks refuse it, reported only to the assertion hook
};

// A complete call with ordinary values in args. The test copies args and puts the bad value at one
// position of reals at a time, so a failure points at a single argument. Positions count from 0,
// the messages from 1. Ids, flags and colours are left out of reals.
struct Row {
    const char* name;
    std::vector<double> args;
    std::vector<int> reals;  // positions of the numbers tried
    Taken taken = Taken::Refused;
};

// Each test begins with StartScene: Rows builds its calls from the ids stored there, Act calls on
// the actor placed there, and Positions reads the bodies it made.
class NonFiniteArguments : public physicstest::PhysicsTest {
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        // Each load registers the builtins again: a fresh table makes a name's first row this load's.
        Function_FreeTable();
    }

    // A static floor, the actor and its partner, and the bystanders, all
    // resting, with joints between them and the floor.
    void StartScene()
    {
        std::vector<lxdata::RoomInstanceDesc> placed = {Placed(0, kFloor, 320, 300), Placed(1, kActor, 40, 287),
                                                        Placed(1, kPartner, 80, 287)};
        // The bystanders stand at x 120 to 595, 25 pixels apart with circles 16 wide. None touches
        // the next, so one that shifts was not simply pushed by its neighbour.
        for (int32_t i = 0; i < kBystanders; ++i)
            placed.push_back(Placed(1, kPartner + 1 + i, 120 + 25 * i, 287));
        lxdata::RoomDesc room = PhysicsRoom(std::move(placed));
        room.gravityY = 10.0f;
        Start({ObjectNamed("floor"), ObjectNamed("ball")}, {room});
        // Shapes are in metres, placed positions in pixels. At 10 pixels a metre the half height
        // 0.5 is 5 pixels, which puts the top of the floor at 300 - 5 = 295, and the circle of 0.8
        // m rests with its centre at 295 - 8 = 287.
        const b2PolygonShape floor = Box(40.0f, 0.5f);
        const b2CircleShape ball = Circle(0.8f);
        Attach(Instance_FindById(kFloor), b2_staticBody, floor, 0.0f);
        for (int32_t id = kActor; id <= kPartner + kBystanders; ++id)
            Attach(Instance_FindById(id), b2_dynamicBody, ball);
        // Half a second for the contacts to form, so that the joints are tied between bodies
        // already at rest.
        Step(30);
        // The -1 is the calling instance, which Act makes the actor. These ids are kept because
        // Rows and the overflow test change the same joints later.
        distance = Joint("physics_joint_distance_create", {-1, kPartner, 40, kRestY, 80, kRestY, 0});
        revolute1 = Joint("physics_joint_revolute_create", {-1, kFloor, 40, kRestY, -45, 45, 1, 10, 0, 0, 0});
        revolute2 = Joint("physics_joint_revolute_create", {kPartner, kFloor, 80, kRestY, -45, 45, 1, 10, 0, 0, 0});
        friction = Joint("physics_joint_friction_create", {kPartner, kFloor, 80, kRestY, 10, 10, 0});
        Step(10);
        // Templates bound to no body. The rows that set fixture values work on them, and the first
        // test reads the circle back at its end to see that no refused call altered it.
        circleTemplate = Number(Call("physics_fixture_create"));
        Call("physics_fixture_set_circle_shape", {Real(circleTemplate), Real(8)});
        polygonTemplate = Number(Call("physics_fixture_create"));
        Call("physics_fixture_set_polygon_shape", {Real(polygonTemplate)});
        // The tests clear the messages before each tried value, so a complaint from building the
        // scene has to be caught here or it would be lost.
        ASSERT_TRUE(errors.Messages().empty()) << errors.Last();
    }

    // For calls that must succeed: a made joint has an id of at least 1, a refused one gives -1.
    // The check is an EXPECT because a function that returns a value cannot use ASSERT.
    double Joint(const char* name, std::vector<double> args)
    {
        const double id = Number(Act(name, args));
        EXPECT_GE(id, 1) << name;
        return id;
    }

    // Runs a builtin with the actor as both self and other, every argument passed as a real. The
    // physics_apply_* and physics_mass_properties calls thereby act on the actor's body.
    Val Act(const char* name, const std::vector<double>& args)
    {
        std::vector<Val> values;
        for (double arg : args)
            values.push_back(Real(arg));
        CInstance* actor = Instance_FindById(kActor);
        return CallOn(actor, actor, name, values);
    }

    // Goes through the same update that a running room uses, at 60 frames a second, rather than
    // stepping the library directly.
    void Step(int frames)
    {
        for (int frame = 0; frame < frames; ++frame)
            PhysicsWorldUpdate(World(), 60, false);
    }

    // Positions in metres, in the order of the library's body list. Two results can be compared
    // index by index only while no body is made or destroyed between them.
    std::vector<b2Vec2> Positions() const
    {
        std::vector<b2Vec2> positions;
        for (const b2Body* body = World()->world->GetBodyList(); body; body = body->GetNext())
            positions.push_back(body->GetPosition());
        return positions;
    }

    // Call this only after StartScene, since the template and joint ids are copied into the rows
    // as they stand. A new builtin that takes a real belongs here, with each of its real positions
    // and the way it takes a bad one.
    std::vector<Row> Rows() const
    {
        const double t = circleTemplate;
        const double p = polygonTemplate;
        return {
            {"physics_world_gravity", {0, 10}, {0, 1}},
            {"physics_fixture_set_density", {t, 1}, {1}},
            {"physics_fixture_set_restitution", {t, 0}, {1}},
            {"physics_fixture_set_friction", {t, 0.2}, {1}, Taken::AtLeast0},
            {"physics_fixture_set_linear_damping", {t, 0}, {1}},
            {"physics_fixture_set_angular_damping", {t, 0}, {1}},
            {"physics_fixture_set_circle_shape", {t, 8}, {1}},
            {"physics_fixture_set_box_shape", {t, 8, 8}, {1, 2}},
            {"physics_fixture_set_edge_shape", {t, 0, 0, 8, 0}, {1, 2, 3, 4}},
            {"physics_fixture_add_point", {p, 0, 0}, {1, 2}},
            {"physics_fixture_bind_ext", {t, -1, 0, 0}, {2, 3}},
            {"physics_apply_force", {40, kRestY, 1, 1}, {0, 1, 2, 3}},
            {"physics_apply_impulse", {40, kRestY, 1, 1}, {0, 1, 2, 3}},
            {"physics_apply_local_force", {0, 0, 1, 1}, {0, 1, 2, 3}},
            {"physics_apply_local_impulse", {0, 0, 1, 1}, {0, 1, 2, 3}},
            {"physics_apply_angular_impulse", {1}, {0}},
            {"physics_apply_torque", {1}, {0}},
            {"physics_mass_properties", {1, 0, 0, 1}, {0, 1, 2, 3}},
            {"physics_test_overlap", {40, kRestY, 0, kPartner}, {0, 1, 2}},
            {"physics_set_density", {0, 1}, {1}},
            {"physics_set_friction", {0, 0.5}, {1}, Taken::AtLeast0},
            {"physics_set_restitution", {0, 0}, {1}},
            {"physics_joint_distance_create", {-1, kPartner, 40, kRestY, 80, kRestY, 0}, {2, 3, 4, 5}},
            {"physics_joint_rope_create", {-1, kPartner, 40, kRestY, 80, kRestY, 50, 0}, {2, 3, 4, 5, 6}},
            {"physics_joint_revolute_create", {-1, kPartner, 60, kRestY, -45, 45, 1, 10, 1, 0, 0}, {2, 3, 4, 5, 7, 8}},
            {"physics_joint_prismatic_create",
             {-1, kPartner, 60, kRestY, 1, 0, -10, 10, 1, 10, 1, 0, 0},
             {2, 3, 4, 5, 6, 7, 9, 10}},
            {"physics_joint_pulley_create",
             {-1, kPartner, 40, 200, 80, 200, 0, 0, 0, 0, 1, 0},
             {2, 3, 4, 5, 6, 7, 8, 9, 10}},
            {"physics_joint_wheel_create",
             {-1, kPartner, 60, kRestY, 0, 1, 0, 10, 1, 4, 0.7, 0},
             {2, 3, 4, 5, 7, 8, 9, 10}},
            {"physics_joint_gear_create", {-1, kPartner, revolute1, revolute2, 1}, {4}},
            {"physics_joint_weld_create", {-1, kPartner, 60, kRestY, 0, 4, 0.7, 0}, {2, 3, 4, 5, 6}},
            {"physics_joint_friction_create", {-1, kPartner, 60, kRestY, 10, 10, 0}, {2, 3, 4, 5}},
            {"physics_joint_set_value", {revolute1, PHYSICS_JOINT_MOTOR_SPEED, 1}, {2}},
            {"physics_joint_set_value", {revolute1, PHYSICS_JOINT_MAX_MOTOR_TORQUE, 1}, {2}},
            {"physics_joint_set_value", {distance, PHYSICS_JOINT_LENGTH, 1}, {2}},
            {"physics_joint_set_value", {distance, PHYSICS_JOINT_DAMPING_RATIO, 1}, {2}},
            {"physics_joint_set_value", {distance, PHYSICS_JOINT_FREQUENCY, 1}, {2}},
            {"physics_joint_set_value", {revolute1, PHYSICS_JOINT_LOWER_ANGLE_LIMIT, -10}, {2}},
            {"physics_joint_set_value", {revolute1, PHYSICS_JOINT_UPPER_ANGLE_LIMIT, 10}, {2}},
            {"physics_joint_set_value", {friction, PHYSICS_JOINT_MAX_TORQUE, 1}, {2}, Taken::Held},
            {"physics_joint_set_value", {friction, PHYSICS_JOINT_MAX_FORCE, 1}, {2}, Taken::Held},
            {"physics_particle_create", {0, 40, 200, 0, 0, 0xFFFFFF, 1, 0}, {1, 2, 3, 4}, Taken::ByTheWorld},
            {"physics_particle_delete_region_circle", {40, 200, 10}, {0, 1, 2}, Taken::ByTheWorld},
            {"physics_particle_delete_region_box", {40, 200, 10, 10}, {0, 1, 2, 3}, Taken::ByTheWorld},
            {"physics_particle_draw_ext", {0, 0, -1, 0, 1, 1, 0, 0xFFFFFF, 1}, {4, 5, 6, 8}, Taken::ByTheWorld},
            {"physics_particle_group_begin",
             {0, 0, 40, 200, 0, 0, 0, 0, 0xFFFFFF, 1, 1, 0},
             {2, 3, 4, 5, 6, 7, 9, 10},
             Taken::ByTheWorld},
            {"physics_particle_group_circle", {8, 0}, {0}, Taken::ByTheWorld},
            {"physics_particle_group_box", {8, 8, 0}, {0, 1}, Taken::ByTheWorld},
            {"physics_particle_group_add_point", {0, 0, 0}, {0, 1}, Taken::ByTheWorld},
            {"physics_particle_set_radius", {1}, {0}, Taken::ByTheWorld},
            {"physics_particle_set_density", {1}, {0}, Taken::ByTheWorld},
            {"physics_particle_set_damping", {1}, {0}, Taken::ByTheWorld},
            {"physics_particle_set_gravity_scale", {1}, {0}, Taken::ByTheWorld},
        };
    }

    // Ids returned by the builtins, held as doubles because they go back in as real arguments.
    // They mean nothing until StartScene has set them.
    double circleTemplate = 0;
    double polygonTemplate = 0;
    double distance = 0;
    double revolute1 = 0;
    double revolute2 = 0;
    double friction = 0;
};

// The one message a refused value gives, or none.
std::vector<std::string> Expected(const Row& row, int position, double value)
{
    // Written as !(value > 0.0) so that NaN, which fails every comparison, counts as quiet
    // together with -1e39. Only +infinity then gives a message for a value held at 0.
    const bool quiet = row.taken == Taken::Held || row.taken == Taken::ByTheWorld ||
        (row.taken == Taken::AtLeast0 && !(value > 0.0));
    if (quiet)
        return {};
    // Position 0 of physics_world_gravity gives "physics_world_gravity: argument 1 is not a finite
    // number".
    return {std::string(row.name) + ": argument " + std::to_string(position + 1) + " is not a finite number"};
}

// One scene serves all the rows. Harm that one call leaves behind therefore also shows in the
// calls after it, and the ASSERTs stop at the first, whose trace names the cause.
TEST_F(NonFiniteArguments, NoBuiltinLetsOneReachABody)
{
    StartScene();
    // Taken once and never renewed, so that small shifts from many calls add up against the same
    // start instead of passing one by one.
    const std::vector<b2Vec2> resting = Positions();
    // -1e39 is finite as a double but lies beyond the largest float, about 3.4e38, so it has to be
    // refused like an infinity. A check made on the double alone would let it through.
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -1e39};
    for (const Row& row : Rows()) {
        for (int position : row.reals) {
            for (double value : values) {
                SCOPED_TRACE(std::string(row.name) + " argument " + std::to_string(position + 1) + " = " +
                             std::to_string(value));
                std::vector<double> args = row.args;
                args[size_t(position)] = value;
                errors.Clear();
                const int32_t joints = World()->world->GetJointCount();
                const int32_t particles = World()->GetParticleCount();
                const Val result = Act(row.name, args);
                // Compares the whole list, so a second message for the same argument fails as
                // surely as a missing one.
                EXPECT_EQ(errors.Messages(), Expected(row, position, value));
                // Only the joint builtins meet both conditions: physics_particle_create has
                // "_create" in its name too, but its row is ByTheWorld.
                if (std::string(row.name).find("_create") != std::string::npos && row.taken == Taken::Refused) {
                    EXPECT_EQ(Number(result), -1.0);
                }
                EXPECT_EQ(World()->world->GetJointCount(), joints);
                EXPECT_EQ(World()->GetParticleCount(), particles);
                // A bad value stored in a body, a joint or the gravity may show in no position
                // until the solver has used it, hence some steps before looking.
                Step(3);
                const std::vector<b2Vec2> now = Positions();
                ASSERT_EQ(now.size(), resting.size());
                for (size_t i = 0; i < now.size(); ++i) {
                    ASSERT_TRUE(now[i].IsValid()) << "body " << i;
                    // kScale is the length of one pixel in metres, so a body may settle by less
                    // than a pixel.
                    ASSERT_LT(b2Distance(now[i], resting[i]), kScale) << "body " << i << " moved";
                }
            }
        }
    }
    // What was refused must also leave the old setting in place: gravity stays at 10 after its
    // rows, and the template is still a circle of 8 pixels after the circle, box and edge rows
    // tried to reshape it.
    EXPECT_FLOAT_EQ(World()->world->GetGravity().y, 10.0f);
    EXPECT_EQ(PhysicsFixture_Find(int32_t(circleTemplate))->shape->GetType(), b2Shape::e_circle);
    EXPECT_FLOAT_EQ(PhysicsFixture_Find(int32_t(circleTemplate))->shape->m_radius, 8 * kScale);
}

TEST_F(NonFiniteArguments, AWorldScaleWithoutAFiniteInverseIsRefused)
{
    StartScene();
    // Zero has an infinite inverse, NaN and -infinity are not finite themselves, and 1e-45 is a
    // positive float so small that its inverse, near 1e45, overflows.
    for (double scale :
         {0.0, std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity(), 1e-45}) {
        errors.Clear();
        Call("physics_world_create", {Real(scale)});
        ASSERT_EQ(errors.Messages().size(), 1u) << scale;
        // rfind with position 0 tests whether the message starts with this text; what follows the
        // bracket is left open.
        EXPECT_EQ(errors.Last().rfind("physics_world_create: the scale must be finite with a finite inverse (", 0), 0u)
            << errors.Last();
        // The world from StartScene must still be the current one, with its own scale.
        EXPECT_FLOAT_EQ(World()->scale, kScale);
    }
    Step(3);
    for (const b2Vec2& position : Positions())
        EXPECT_TRUE(position.IsValid());
    // A proper scale afterwards is taken, so the refusals have not blocked the builtin.
    errors.Clear();
    Call("physics_world_create", {Real(0.05)});
    EXPECT_TRUE(errors.Messages().empty());
    EXPECT_FLOAT_EQ(World()->scale, 0.05f);
}

// Finite numbers whose products in the library's solver overflow: a mass or
// its inverse, a velocity change, gravity, an anchor or a length beyond the
// layer's limit is refused and reported; a spring's stiffness and a ratio are
// held to what the solver takes. No body becomes NaN, and a refusal moves none.
TEST_F(NonFiniteArguments, FiniteNumbersTheSolverWouldOverflowReachNoBody)
{
    StartScene();
    // Sends assertion reports to the captured errors, so a refusal made by an assertion counts as
    // reported. The first test leaves this out and so expects silence from its ByTheWorld rows.
    Physics_SetAssertHandler();
    const std::vector<b2Vec2> resting = Positions();
    // It fits a float, but its square in metres, 1e40, does not.
    const double far = 1e21;  // pixels: 1e20 m
    // Each value passes a plain check for finite numbers, 3e38 being just under the largest float,
    // so these calls reach the limits behind that check. Tiny masses and inertias are here for
    // their inverses: 1e-30 gives 1e30.
    const std::vector<std::pair<const char*, std::vector<double>>> refused = {
        {"physics_apply_impulse", {40, kRestY, 3e38, 0}},
        {"physics_apply_impulse", {40, kRestY, 1e20, 0}},
        {"physics_apply_local_impulse", {0, 0, 0, 3e38}},
        {"physics_apply_force", {40, kRestY, 0, -3e38}},
        {"physics_apply_local_force", {0, 0, 3e38, 0}},
        {"physics_apply_torque", {3e38}},
        {"physics_apply_angular_impulse", {3e38}},
        {"physics_mass_properties", {1e38, 0, 0, 1}},
        {"physics_mass_properties", {1e-30, 0, 0, 1}},
        {"physics_mass_properties", {1, 0, 0, 1e-30}},
        {"physics_world_gravity", {0, 3e38}},
        {"physics_joint_distance_create", {-1, kPartner, far, kRestY, 80, kRestY, 0}},
        {"physics_joint_rope_create", {-1, kPartner, 40, far, 80, kRestY, 50, 0}},
        {"physics_joint_revolute_create", {-1, kPartner, far, far, -45, 45, 1, 10, 1, 0, 0}},
        {"physics_joint_prismatic_create", {-1, kPartner, far, kRestY, 1, 0, -10, 10, 1, 10, 1, 0, 0}},
        {"physics_joint_pulley_create", {-1, kPartner, far, 200, 80, 200, 0, 0, 0, 0, 1, 0}},
        {"physics_joint_pulley_create", {-1, kPartner, 40, 200, 80, 200, far, 0, 0, 0, 1, 0}},
        {"physics_joint_wheel_create", {-1, kPartner, 60, far, 0, 1, 0, 10, 1, 4, 0.7, 0}},
        {"physics_joint_weld_create", {-1, kPartner, far, kRestY, 0, 4, 0.7, 0}},
        {"physics_joint_weld_create", {-1, kPartner, 60, kRestY, 3e38, 0, 0, 0}},
        {"physics_joint_friction_create", {-1, kPartner, far, kRestY, 10, 10, 0}},
        {"physics_joint_set_value", {distance, PHYSICS_JOINT_LENGTH, 1e38}},
    };
    for (const auto& [name, args] : refused) {
        // The remainder keeps the index inside short lists: the third argument is shown where
        // there is one, the first for calls with one or two.
        SCOPED_TRACE(std::string(name) + " " + std::to_string(args[2 % args.size()]));
        errors.Clear();
        const int32_t joints = World()->world->GetJointCount();
        const Val result = Act(name, args);
        // Any report will do here, since the wording differs between the limits.
        EXPECT_FALSE(errors.Messages().empty()) << "reported";
        if (std::string(name).find("_create") != std::string::npos) {
            EXPECT_EQ(Number(result), -1.0);
        }
        EXPECT_EQ(World()->world->GetJointCount(), joints);
        Step(3);
        const std::vector<b2Vec2> now = Positions();
        for (size_t i = 0; i < now.size(); ++i) {
            ASSERT_TRUE(now[i].IsValid()) << "body " << i;
            ASSERT_LT(b2Distance(now[i], resting[i]), kScale) << "body " << i << " moved";
        }
    }
    EXPECT_FLOAT_EQ(World()->world->GetGravity().y, 10.0f);

    // What the phy_* variables write, in metres and radians.
    CPhysicsObject* actor = Instance_FindById(kActor)->physicsObject;
    errors.Clear();
    // These setters are called directly, without a builtin's argument check in front. Four bad
    // writes must give four messages, and y is passed unchanged so that only x is at fault.
    CPhysicsObject_SetPosition(actor, 1e20f, actor->body->GetPosition().y);
    CPhysicsObject_SetRotation(actor, 3e38f);
    CPhysicsObject_SetLinearVelocity(actor, 3e38f, 0.0f);
    CPhysicsObject_SetAngularVelocity(actor, 3e38f);
    EXPECT_EQ(errors.Messages().size(), 4u);
    Step(3);
    const std::vector<b2Vec2> now = Positions();
    for (size_t i = 0; i < now.size(); ++i) {
        ASSERT_TRUE(now[i].IsValid()) << "body " << i;
        ASSERT_LT(b2Distance(now[i], resting[i]), kScale) << "body " << i << " moved";
    }

    // A driven joint's second body is dynamic for a gear.
    const double wheel1 = Joint("physics_joint_revolute_create", {kFloor, -1, 40, kRestY, -45, 45, 0, 10, 0, 0, 0});
    // Both joints name the floor first and the ball second, the reverse of revolute1 and
    // revolute2, which have the floor second and so would not serve for a gear that is really
    // made.
    const double wheel2 = Joint("physics_joint_revolute_create",
                                {kFloor, kPartner, 80, kRestY, -45, 45, 0, 10, 0, 0, 0});
    // Unlike the refused calls, these must succeed: Joint expects an id for each.
    const std::vector<std::pair<const char*, std::vector<double>>> held = {
        {"physics_joint_wheel_create", {-1, kPartner, 60, kRestY, 0, 1, 0, 10, 1, 1e30, 0.7, 0}},
        {"physics_joint_weld_create", {-1, kPartner, 60, kRestY, 0, 1e30, 1e38, 0}},
        {"physics_joint_gear_create", {-1, kPartner, wheel1, wheel2, 3e38}},
        {"physics_joint_gear_create", {-1, kPartner, wheel1, wheel2, -1e12}},
        {"physics_joint_pulley_create", {-1, kPartner, 40, 200, 80, 200, 0, 0, 0, 0, 3e38, 0}},
    };
    for (const auto& [name, args] : held) {
        SCOPED_TRACE(name);
        const double joint = Joint(name, args);
        // The joint may well move its bodies here, so only finite positions are asked for.
        Step(5);
        for (const b2Vec2& position : Positions())
            ASSERT_TRUE(position.IsValid());
        // Deleted before the next one, so that each extreme is solved without the others.
        Call("physics_joint_delete", {Real(joint)});
    }
    Act("physics_joint_set_value", {distance, PHYSICS_JOINT_FREQUENCY, 1e30});
    Step(5);
    for (const b2Vec2& position : Positions())
        ASSERT_TRUE(position.IsValid());

    // Pixels times a scale above 1 overflow where metres would not.
    Call("physics_world_create", {Real(10)});
    errors.Clear();
    // 1e38 pixels at 10 metres a pixel is 1e39, past the largest float, although 1e38 itself fits.
    EXPECT_EQ(Number(Act("physics_joint_distance_create", {-1, kPartner, 1e38, kRestY, 80, kRestY, 0})), -1.0);
    EXPECT_FALSE(errors.Messages().empty());
    Step(3);
    for (const b2Vec2& position : Positions())
        ASSERT_TRUE(position.IsValid());
}

}  // namespace physicsnonfinite
