// The phy_* variables of an instance with a body: what each reads through
// the world's scale (0.1) and the frame rate (a room speed of 30), what the
// writable ones set, and their messages.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/physics/PhysicsTestSupport.h"
#include "tests/support/VariablesTestSupport.h"

namespace physicstest {
namespace {

// The tests share one object, "a", with two instances, and only the instances a test passes to
// BindCircle get a body. That leaves the other one free to show what the variables do without a
// body.
class PhysicsVariables : public VariablesTest {
protected:
    void SetUp() override
    {
        VariablesTest::SetUp();
        featureFlags = kPairsFeature;
    }

    void TearDown() override
    {
        // BindCircle leaves the fixtures it creates alive after binding them, so they are released
        // here, once the base fixture has finished its own teardown.
        VariablesTest::TearDown();
        PhysicsFixture_FreeAll();
    }

    // Instances 100001 and 100002 of "a" at (100, 50) and (300, 50) in a
    // room of speed 30 outside layer mode; a's collisions with a run the handler.
    void StartTwo(EventHandler onCollision = nullptr)
    {
        Start({ObjectNamed("a", {On(EVENT_COLLISION, 0, std::move(onCollision))})},
              {PhysicsRoom({Placed(0, 100001, 100, 50), Placed(0, 100002, 300, 50)}, 30)}, 1);
        first = Instance_FindById(100001);
        second = Instance_FindById(100002);
    }

    // Gives the instance a body with a circle of radius 1 in world units. The circle's area is pi,
    // so density 1 makes a body of mass pi, while density 0 makes a static one. The record is read
    // back from the instance after binding, so the instance must not be null and the current room
    // must have a physics world.
    static CPhysicsObject* BindCircle(CInstance* instance, float density)
    {
        CPhysicsFixture* fixture = PhysicsFixture_Create();
        fixture->SetCircleShape(1.0f);
        fixture->definition.density = density;
        EXPECT_EQ(Room_Current->physicsWorld->BindFixture(fixture, instance, 0.0f, 0.0f, false), 0);
        return instance->physicsObject;
    }

