// Joints between instance bodies: their numbers and records, what each kind
// reads and writes, the joints that are refused and the values the library
// would reject.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <stdexcept>

#include "Files/Object/Instance_Commands.h"
#include "Files/Physics/Box2D/Physics_Assert.h"
#include "Files/Physics/PhysicsJoint.h"
#include "tests/physics/PhysicsTestSupport.h"

namespace physicstest {
namespace {

// Game angles are in degrees and the library's in radians, so checks against library getters
// multiply by this: -30 degrees becomes about -0.524.
constexpr float kDegree = PHYSICS_PI / 180.0f;

// The tests share three circles a, b and c, bound by StartThree. A test calls it first, makes
// joints through the world by number, then compares two views of each: the record found by that
// number, in game units, and the library joint the record points to.
class Joints : public PhysicsTest {
protected:
    // Several tests install the reporting handler in a global, so the hook is put back here;
    // otherwise it would stay in force for whatever test runs next in the process.
    void TearDown() override
    {
        g_PhysicsAssertHook = savedHook;
        PhysicsTest::TearDown();
    }

    // Dynamic circles of radius 1 m for instances 100001 at (100, 50),
    // 100002 at (300, 50) and 100003 at (100, 250), in a room without gravity.
    void StartThree()
    {
        Start({ObjectNamed("thing")},
              {PhysicsRoom({Placed(0, 100001, 100, 50), Placed(0, 100002, 300, 50), Placed(0, 100003, 100, 250)})});
        // The loop index ties the order together: bodies[i] belongs to instance 100001 + i. Each
        // circle is the first fixture of its body, hence the 0 from Bind, a number the motor
        // maxima test relies on to remove it.
        for (int i = 0; i < 3; ++i) {
            CInstance* instance = Instance_FindById(100001 + i);
            ASSERT_EQ(Bind(CircleTemplate(1.0f, 1.0f), instance), 0);
            bodies[i] = instance->physicsObject;
        }
        a = bodies[0];
        b = bodies[1];
        c = bodies[2];
    }

    // The anchor (200, 50) is halfway between a and b, and the motor is off with zero torque and
    // speed. Limits are in degrees and count only when limit is true.
    int32_t Revolute(CPhysicsObject* first, CPhysicsObject* second, float lower = 0.0f, float upper = 0.0f,
                     bool limit = false)
    {
        return World()->CreateRevoluteJoint(first, second, 200.0f, 50.0f, lower, upper, limit, 0.0f, 0.0f, false,
                                            false);
    }

    // Anchors 64 pixels apart.
    int32_t Distance() { return World()->CreateDistanceJoint(a, b, 100.0f, 50.0f, 164.0f, 50.0f, false); }

    // Gives null once the joint is deleted, which is how the tests see that a record has gone.
    static CPhysicsJoint* Joint(int32_t id) { return PhysicsJoint_Find(id); }

    // The record is used without a null check, so a test must know the joint exists before it
    // reads a value.
    static float Value(int32_t id, int32_t property) { return PhysicsJoint_Find(id)->GetValue(property); }

    // A body of another world, with its record.
    static CPhysicsObject* BodyIn(CPhysicsWorld* world, float x, float y)
    {
        // Works straight in metres, past the pixel scale, so a position of 5 means 5 m whatever
        // the scale of the world passed in.
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(x, y);
        b2Body* body = Physics_CreateBody(world->world, def);
        b2CircleShape circle = Circle(1.0f);
        b2FixtureDef fixture;
        fixture.shape = &circle;
        fixture.density = 1.0f;
        Physics_CreateFixture(body, fixture, 1, ~0u);
        // The test that asked for the record owns it and deletes it itself, after deleting the
        // world that holds the body.
        auto* object = new CPhysicsObject;
        object->body = body;
        return object;
    }