    CInstance* first = nullptr;
    CInstance* second = nullptr;
};

TEST_F(PhysicsVariables, EveryRowReadsTheBodyThroughTheScaleAndFrameRate)
{
    StartTwo();
    CPhysicsObject* object = BindCircle(first, 1.0f);
    b2Body* body = object->body;
    // World units are divided by the scale to give pixels: 10 / 0.1 = 100 and 20 / 0.1 = 200. The
    // circle is centred on the body's origin, so the centre of mass reads the same as the position
    // even though the body is turned.
    body->SetTransform(b2Vec2(10.0f, 20.0f), 0.5f);
    // The linear velocity reads in pixels a second, 3 / 0.1 = 30, and the speed in pixels a step,
    // 30 / 30 = 1. For y the same path gives -60 and -2, which makes phy_speed the length of (1,
    // -2), the square root of 5.
    body->SetLinearVelocity(b2Vec2(3.0f, -6.0f));
    body->SetAngularVelocity(2.0f);
    body->SetLinearDamping(0.25f);
    body->SetAngularDamping(0.5f);
    body->SetBullet(true);
    // The previous position is kept in world units too, so 1 and 2 read as 10 and 20 pixels.
    object->previousX = 1.0f;
    object->previousY = 2.0f;
    const float degreesPerRadian = 180.0f / PHYSICS_PI;
    struct Case {
        const char* name;
        double value;
    };
    // For a disc of radius 1 and density 1 the mass is pi and the inertia about its centre is mass
    // * radius squared / 2, so pi / 2. Neither passes through the scale. Angles and angular
    // velocity are only turned from radians to degrees, with their sign kept.
    const Case cases[] = {
        {"phy_rotation", 0.5f * degreesPerRadian},
        {"phy_position_x", 100.0},
        {"phy_position_y", 200.0},
        {"phy_angular_velocity", 2.0f * degreesPerRadian},
        {"phy_linear_velocity_x", 30.0},
        {"phy_linear_velocity_y", -60.0},
        {"phy_speed_x", 1.0},
        {"phy_speed_y", -2.0},
        {"phy_angular_damping", 0.5},
        {"phy_linear_damping", 0.25},
        {"phy_bullet", 1.0},
        {"phy_fixed_rotation", 0.0},
        {"phy_active", 1.0},
        {"phy_mass", PHYSICS_PI},
        {"phy_inertia", PHYSICS_PI / 2.0f},
        {"phy_com_x", 100.0},
        {"phy_com_y", 200.0},
        {"phy_speed", std::sqrt(5.0)},
        {"phy_dynamic", 1.0},
        {"phy_kinematic", 0.0},
        {"phy_sleeping", 0.0},
        {"phy_position_xprevious", 10.0},
        {"phy_position_yprevious", 20.0},
        {"phy_collision_points", 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Real(first, c.name), c.value, 1e-4) << c.name;

    // Putting a Box2D body to sleep also zeroes its velocities, so this has to come after the
    // table has been read.
    body->SetAwake(false);
    EXPECT_EQ(Real(first, "phy_sleeping"), 1.0);
    RValue none = Read(first, "phy_collision_x", 0);
    EXPECT_EQ(RValue_Kind(&none), VALUE_UNSET) << "no contact is being dispatched";
    for (const Case& c : cases) {
        RValue value = Read(second, c.name);
        EXPECT_EQ(RValue_Kind(&value), VALUE_UNDEFINED) << "without a body: " << c.name;
    }
}

TEST_F(PhysicsVariables, WritesGoThroughTheScaleAndFrameRate)
{
    // The rows below run in order on this one body and some rest on what earlier ones left behind,
    // so they can't be reordered freely. The third writes x and checks that y is still the 7 of
    // the second, and the fifth checks that writing the y velocity kept the 3 set here for x.
    StartTwo();
    b2Body* body = BindCircle(first, 1.0f)->body;
    body->SetLinearVelocity(b2Vec2(3.0f, -6.0f));
    struct Case {
        const char* name;
        double written;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        float (*read)(const b2Body*);
        float expected;
    };
    // Positions and linear velocities are multiplied by the scale, 50 * 0.1 = 5. A speed is
    // multiplied by the frame rate as well, 2 * 30 * 0.1 = 6. A flag is on only above one half, so
    // 0.6 sets phy_bullet and 0.5 clears it. Fixing the rotation zeroes the angular velocity in
    // Box2D, which is why that row follows the angular velocity row.
    const Case cases[] = {
        {"phy_position_x", 50, [](const b2Body* b) { return b->GetPosition().x; }, 5.0f},
        {"phy_position_y", 70, [](const b2Body* b) { return b->GetPosition().y; }, 7.0f},
        {"phy_position_x", 60, [](const b2Body* b) { return b->GetPosition().y; }, 7.0f},
        {"phy_linear_velocity_y", 10, [](const b2Body* b) { return b->GetLinearVelocity().y; }, 1.0f},
        {"phy_linear_velocity_y", 10, [](const b2Body* b) { return b->GetLinearVelocity().x; }, 3.0f},
        {"phy_speed_x", 2, [](const b2Body* b) { return b->GetLinearVelocity().x; }, 6.0f},
        {"phy_speed_y", -1, [](const b2Body* b) { return b->GetLinearVelocity().y; }, -3.0f},
        {"phy_linear_velocity_x", -20, [](const b2Body* b) { return b->GetLinearVelocity().x; }, -2.0f},
        {"phy_rotation", 90, [](const b2Body* b) { return b->GetAngle(); }, PHYSICS_PI / 2.0f},
        {"phy_angular_velocity", 180, [](const b2Body* b) { return b->GetAngularVelocity(); }, PHYSICS_PI},
        {"phy_angular_damping", 0.75, [](const b2Body* b) { return b->GetAngularDamping(); }, 0.75f},
        {"phy_linear_damping", 0.125, [](const b2Body* b) { return b->GetLinearDamping(); }, 0.125f},
        {"phy_bullet", 0.6, [](const b2Body* b) { return b->IsBullet() ? 1.0f : 0.0f; }, 1.0f},
        {"phy_bullet", 0.5, [](const b2Body* b) { return b->IsBullet() ? 1.0f : 0.0f; }, 0.0f},
        {"phy_fixed_rotation", 1, [](const b2Body* b) { return b->IsFixedRotation() ? 1.0f : 0.0f; }, 1.0f},
        {"phy_active", 0, [](const b2Body* b) { return b->IsEnabled() ? 1.0f : 0.0f; }, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(WriteReal(first, c.name, c.written)) << c.name;
        EXPECT_NEAR(c.read(body), c.expected, 1e-5f) << c.name << " = " << c.written;
    }
    EXPECT_TRUE(errors.Messages().empty());
}

// A NaN or an infinity in one body would spread through the solver to every
// body touching it; a finite value that the scale and frame rate carry past
// the largest float (3e38 pixels a step) goes no further either.
TEST_F(PhysicsVariables, NumbersThatAreNotFiniteLeaveTheBodyAsItWas)
{
    StartTwo();
    b2Body* body = BindCircle(first, 1.0f)->body;
    const std::string refused = "Can not set the physics property for object \"a\" to a number that is not finite.";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    for (const char* name :
         {"phy_position_x", "phy_position_y", "phy_rotation", "phy_angular_velocity", "phy_linear_velocity_x",
          "phy_linear_velocity_y", "phy_speed_x", "phy_speed_y", "phy_angular_damping", "phy_linear_damping"}) {
        // 3e38 still fits a float, whose largest value is about 3.4e38, and so does 3e38 * 0.1 as
        // a position or a velocity. As a speed it becomes 3e38 * 30 * 0.1 = 9e38, which doesn't.
        for (const double value : {nan, infinity, -infinity, 3e38}) {
            // The state is set again for each value because an accepted 3e38 really does change
            // the body, and the next round compares against these numbers. The dampings are not
            // reset, as they are only checked for being finite.
            body->SetTransform(b2Vec2(10.0f, 5.0f), 0.5f);
            body->SetLinearVelocity(b2Vec2(3.0f, -6.0f));
            body->SetAngularVelocity(2.0f);
            errors.Clear();
            const bool finite = std::isfinite(value);
            // The result and the message depend on the number written, not on what it is converted
            // to: a speed of 3e38 is accepted without an error and still leaves the body alone.
            EXPECT_EQ(WriteReal(first, name, value), finite) << name << " = " << value;
            EXPECT_EQ(errors.Messages(), finite ? std::vector<std::string>{} : std::vector<std::string>{refused})
                << name << " = " << value;
            EXPECT_TRUE(body->GetPosition().IsValid() && std::isfinite(body->GetAngle()) &&
                        body->GetLinearVelocity().IsValid() && std::isfinite(body->GetAngularVelocity()) &&
                        std::isfinite(body->GetLinearDamping()) && std::isfinite(body->GetAngularDamping()))
                << name << " = " << value;
            // Searching backwards from position 0 can only match at the start, so this picks out
            // phy_speed_x and phy_speed_y.
            const bool overflows = std::string(name).rfind("phy_speed", 0) == 0;
            // The other properties can hold 3e38 after conversion, so the body has rightly changed
            // and there is nothing to compare.
            if (finite && !overflows)
                continue;
            EXPECT_EQ(body->GetPosition(), b2Vec2(10.0f, 5.0f)) << name << " = " << value;
            EXPECT_EQ(body->GetAngle(), 0.5f) << name << " = " << value;
            EXPECT_EQ(body->GetLinearVelocity(), b2Vec2(3.0f, -6.0f)) << name << " = " << value;
            EXPECT_EQ(body->GetAngularVelocity(), 2.0f) << name << " = " << value;
        }
    }
}

TEST_F(PhysicsVariables, ASpeedWrittenOnAStaticBodyMakesItKinematicAndMoving)
{
    StartTwo();
    b2Body* body = BindCircle(first, 0.0f)->body;
    ASSERT_EQ(body->GetType(), b2_staticBody);
    // Box2D ignores a velocity set on a static body, so the body has to become kinematic before
    // the velocity is stored.
    EXPECT_TRUE(WriteReal(first, "phy_speed_x", 3));
    EXPECT_EQ(body->GetType(), b2_kinematicBody);
    EXPECT_EQ(Real(first, "phy_kinematic"), 1.0);
    // The speed of 3 is stored as 3 * 30 * 0.1 = 9 units a second. One frame at rate 30 moves the
    // body 0.3 units, or 3 pixels, from 100 to 103.
    PhysicsWorldUpdate(Room_Current->physicsWorld, 30, false);
    EXPECT_NEAR(first->x, 103.0f, 1e-3f) << "3 pixels a step";
}

TEST_F(PhysicsVariables, WritesWithoutABodyAndBadContactIndexesAreReported)
{
    StartTwo();
    // A read without a body quietly gives undefined, but a write fails and says why.
    EXPECT_FALSE(WriteReal(second, "phy_position_x", 1));
    EXPECT_EQ(errors.Last(),
              "Can not set the physics property for object \"a\", as physics have not been enabled for this object.");
    EXPECT_FALSE(WriteReal(second, "phy_rotation", 1));
    EXPECT_EQ(errors.Last(),
              "Can not set the physics property for object \"a\", as physics have not been enabled for this object.");

    BindCircle(first, 1.0f);
    const char* indexed[] = {"phy_collision_x", "phy_collision_y", "phy_col_normal_x", "phy_col_normal_y"};
    for (const char* name : indexed) {
        // Starting from true shows that the read itself turned it to false. No contact is being
        // dispatched here, so a negative index is refused even when there is no contact to look
        // in.
        bool found = true;
        Read(first, name, -2, &found);
        EXPECT_FALSE(found) << name;
        EXPECT_EQ(errors.Last(), std::string("Invalid index passed to ") + name + " -2");
    }

    CPhysicsWorld* world = Room_Current->physicsWorld;
    // The body stays alive while the room loses its world, which separates the rows that need the
    // scale from those that don't. The checks in between don't end the test when they fail, so the
    // last line always puts the world back before teardown.
    Room_Current->physicsWorld = nullptr;
    RValue position = Read(first, "phy_position_x");
    EXPECT_EQ(RValue_Kind(&position), VALUE_UNDEFINED) << "no world to scale by";
    EXPECT_EQ(Real(first, "phy_mass"), first->physicsObject->body->GetMass()) << "no scale needed";
    EXPECT_FALSE(WriteReal(first, "phy_speed_x", 1));
    EXPECT_EQ(errors.Last(), "Can not set any physics properties as physics has not been in this room.");
    Room_Current->physicsWorld = world;
}

TEST_F(PhysicsVariables, TheContactRowsReadThePointsOfTheContactBeingDispatched)
{
    struct Seen {
        // The -1 defaults can't be mistaken for a real reading of 2 points, so a handler that
        // never ran shows up as a failure.
        double count = -1, x1 = 0, y1 = 0, normalX0 = 0;
        int32_t beyondKind = -1;
    };
    Seen seen;
    StartTwo([&](CInstance* self, VXObjectBase*) {
        // Both instances are of object "a", so the handler can run for either. Recording only the
        // first one's view keeps the expected normal unambiguous. The member is read when the
        // event runs, by which time StartTwo has set it.
        if (self != first)
            return;
        seen.count = Real(self, "phy_collision_points");
        seen.x1 = Real(self, "phy_collision_x", 1);
        seen.y1 = Real(self, "phy_collision_y", 1);
        // Without an index the first point is read. A normal is a direction, so unlike the points
        // it is not divided by the scale.
        seen.normalX0 = Real(self, "phy_col_normal_x");
        // The contact has two points, 0 and 1, so index 2 is the first one past the end.
        RValue beyond = Read(self, "phy_collision_x", 2);
        seen.beyondKind = RValue_Kind(&beyond);
    });
    BindCircle(first, 1.0f);
    BindCircle(second, 1.0f);
    TestContact contact(first->physicsObject->body->GetFixtureList(), second->physicsObject->body->GetFixtureList());
    contact.Face(b2Vec2(1.0f, 0.0f), b2Vec2(1.0f, 0.0f), {b2Vec2(-1.0f, 0.5f), b2Vec2(-1.0f, -0.5f)});
    // The contact is put on the stack by hand, and an update speed of 0 keeps the world from
    // stepping. The update then dispatches just this contact. The circles themselves are 200
    // pixels apart, 20 units for a radius of 1, and never touch.
    PhysicsContactStack_Push(&Room_Current->physicsWorld->contactStack, &contact);
    Room_Current->physicsWorld->updateSpeed = 0;
    PhysicsWorldUpdate(Room_Current->physicsWorld, 30, false);

    const b2WorldManifold expected = contact.World();
    EXPECT_EQ(seen.count, 2.0);
    // The manifold is in world units, so dividing by the scale gives the pixels the variable
    // reports.
    EXPECT_NEAR(seen.x1, expected.points[1].x / kScale, 1e-3);
    EXPECT_NEAR(seen.y1, expected.points[1].y / kScale, 1e-3);
    EXPECT_NEAR(seen.normalX0, expected.normal.x, 1e-6);
    EXPECT_EQ(seen.beyondKind, VALUE_UNSET) << "a point the contact lacks leaves the result as it was";
}

}  // namespace
}  // namespace physicstest