    CPhysicsObject* bodies[3] = {};
    CPhysicsObject* a = nullptr;
    CPhysicsObject* b = nullptr;
    CPhysicsObject* c = nullptr;
    // Initialised when the fixture is constructed, before a test body runs, so it holds the hook
    // as it was before the test replaced it.
    PhysicsAssertHook savedHook = g_PhysicsAssertHook;
};

TEST_F(Joints, NumbersCountUpOverTheRunAndAreNeverReused)
{
    StartThree();
    // Earlier tests in the same process may have used numbers already, so later ones are checked
    // relative to this one and not against 1.
    const int32_t first = Revolute(a, b);
    ASSERT_GT(first, 0);
    EXPECT_EQ(Revolute(a, c), first + 1);
    CPhysicsJoint* second = Joint(first + 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->world, World());
    EXPECT_EQ(second->kind, PHYSICS_JOINT_REVOLUTE);
    EXPECT_EQ(PhysicsJoint_FindByJoint(second->joint), second);

    EXPECT_TRUE(World()->DeleteJoint(first));
    // The number is already gone, so a second delete reports false and changes nothing: the joint
    // count below still comes to two.
    EXPECT_FALSE(World()->DeleteJoint(first));
    EXPECT_EQ(Joint(first), nullptr);
    // The freed number is not given out again: after n and n + 1, with n deleted, the next joint
    // is n + 2.
    EXPECT_EQ(Revolute(a, b), first + 2);
    EXPECT_EQ(World()->world->GetJointCount(), 2);
}

TEST_F(Joints, RecordsGoWithTheBodiesAndTheWorldThatHoldTheirJoints)
{
    StartThree();
    const int32_t ab = Revolute(a, b);
    const int32_t ac = Revolute(a, c);
    const int32_t bc = World()->CreateDistanceJoint(b, c, 300.0f, 50.0f, 100.0f, 250.0f, false);

    // Destroying the instance is followed by an update, and it is the update that takes the body
    // and with it the joints ab and ac. Joint bc touches neither, so it must survive.
    Command_DestroyInstance(Instance_FindById(100001));
    PhysicsWorldUpdate(World(), 60, false);
    EXPECT_EQ(Joint(ab), nullptr) << "the step removed the destroyed instance's body";
    EXPECT_EQ(Joint(ac), nullptr);
    ASSERT_NE(Joint(bc), nullptr);

    // Releasing the instance's body takes effect at once, with no step between this call and the
    // check. Body c is still there, but its last joint went with b.
    CPhysicsObject_ReleaseInstance(Instance_FindById(100002));
    EXPECT_EQ(Joint(bc), nullptr);
    EXPECT_EQ(World()->world->GetJointCount(), 0);

    auto* other = new CPhysicsWorld(kScale, 60);
    CPhysicsObject* x = BodyIn(other, 0.0f, 0.0f);
    CPhysicsObject* y = BodyIn(other, 5.0f, 0.0f);
    // Joint numbers are shared by the worlds but a joint cannot span two of them: x lives in the
    // other world and c in the current one, so the call gives -1.
    EXPECT_EQ(World()->CreateDistanceJoint(x, c, 0.0f, 0.0f, 100.0f, 250.0f, false), -1) << "bodies of two worlds";
    const int32_t xy = other->CreateDistanceJoint(x, y, 0.0f, 0.0f, 50.0f, 0.0f, false);
    ASSERT_NE(xy, -1);
    // Deleting a world must also drop the records of its joints, or a lookup by number would still
    // find one whose library joint is gone. x and y are only records now and are deleted after it.
    delete other;
    EXPECT_EQ(Joint(xy), nullptr);
    delete x;
    delete y;
}

TEST_F(Joints, AGearGoesBeforeAJointItDrives)
{
    StartThree();
    int32_t wheel1 = Revolute(a, b);
    const int32_t wheel2 = World()->CreatePrismaticJoint(a, c, 100.0f, 250.0f, 0.0f, 1.0f, 0.0f, 0.0f, false, 0.0f,
                                                         0.0f, false, false);
    // A gear needs revolute or prismatic joints to drive. Its own bodies b and c are the second
    // bodies of those two joints, which share a as their first.
    int32_t gear = World()->CreateGearJoint(b, c, Joint(wheel1), Joint(wheel2), 2.0f);
    ASSERT_GT(gear, 0);
    EXPECT_EQ(Joint(gear)->kind, PHYSICS_JOINT_GEAR);
    // The library's gear keeps pointers to the joints it drives, so it has to be destroyed before
    // either of them. Deleting one driven joint therefore removes two joints, and only the
    // prismatic one is left of three.
    EXPECT_TRUE(World()->DeleteJoint(wheel1));
    EXPECT_EQ(Joint(gear), nullptr);
    EXPECT_EQ(World()->world->GetJointCount(), 1);
    // The solver would visit a gear left behind with a dangling joint pointer, so a step checks
    // that the joint list is sound after the deletion.
    PhysicsWorldUpdate(World(), 60, false);

    // Destroying the body under both driven joints takes the gear that drives them first.
    wheel1 = Revolute(a, b);
    // wheel2 outlived the first gear and is driven again here, so a driven joint has to be usable
    // after its gear has gone.
    gear = World()->CreateGearJoint(b, c, Joint(wheel1), Joint(wheel2), 2.0f);
    ASSERT_GT(gear, 0);
    // Body a is not one of the gear's own bodies. The gear goes only because both joints it drives
    // hang on a, so it must be found through them.
    CPhysicsObject_ReleaseInstance(Instance_FindById(100001));
    EXPECT_EQ(Joint(gear), nullptr);
    EXPECT_EQ(Joint(wheel2), nullptr);
    EXPECT_EQ(World()->world->GetJointCount(), 0);
    PhysicsWorldUpdate(World(), 60, false);
}

// Each driven joint keeps the gears that drive it: three gears on one
// joint, one of them driving it twice, deleted from the middle of the list,
// then the joint; each deletion leaves exactly the gears that drive no
// deleted joint.
TEST_F(Joints, EveryGearOfAJointGoesWithItWhateverTheOrder)
{
    StartThree();
    const int32_t hub = Revolute(a, b);
    const int32_t other = World()->CreatePrismaticJoint(a, c, 100.0f, 250.0f, 0.0f, 1.0f, 0.0f, 0.0f, false, 0.0f, 0.0f,
                                                        false, false);
    // The same joint stands on both sides, so the gear is listed twice under hub and must still be
    // destroyed only once.
    const int32_t twice = World()->CreateGearJoint(b, c, Joint(hub), Joint(hub), 1.0f);
    const int32_t first = World()->CreateGearJoint(b, c, Joint(hub), Joint(other), 2.0f);
    const int32_t second = World()->CreateGearJoint(b, c, Joint(other), Joint(hub), 3.0f);
    // Drives only the prismatic joint, so it is the one gear that has to outlive hub.
    const int32_t onOther = World()->CreateGearJoint(b, c, Joint(other), Joint(other), 4.0f);
    for (int32_t gear : {twice, first, second, onOther})
        ASSERT_GT(gear, 0);
    EXPECT_TRUE(World()->DeleteJoint(first));
    // Two driven joints and four gears make six; deleting one gear leaves five.
    EXPECT_EQ(World()->world->GetJointCount(), 5);
    EXPECT_TRUE(World()->DeleteJoint(hub));
    EXPECT_EQ(Joint(twice), nullptr);
    EXPECT_EQ(Joint(second), nullptr);
    ASSERT_NE(Joint(onOther), nullptr);
    // Deleting hub took itself, twice and second, so five joints become two: other and onOther.
    EXPECT_EQ(World()->world->GetJointCount(), 2);
    PhysicsWorldUpdate(World(), 60, false);
    // c is the second body of the remaining driven joint and a body of its gear, so this one
    // release must remove both, gear first.
    CPhysicsObject_ReleaseInstance(Instance_FindById(100003));
    EXPECT_EQ(Joint(onOther), nullptr);
    EXPECT_EQ(Joint(other), nullptr);
    EXPECT_EQ(World()->world->GetJointCount(), 0);
}

TEST_F(Joints, EachKindReadsWhatItHolds)
{
    StartThree();
    struct Case {
        const char* name;
        std::function<int32_t()> make;
        // Pairs of a property number and the value expected from it. Zeros for properties a kind
        // does not hold are listed on purpose: such a read must give 0 and not fail, even for the
        // number -1.
        std::vector<std::pair<int32_t, float>> reads;
    };
    const Case cases[] = {
        {"revolute",
         [&] {
             const int32_t id = Revolute(a, b, -45.0f, 45.0f, true);
             // Turning b by half a radian while a stays at 0 makes the joint angle 0.5. That
             // property reads in radians, while the two limits of the same joint read back in
             // degrees.
             b->body->SetTransform(b->body->GetPosition(), 0.5f);
             return id;
         },
         {{0, 200.0f}, {1, 50.0f}, {19, -45.0f}, {20, 45.0f}, {21, 1.0f}, {8, 0.5f}, {15, 0.0f}, {22, 0.0f}}},
        {"revolute motor",
         [&] { return World()->CreateRevoluteJoint(a, b, 0.0f, 0.0f, 0.0f, 0.0f, false, 9.0f, 2.0f, true, false); },
         {{7, 2.0f}, {10, 9.0f}, {21, 0.0f}, {11, 0.0f}}},
        {"distance", [&] { return Distance(); }, {{15, 64.0f}, {2, 164.0f}, {7, 0.0f}, {17, 0.0f}, {18, 0.0f}}},
        {"rope",
         [&] { return World()->CreateRopeJoint(a, b, 100.0f, 50.0f, 300.0f, 50.0f, 100.0f, false); },
         {{22, 100.0f}, {2, 300.0f}, {15, 0.0f}, {18, 0.0f}}},
        {"prismatic",
         [&] {
             // The force maximum 7 reads through property 14, while property 10, which gives a
             // revolute motor's maximum, reads 0 here. Property 19 also reads 0 despite the limit
             // of -10, because it holds the limit of a revolute joint only.
             return World()->CreatePrismaticJoint(a, b, 100.0f, 50.0f, 1.0f, 0.0f, -10.0f, 10.0f, true, 7.0f, 3.0f,
                                                  true, false);
         },
         {{11, 0.0f}, {12, 0.0f}, {14, 7.0f}, {7, 3.0f}, {19, 0.0f}, {10, 0.0f}}},
        {"pulley",
         [&] {
             // The ground anchors are above the bodies, whose own anchors sit at their centres.
             // The two lengths follow in pixels: from (100, 0) to (100, 50) is 50, and from (300,
             // -50) to (300, 50) is 100.
             return World()->CreatePulleyJoint(a, b, 100.0f, 0.0f, 300.0f, -50.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, false);
         },
         {{15, 50.0f}, {16, 100.0f}, {0, 100.0f}, {3, 50.0f}}},
        {"wheel",
         [&] {
             // Frequency 4 and damping ratio 0.7 must come back as given, although the library
             // keeps a spring as stiffness and damping.
             return World()->CreateWheelJoint(a, b, 300.0f, 50.0f, 0.0f, 1.0f, true, 6.0f, 1.5f, 4.0f, 0.7f, false);
         },
         {{7, 1.5f}, {10, 6.0f}, {18, 4.0f}, {17, 0.7f}, {11, 0.0f}, {15, 0.0f}}},
        {"weld",
         [&] { return World()->CreateWeldJoint(a, b, 200.0f, 50.0f, 90.0f, 2.0f, 0.3f, false); },
         {{8, -PHYSICS_PI / 2.0f}, {18, 2.0f}, {17, 0.3f}, {7, 0.0f}}},
        {"friction",
         [&] { return World()->CreateFrictionJoint(a, b, 200.0f, 50.0f, 3.0f, 4.0f, false); },
         {{24, 3.0f}, {23, 4.0f}, {17, 0.0f}, {25, 0.0f}, {-1, 0.0f}}},
    };
    for (const Case& k : cases) {
        const int32_t id = k.make();
        ASSERT_GT(id, 0) << k.name;
        // The tolerance is 1e-4 for expected values up to 1 and grows with larger ones, so 200
        // pixels may be off by 0.02, which leaves room for the conversions between units.
        for (const auto& [property, expected] : k.reads)
            EXPECT_NEAR(Value(id, property), expected, 1e-4f * std::fmax(1.0f, std::fabs(expected)))
                << k.name << " property " << property;
        EXPECT_TRUE(World()->DeleteJoint(id));
        // The revolute case turned b, and a joint made later would measure its angle from that, so
        // the turn is undone before the next kind.
        b->body->SetTransform(b->body->GetPosition(), 0.0f);
    }
    // The sign is turned as well as the unit: 90 degrees given to the weld reaches the library as
    // a reference angle of about -1.571 radians.
    const int32_t weld = World()->CreateWeldJoint(a, b, 200.0f, 50.0f, 90.0f, 0.0f, 0.0f, false);
    EXPECT_FLOAT_EQ(static_cast<b2WeldJoint*>(Joint(weld)->joint)->GetReferenceAngle(), -PHYSICS_PI / 2.0f);
}

TEST_F(Joints, WritesReachTheLibraryInItsUnits)
{
    StartThree();
    const int32_t distanceId = Distance();
    auto* distance = static_cast<b2DistanceJoint*>(Joint(distanceId)->joint);
    // Writing and reading use different units: the value goes in as metres and comes out in
    // pixels, so 64 reads back as 640 at 0.1 m a pixel. A script that writes back what it read
    // would change the length.
    Joint(distanceId)->SetValue(PHYSICS_JOINT_LENGTH, 64.0f);
    EXPECT_FLOAT_EQ(distance->GetLength(), 64.0f) << "metres, as written";
    EXPECT_FLOAT_EQ(Value(distanceId, PHYSICS_JOINT_LENGTH), 640.0f);
    // Without a spring the length is held by equal minimum and maximum lengths, so a new length
    // must move all three.
    EXPECT_FLOAT_EQ(distance->GetMinLength(), 64.0f);
    EXPECT_FLOAT_EQ(distance->GetMaxLength(), 64.0f);
    // A distance joint has no motor, so the write is dropped and the property goes on reading 0.
    Joint(distanceId)->SetValue(PHYSICS_JOINT_MOTOR_SPEED, 3.0f);
    EXPECT_EQ(Value(distanceId, PHYSICS_JOINT_MOTOR_SPEED), 0.0f);

    const int32_t ropeId = World()->CreateRopeJoint(a, b, 100.0f, 50.0f, 300.0f, 50.0f, 100.0f, false);
    Joint(ropeId)->SetValue(PHYSICS_JOINT_MAX_LENGTH, 5.0f);
    EXPECT_FLOAT_EQ(Value(ropeId, PHYSICS_JOINT_MAX_LENGTH), 50.0f);
    // A rope is a library distance joint with only its maximum in use. The minimum stays at the
    // smallest length the library takes, so the bodies may come together freely.
    EXPECT_FLOAT_EQ(static_cast<b2DistanceJoint*>(Joint(ropeId)->joint)->GetMinLength(), b2_linearSlop);

    const int32_t revoluteId = Revolute(a, b, -45.0f, 45.0f, true);
    auto* revolute = static_cast<b2RevoluteJoint*>(Joint(revoluteId)->joint);
    // The lower limit is moved first, to -30, which stays below the old upper limit of 45; then
    // the upper goes to 60. Neither write leaves the limits crossed.
    Joint(revoluteId)->SetValue(PHYSICS_JOINT_LOWER_ANGLE_LIMIT, -30.0f);
    Joint(revoluteId)->SetValue(PHYSICS_JOINT_UPPER_ANGLE_LIMIT, 60.0f);
    EXPECT_FLOAT_EQ(revolute->GetLowerLimit(), -30.0f * kDegree);
    EXPECT_FLOAT_EQ(revolute->GetUpperLimit(), 60.0f * kDegree);
    EXPECT_FLOAT_EQ(Value(revoluteId, PHYSICS_JOINT_UPPER_ANGLE_LIMIT), 60.0f);
    // The number acts as a switch that is on only above one half: exactly 0.5 turns the limits off
    // and 0.6 turns them on.
    Joint(revoluteId)->SetValue(PHYSICS_JOINT_ANGLE_LIMITS, 0.5f);
    EXPECT_FALSE(revolute->IsLimitEnabled());
    EXPECT_EQ(Value(revoluteId, PHYSICS_JOINT_ANGLE_LIMITS), 0.0f);
    Joint(revoluteId)->SetValue(PHYSICS_JOINT_ANGLE_LIMITS, 0.6f);
    EXPECT_TRUE(revolute->IsLimitEnabled());

    // Both bodies are put to sleep by hand, since a sleeping pair would otherwise not notice that
    // its motor changed.
    a->body->SetAwake(false);
    b->body->SetAwake(false);
    Joint(revoluteId)->SetValue(PHYSICS_JOINT_MOTOR_SPEED, 2.0f);
    EXPECT_TRUE(a->body->IsAwake() && b->body->IsAwake()) << "a motor write wakes both bodies";
    Joint(revoluteId)->SetValue(PHYSICS_JOINT_MAX_MOTOR_TORQUE, 9.0f);
    EXPECT_EQ(revolute->GetMotorSpeed(), 2.0f);
    EXPECT_EQ(revolute->GetMaxMotorTorque(), 9.0f);
    // Put to sleep again so that the wake seen below comes from EnableMotor and not from the
    // earlier speed write.
    a->body->SetAwake(false);
    b->body->SetAwake(false);
    Joint(revoluteId)->EnableMotor(true);
    EXPECT_TRUE(revolute->IsMotorEnabled());
    EXPECT_TRUE(a->body->IsAwake() && b->body->IsAwake());
    // A distance joint has no motor to enable; the call only has to return without harm.
    Joint(distanceId)->EnableMotor(true);

    const int32_t frictionId = World()->CreateFrictionJoint(a, b, 200.0f, 50.0f, 3.0f, 4.0f, false);
    auto* friction = static_cast<b2FrictionJoint*>(Joint(frictionId)->joint);
    // The two maxima get different values, so a setter that mixed up force and torque would show.
    Joint(frictionId)->SetValue(PHYSICS_JOINT_MAX_TORQUE, 5.0f);
    Joint(frictionId)->SetValue(PHYSICS_JOINT_MAX_FORCE, 6.0f);
    EXPECT_EQ(friction->GetMaxTorque(), 5.0f);
    EXPECT_EQ(friction->GetMaxForce(), 6.0f);
}

TEST_F(Joints, SpringsReadBackAsSetAndReachTheLibraryAsStiffness)
{
    StartThree();
    float stiffness = 0.0f;
    float damping = 0.0f;
    const int32_t distanceId = Distance();
    const int32_t wheelId = World()->CreateWheelJoint(a, b, 300.0f, 50.0f, 0.0f, 1.0f, false, 0.0f, 0.0f, 0.0f, 0.0f,
                                                      false);
    const int32_t weldId = World()->CreateWeldJoint(a, b, 200.0f, 50.0f, 0.0f, 0.0f, 0.0f, false);
    // The library does not store frequency or damping ratio, so these reads must come from the
    // values kept with the joint. Equality is exact because nothing is converted back from
    // stiffness.
    for (int32_t id : {distanceId, wheelId, weldId}) {
        Joint(id)->SetValue(PHYSICS_JOINT_FREQUENCY, 4.0f);
        Joint(id)->SetValue(PHYSICS_JOINT_DAMPING_RATIO, 0.5f);
        EXPECT_EQ(Value(id, PHYSICS_JOINT_FREQUENCY), 4.0f) << id;
        EXPECT_EQ(Value(id, PHYSICS_JOINT_DAMPING_RATIO), 0.5f) << id;
    }
    // Both circles weigh pi, so the reduced mass is pi / 2. At 4 Hz the angular frequency is about
    // 25.13, which gives a stiffness of about 992 and, with ratio 0.5, a damping of about 39.5.
    b2LinearStiffness(stiffness, damping, 4.0f, 0.5f, a->body, b->body);
    auto* distance = static_cast<b2DistanceJoint*>(Joint(distanceId)->joint);
    auto* wheel = static_cast<b2WheelJoint*>(Joint(wheelId)->joint);
    EXPECT_FLOAT_EQ(distance->GetStiffness(), stiffness);
    EXPECT_FLOAT_EQ(distance->GetDamping(), damping);
    EXPECT_FLOAT_EQ(wheel->GetStiffness(), stiffness);
    EXPECT_FLOAT_EQ(wheel->GetDamping(), damping);
    // The weld's spring resists turning, so it is built from the inertias, pi / 2 each, and not
    // from the masses. This gives half the linear values, and reuses the two variables once the
    // linear checks are done.
    b2AngularStiffness(stiffness, damping, 4.0f, 0.5f, a->body, b->body);
    auto* weld = static_cast<b2WeldJoint*>(Joint(weldId)->joint);
    EXPECT_FLOAT_EQ(weld->GetStiffness(), stiffness);
    EXPECT_FLOAT_EQ(weld->GetDamping(), damping);

    // A spring lets the distance joint swing about its length; without one it is held at it.
    EXPECT_FLOAT_EQ(distance->GetMinLength(), b2_linearSlop);
    EXPECT_EQ(distance->GetMaxLength(), FLT_MAX);
    EXPECT_FLOAT_EQ(distance->GetLength(), 6.4f);
    // A new length on a sprung joint moves only the rest length; the range must stay open or the
    // spring would turn into a rod.
    Joint(distanceId)->SetValue(PHYSICS_JOINT_LENGTH, 8.0f);
    EXPECT_EQ(distance->GetMaxLength(), FLT_MAX);
    // Frequency 0 takes the spring away, and the joint is held at the length written last, 8 m,
    // not the 6.4 m it was made with.
    Joint(distanceId)->SetValue(PHYSICS_JOINT_FREQUENCY, 0.0f);
    EXPECT_EQ(distance->GetStiffness(), 0.0f);
    EXPECT_FLOAT_EQ(distance->GetMinLength(), 8.0f);
    EXPECT_FLOAT_EQ(distance->GetMaxLength(), 8.0f);
}

TEST_F(Joints, MotorTorqueAndForceTakeTheirOwnWorldsUpdateSpeedAndReactionsTheCurrentOnes)
{
    StartThree();
    // Scale and update speed both differ from the current room's world, so each read below shows
    // which of the two worlds it takes its numbers from.
    auto* other = new CPhysicsWorld(0.05f, 30);
    other->SetGravity(0.0f, 0.0f);
    CPhysicsObject* x = BodyIn(other, 0.0f, 0.0f);
    CPhysicsObject* y = BodyIn(other, 5.0f, 0.0f);
    const int32_t revoluteId = other->CreateRevoluteJoint(x, y, 0.0f, 0.0f, 0.0f, 0.0f, false, 1.0f, 10.0f, true,
                                                          false);
    const int32_t prismaticId = other->CreatePrismaticJoint(x, y, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, false, 2.0f,
                                                            10.0f, true, false);
    const int32_t wheelId = other->CreateWheelJoint(x, y, 100.0f, 0.0f, 0.0f, 1.0f, true, 3.0f, 10.0f, 0.0f, 0.0f,
                                                    false);
    // The motor readings come from the impulses of the last step, so they would be 0 without one.
    Physics_Step(other->world, 1.0f / 30.0f, 10);

    auto* revolute = static_cast<b2RevoluteJoint*>(Joint(revoluteId)->joint);
    auto* prismatic = static_cast<b2PrismaticJoint*>(Joint(prismaticId)->joint);
    auto* wheel = static_cast<b2WheelJoint*>(Joint(wheelId)->joint);
    // With 1 as the inverse time step the getter returns the bare impulse. It must not be 0, or
    // the comparisons below would hold for any divisor.
    ASSERT_NE(revolute->GetMotorTorque(1.0f), 0.0f);
    ASSERT_NE(prismatic->GetMotorForce(1.0f), 0.0f);
    ASSERT_NE(wheel->GetMotorTorque(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(Value(revoluteId, PHYSICS_JOINT_MOTOR_TORQUE), revolute->GetMotorTorque(1.0f) / 30.0f);
    EXPECT_FLOAT_EQ(Value(prismaticId, PHYSICS_JOINT_MOTOR_FORCE), prismatic->GetMotorForce(1.0f) / 30.0f);
    EXPECT_FLOAT_EQ(Value(wheelId, PHYSICS_JOINT_MOTOR_TORQUE), wheel->GetMotorTorque(1.0f) / 30.0f);
    // The speed is looked up at each read: with no further step the impulse is unchanged, yet the
    // value halves when the divisor goes from 30 to 60.
    other->updateSpeed = 60;
    EXPECT_FLOAT_EQ(Value(revoluteId, PHYSICS_JOINT_MOTOR_TORQUE), revolute->GetMotorTorque(1.0f) / 60.0f);

    // Reactions and pixels follow the current room's world (60 steps, 0.1 m a pixel).
    EXPECT_FLOAT_EQ(Value(revoluteId, PHYSICS_JOINT_REACTION_TORQUE), revolute->GetReactionTorque(1.0f / 60.0f));
    EXPECT_FLOAT_EQ(Value(prismaticId, PHYSICS_JOINT_REACTION_FORCE_Y), prismatic->GetReactionForce(1.0f / 60.0f).y);
    // The anchor was given as 100 pixels at 0.05 m each, which is 5 m. Read at the current world's
    // 0.1 m a pixel it is 50.
    EXPECT_FLOAT_EQ(Value(wheelId, PHYSICS_JOINT_ANCHOR_A_X), 50.0f);
    delete other;
    delete x;
    delete y;
}

TEST_F(Joints, RefusedJointsTakeNoNumberAndRejectedValuesReachTheHook)
{
    StartThree();
    Physics_SetAssertHandler();
    const int32_t revoluteId = Revolute(a, b);
    const int32_t distanceId = Distance();
    // A distance joint cannot be driven by a gear. This is turned down before the library sees it,
    // so the hook hears nothing, unlike the refusals that follow.
    EXPECT_EQ(World()->CreateGearJoint(b, c, Joint(revoluteId), Joint(distanceId), 1.0f), -1);
    EXPECT_TRUE(errors.Messages().empty()) << "a gear of the wrong kinds is refused silently";
    EXPECT_EQ(World()->CreateGearJoint(b, c, Joint(revoluteId), Joint(revoluteId), 0.0f), -1);
    // The space at the end is part of the message: the handler puts it after the expression, so it
    // has to be in each expected text.
    EXPECT_EQ(errors.Last(), "b2IsValid(ratio) && ratio != 0.0f ");
    EXPECT_EQ(World()->CreateRevoluteJoint(a, a, 100.0f, 50.0f, 0.0f, 0.0f, false, 0.0f, 0.0f, false, false), -1);
    EXPECT_EQ(errors.Last(), "def->bodyA != def->bodyB ");
    // A pulley ratio of 0 refuses the joint outright, whereas the ratio of -1 further down is
    // reported and replaced by a positive one.
    EXPECT_EQ(World()->CreatePulleyJoint(a, b, 100.0f, 0.0f, 300.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, false), -1);
    EXPECT_EQ(errors.Last(), "ratio > b2_epsilon ");

    errors.Clear();
    // Crossed limits do not stop the joint: the library gets two equal limits. The single message
    // expected after the next write also shows that making the joint reported nothing.
    const int32_t limited = Revolute(a, b, 45.0f, -45.0f, true);
    auto* revolute = static_cast<b2RevoluteJoint*>(Joint(limited)->joint);
    EXPECT_FLOAT_EQ(revolute->GetUpperLimit(), revolute->GetLowerLimit());
    Joint(limited)->SetValue(PHYSICS_JOINT_UPPER_ANGLE_LIMIT, 30.0f);
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{"lower <= upper "}) << "the setter reports";
    // Not a number becomes 0 as the lower limit. The upper limit of 30 written before was kept,
    // and now that it no longer lies below the lower one it reaches the library.
    Joint(limited)->SetValue(PHYSICS_JOINT_LOWER_ANGLE_LIMIT, std::nanf(""));
    EXPECT_EQ(revolute->GetLowerLimit(), 0.0f);
    EXPECT_FLOAT_EQ(revolute->GetUpperLimit(), 30.0f * kDegree);

    errors.Clear();
    const int32_t frictionId = World()->CreateFrictionJoint(a, b, 200.0f, 50.0f, -2.0f, 4.0f, false);
    auto* friction = static_cast<b2FrictionJoint*>(Joint(frictionId)->joint);
    EXPECT_EQ(friction->GetMaxForce(), 0.0f);
    Joint(frictionId)->SetValue(PHYSICS_JOINT_MAX_TORQUE, -1.0f);
    EXPECT_EQ(friction->GetMaxTorque(), 0.0f);
    // The game reads back the -1 it wrote, while the library works with 0.
    EXPECT_EQ(Value(frictionId, PHYSICS_JOINT_MAX_TORQUE), -1.0f);
    const int32_t pulleyId = World()->CreatePulleyJoint(a, b, 100.0f, 0.0f, 300.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f,
                                                        false);
    EXPECT_GT(pulleyId, 0);
    EXPECT_GT(static_cast<b2PulleyJoint*>(Joint(pulleyId)->joint)->GetRatio(), 0.0f);
    EXPECT_EQ(errors.Messages(),
              (std::vector<std::string>{"b2IsValid(force) && force >= 0.0f ", "ratio > b2_epsilon "}));
    // A step must get through with the replaced values in place.
    PhysicsWorldUpdate(World(), 60, false);
}

// The library ends the process on a gear whose joints' second bodies are not
// both dynamic: a ground passed as the second instance of a revolute joint.
TEST_F(Joints, AGearOfJointsWhoseSecondBodyIsNotDynamicIsRefused)
{
    StartThree();
    Physics_SetAssertHandler();
    c->body->SetType(b2_staticBody);
    // A gear takes the second body of each driven joint as its own A and B, so the ground in
    // second place here becomes the gear's body A. In fromGround it stands first, where it does no
    // harm.
    const int32_t onGround = Revolute(a, c);
    const int32_t fromGround = Revolute(c, a);
    const int32_t free = Revolute(a, b);
    EXPECT_EQ(World()->CreateGearJoint(a, b, Joint(onGround), Joint(free), 1.0f), -1);
    EXPECT_EQ(errors.Last(), "m_bodyA->m_type == b2_dynamicBody ");
    // Now the second body of free is the one that is not dynamic, so the other side of the check
    // speaks. Kinematic is turned down just as static is.
    b->body->SetType(b2_kinematicBody);
    EXPECT_EQ(World()->CreateGearJoint(a, b, Joint(fromGround), Joint(free), 1.0f), -1);
    EXPECT_EQ(errors.Last(), "m_bodyB->m_type == b2_dynamicBody ");
    // Only the three revolute joints exist: neither refused gear was left in the world.
    EXPECT_EQ(World()->world->GetJointCount(), 3);

    b->body->SetType(b2_dynamicBody);
    errors.Clear();
    const int32_t gear = World()->CreateGearJoint(a, b, Joint(fromGround), Joint(free), 1.0f);
    EXPECT_GT(gear, 0);
    EXPECT_TRUE(errors.Messages().empty());
    PhysicsWorldUpdate(World(), 60, false);
}

// A gear's sum takes the first bodies of the joints it drives, which the
// gear does not touch: a mass change of such a body is judged against it.
// Body c is the first body of a revolute joint and of a prismatic joint
// anchored 1e10 m away, geared at the largest ratio; a smaller inertia of c
// lengthens the prismatic share past what the gear's solver takes, though
// the prismatic joint alone still takes it.
TEST_F(Joints, AMassChangeIsJudgedAgainstTheGearsOfTheJointsItsBodyStarts)
{
    StartThree();
    Physics_SetAssertHandler();
    // With its rotation fixed, b adds no inverse inertia, so the sums depend on the inertia given
    // to c.
    b->body->SetFixedRotation(true);
    CPhysicsObject_SetMassProperties(c, 1.0f, 0.0f, 0.0f, 1e4f);
    const int32_t spin = Revolute(c, a);
    const int32_t slide = World()->CreatePrismaticJoint(c, b, 1e11f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, false, 0.0f, 0.0f,
                                                        false, false);
    ASSERT_GT(World()->CreateGearJoint(a, b, Joint(spin), Joint(slide), 1e9f), 0);
    errors.Clear();
    // A lever of 1e10 m times the ratio 1e9, squared, is 1e38, divided by the inertia. Inertia 1
    // leaves 1e38, above FLT_MAX / 8 or about 4.25e37; inertia 100 gives 1e36, which fits.
    CPhysicsObject_SetMassProperties(c, 1.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(c->body->GetInertia(), 1e4f) << "refused: the gear's sum would be 1e38";
    EXPECT_EQ(errors.Last(), "joint solver sums <= FLT_MAX / 8 ");
    CPhysicsObject_SetMassProperties(c, 1.0f, 0.0f, 0.0f, 100.0f);
    EXPECT_FLOAT_EQ(c->body->GetInertia(), 100.0f) << "a sum of 1e36 is taken";
}

TEST_F(Joints, LimitsAndFrictionMaximaAreTakenWithoutAReportWhenAJointIsMade)
{
    StartThree();
    Physics_SetAssertHandler();
    // A debug run's error report raises a script exception.
    Error_SetReportFunction([](const char* message) { throw std::runtime_error(message); });
    // Starting at -1 means a creation that throws leaves no valid number behind for the lookups
    // below.
    int32_t revoluteId = -1;
    int32_t prismaticId = -1;
    int32_t frictionId = -1;
    EXPECT_NO_THROW(revoluteId = Revolute(a, b, 45.0f, -45.0f, true));
    EXPECT_NO_THROW(prismaticId = World()->CreatePrismaticJoint(a, b, 100.0f, 50.0f, 1.0f, 0.0f, 5.0f, -5.0f, true,
                                                                0.0f, 0.0f, false, false));
    EXPECT_NO_THROW(frictionId = World()->CreateFrictionJoint(a, c, 200.0f, 50.0f, -2.0f, std::nanf(""), false));
    // Takes over the reports from the throwing function, so that the step at the end can be
    // checked for having made none.
    ErrorCapture capture;
    ASSERT_NE(Joint(revoluteId), nullptr) << "registered";
    // The record keeps the crossed limits as the script gave them, although the library joint
    // holds a pair it accepts.
    EXPECT_NEAR(Value(revoluteId, PHYSICS_JOINT_LOWER_ANGLE_LIMIT), 45.0f, 1e-4f);
    EXPECT_NEAR(Value(revoluteId, PHYSICS_JOINT_UPPER_ANGLE_LIMIT), -45.0f, 1e-4f);
    ASSERT_NE(Joint(prismaticId), nullptr);
    auto* prismatic = static_cast<b2PrismaticJoint*>(Joint(prismaticId)->joint);
    EXPECT_FLOAT_EQ(prismatic->GetUpperLimit(), prismatic->GetLowerLimit()) << "what the library takes";
    ASSERT_NE(Joint(frictionId), nullptr);
    EXPECT_EQ(Value(frictionId, PHYSICS_JOINT_MAX_FORCE), -2.0f);
    EXPECT_EQ(static_cast<b2FrictionJoint*>(Joint(frictionId)->joint)->GetMaxTorque(), 0.0f);
    PhysicsWorldUpdate(World(), 60, false);
    EXPECT_TRUE(capture.Messages().empty());
}

// The library holds a motor's maximum whose impulse over a second would
// turn either body faster than 1e18 rad/s to the largest that does not, and
// holds it again, from the maximum as set, after each way a body's mass
// changes, back to about the same value once the mass is about the same (a
// small circle stays beside the big one bound again). The game reads back
// what the motor holds.
TEST_F(Joints, MotorMaximaReadBackAsHeldAndTheLibraryHoldsWhatEachMassTakes)
{
    StartThree();
    const int32_t id = World()->CreateRevoluteJoint(a, b, 200.0f, 50.0f, 0.0f, 0.0f, false, 1e30f, 1.0f, true, false);
    auto* motor = static_cast<b2RevoluteJoint*>(Joint(id)->joint);
    // The circles' centres of mass are their bodies' origins.
    auto fastestTurn = [&] {
        // Finds the larger inverse inertia of the two bodies, since the lighter one turns fastest.
        // A body with fixed rotation counts as 0. Torque times this is the speed gained in one
        // second.
        float inverse = 0.0f;
        for (const CPhysicsObject* object : {a, b}) {
            if (!object->body->IsFixedRotation())
                inverse = std::max(inverse, 1.0f / object->body->GetInertia());
        }
        return motor->GetMaxMotorTorque() * inverse;
    };
    // Each circle has inertia pi / 2, so the 1e30 asked for is held to about 1.57e18.
    EXPECT_FLOAT_EQ(fastestTurn(), 1e18f);
    const float held = motor->GetMaxMotorTorque();
    EXPECT_EQ(Value(id, PHYSICS_JOINT_MAX_MOTOR_TORQUE), held);

    CInstance* instance = Instance_FindById(100002);
    // StartThree bound b's circle as fixture 0, so this names it until the last way replaces it.
    int32_t big = 0;
    int32_t small = 0;
    struct Way {
        const char* name;
        std::function<void()> lighter;
        std::function<void()> back;
    };
    const Way ways[] = {
        {"mass data", [&] { CPhysicsObject_SetMassProperties(b, PHYSICS_PI, 0.0f, 0.0f, 1e-3f); },
         [&] { CPhysicsObject_SetMassProperties(b, PHYSICS_PI, 0.0f, 0.0f, PHYSICS_PI / 2.0f); }},
        {"density", [&] { b->SetFixtureDensity(big, 1e-4f); }, [&] { b->SetFixtureDensity(big, 1.0f); }},
        {"fixtures",
         [&] {
             // The small circle is added before the big one goes, so b is not left without a
             // fixture. Its inertia is about 1.57e-4, a ten-thousandth of the big one's, so the
             // torque bound falls by the same factor.
             small = Bind(CircleTemplate(0.1f, 1.0f), instance);
             b->RemoveFixture(big);
         },
         [&] { big = Bind(CircleTemplate(1.0f, 1.0f), instance); }},
    };
    for (const Way& way : ways) {
        way.lighter();
        EXPECT_LT(motor->GetMaxMotorTorque(), held / 100.0f) << way.name;
        EXPECT_NEAR(fastestTurn(), 1e18f, 1e13f) << way.name;
        way.back();
        // The small circle left on b adds about one part in ten thousand to the inertia, well
        // inside the tolerance of one in a thousand.
        EXPECT_NEAR(motor->GetMaxMotorTorque(), held, held * 1e-3f) << way.name;
    }
    ASSERT_TRUE(Physics_SetFixedRotation(a->body, true));
    ASSERT_TRUE(Physics_SetFixedRotation(b->body, true));
    // With both rotations fixed there is no inverse inertia to bound the torque, so the full
    // maximum as set comes back. It could not if only the held value had been stored.
    EXPECT_EQ(motor->GetMaxMotorTorque(), 1e30f) << "nothing turns";
    EXPECT_EQ(Value(id, PHYSICS_JOINT_MAX_MOTOR_TORQUE), 1e30f);
    ASSERT_TRUE(Physics_SetFixedRotation(b->body, false));
    EXPECT_NEAR(motor->GetMaxMotorTorque(), held, held * 1e-3f);
    EXPECT_EQ(Value(id, PHYSICS_JOINT_MAX_MOTOR_TORQUE), motor->GetMaxMotorTorque());

    // Negative maxima are allowed for a motor, unlike for friction, and -9 is far inside the
    // bound.
    Joint(id)->SetValue(PHYSICS_JOINT_MAX_MOTOR_TORQUE, -9.0f);
    EXPECT_EQ(motor->GetMaxMotorTorque(), -9.0f) << "an ordinary value as it is";
    EXPECT_EQ(Value(id, PHYSICS_JOINT_MAX_MOTOR_TORQUE), -9.0f);
    Joint(id)->SetValue(PHYSICS_JOINT_MAX_MOTOR_TORQUE, -1e30f);
    EXPECT_NEAR(motor->GetMaxMotorTorque(), -held, held * 1e-3f) << "with its sign";
}

// The solver starts a step with the impulses of the step before, times the
// bodies' new inverse masses and inertias: a mass change under a running
// motor that its impulse would turn past the limit is refused, until a step
// without the motor has dropped it.
TEST_F(Joints, AMassChangeIsJudgedAgainstTheImpulsesTheNextStepStartsWith)
{
    StartThree();
    Physics_SetAssertHandler();
    const int32_t id = World()->CreateRevoluteJoint(a, b, 200.0f, 50.0f, 0.0f, 0.0f, false, 1e30f, 1e30f, true, false);
    PhysicsWorldUpdate(World(), 60, false);
    errors.Clear();
    // The step leaves a motor impulse of up to 1.57e18 / 60, about 2.6e16. Over an inertia of 1e-2
    // that would be a turn of about 2.6e18 rad/s, past 1e18, so the old inertia stays.
    CPhysicsObject_SetMassProperties(b, PHYSICS_PI, 0.0f, 0.0f, 1e-2f);
    EXPECT_FLOAT_EQ(b->body->GetInertia(), PHYSICS_PI / 2.0f) << "a 60th of a second at the held torque turns it "
                                                                 "at 100 times the limit";
    EXPECT_EQ(errors.Last(), "b2Abs(impulse) * invMass <= 1e18 ");
    // Switching the motor off does not clear the impulse it has stored; the next step does. That
    // is why the same change is refused once more and then taken after the update.
    Joint(id)->EnableMotor(false);
    CPhysicsObject_SetMassProperties(b, PHYSICS_PI, 0.0f, 0.0f, 1e-2f);
    EXPECT_FLOAT_EQ(b->body->GetInertia(), PHYSICS_PI / 2.0f) << "the impulse is still carried";
    PhysicsWorldUpdate(World(), 60, false);
    CPhysicsObject_SetMassProperties(b, PHYSICS_PI, 0.0f, 0.0f, 1e-2f);
    EXPECT_FLOAT_EQ(b->body->GetInertia(), 1e-2f);
    // The maximum is held for the new inertia: 1e18 times 1e-2 is 1e16, still worked out from the
    // 1e30 as set.
    Joint(id)->EnableMotor(true);
    EXPECT_FLOAT_EQ(static_cast<b2RevoluteJoint*>(Joint(id)->joint)->GetMaxMotorTorque(), 1e16f);
}

}  // namespace
}  // namespace physicstest
