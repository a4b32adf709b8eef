// The physics builtins through the builtin table on writer-made physics
// rooms: their order and counts, the world and template rows, the rows on
// self's body, the joint creators' checks and the particle rows' messages.
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/Code_Function.h"
#include "Files/Physics/Box2D/Physics_Assert.h"
#include "Files/Physics/PhysicsJoint.h"
#include "Files/Room/Room.h"
#include "Lumbrix/GameSpeed.h"
#include "tests/physics/PhysicsTestSupport.h"
#include "tests/support/ConvertingStruct.h"
#include "tests/support/FamilyOrder.h"
#include "tests/support/TestValues.h"

namespace physicstest {
namespace {

// Calls the physics builtins by name, as a script would, and checks their effect on the world, the
// bodies, the fixture templates, the joints and the captured error messages. A test first starts a
// room, with or without a physics world, because that load fills the builtin table and places the
// instances. Values then go in through Call, or through CallOn where self and other matter, and
// come back as numbers. Some tests take the global current room or its world away for a few calls
// and must put it back. The message constants below are compared as exact text.
const char kM1[] = "The current room does not have a physics world representation";
const char kM2[] = "The instance does not have an associated physics representation";
const char kM3[] = "The physics fixture does not exist";
const char kM4[] = "A joint does not exist";
const char kM5[] = "No room is available to create a physics world for";
const char kM6[] = "Cannot bind a fixture if no physics world exists for the current room";

// Rows stand in registration order, each with the argument count expected for it. The order test
// reads the whole table, and the missing-template test takes its argument counts from it, so a
// wrong count here changes what that test passes.
const FamilyRow kPhysicsNames[] = {
    {"physics_world_create", 1},
    {"physics_world_gravity", 2},
    {"physics_world_update_speed", 1},
    {"physics_world_update_iterations", 1},
    {"physics_world_draw_debug", 1},
    {"physics_pause_enable", 1},
    {"physics_fixture_create", 0},
    {"physics_fixture_set_kinematic", 1},
    {"physics_fixture_set_awake", 2},
    {"physics_fixture_set_density", 2},
    {"physics_fixture_set_restitution", 2},
    {"physics_fixture_set_friction", 2},
    {"physics_fixture_set_collision_group", 2},
    {"physics_fixture_set_sensor", 2},
    {"physics_fixture_set_linear_damping", 2},
    {"physics_fixture_set_angular_damping", 2},
    {"physics_fixture_set_circle_shape", 2},
    {"physics_fixture_set_box_shape", 3},
    {"physics_fixture_set_edge_shape", 5},
    {"physics_fixture_set_polygon_shape", 1},
    {"physics_fixture_set_chain_shape", 2},
    {"physics_fixture_add_point", 3},
    {"physics_fixture_bind", 2},
    {"physics_fixture_bind_ext", 4},
    {"physics_fixture_delete", 1},
    {"physics_apply_force", 4},
    {"physics_apply_impulse", 4},
    {"physics_apply_angular_impulse", 1},
    {"physics_apply_local_force", 4},
    {"physics_apply_local_impulse", 4},
    {"physics_apply_torque", 1},
    {"physics_mass_properties", 4},
    {"physics_draw_debug", 0},
    {"physics_test_overlap", 4},
    {"physics_remove_fixture", 2},
    {"physics_get_friction", 1},
    {"physics_get_density", 1},
    {"physics_get_restitution", 1},
    {"physics_set_friction", 2},
    {"physics_set_density", 2},
    {"physics_set_restitution", 2},
    {"physics_joint_distance_create", 7},
    {"physics_joint_rope_create", 8},
    {"physics_joint_revolute_create", 11},
    {"physics_joint_prismatic_create", 13},
    {"physics_joint_pulley_create", 12},
    {"physics_joint_wheel_create", 12},
    {"physics_joint_gear_create", 5},
    {"physics_joint_weld_create", 8},
    {"physics_joint_friction_create", 7},
    {"physics_joint_enable_motor", 2},
    {"physics_joint_get_value", 2},
    {"physics_joint_set_value", 3},
    {"physics_joint_delete", 1},
    {"physics_particle_create", 8},
    {"physics_particle_delete", 1},
    {"physics_particle_delete_region_circle", 3},
    {"physics_particle_delete_region_box", 4},
    {"physics_particle_delete_region_poly", 1},
    {"physics_particle_set_flags", 2},
    {"physics_particle_set_category_flags", 2},
    {"physics_particle_draw", 4},
    {"physics_particle_draw_ext", 9},
    {"physics_particle_count", 0},
    {"physics_particle_get_data", 2},
    {"physics_particle_get_data_particle", 3},
    {"physics_particle_group_begin", 12},
    {"physics_particle_group_circle", 2},
    {"physics_particle_group_box", 3},
    {"physics_particle_group_polygon", 1},
    {"physics_particle_group_add_point", 3},
    {"physics_particle_group_end", 0},
    {"physics_particle_group_join", 2},
    {"physics_particle_group_delete", 1},
    {"physics_particle_group_count", 1},
    {"physics_particle_group_get_data", 3},
    {"physics_particle_group_get_mass", 1},
    {"physics_particle_group_get_inertia", 1},
    {"physics_particle_group_get_centre_x", 1},
    {"physics_particle_group_get_centre_y", 1},
    {"physics_particle_group_get_vel_x", 1},
    {"physics_particle_group_get_vel_y", 1},
    {"physics_particle_group_get_ang_vel", 1},
    {"physics_particle_group_get_x", 1},
    {"physics_particle_group_get_y", 1},
    {"physics_particle_group_get_angle", 1},
    {"physics_particle_set_group_flags", 2},
    {"physics_particle_get_group_flags", 1},
    {"physics_particle_get_max_count", 0},
    {"physics_particle_get_radius", 0},
    {"physics_particle_get_density", 0},
    {"physics_particle_get_damping", 0},
    {"physics_particle_get_gravity_scale", 0},
    {"physics_particle_set_max_count", 1},
    {"physics_particle_set_radius", 1},
    {"physics_particle_set_density", 1},
    {"physics_particle_set_damping", 1},
    {"physics_particle_set_gravity_scale", 1},
};
// Stops the build when a row is dropped or added without changing the number, which a test that
// merely walks the table could not notice.
static_assert(std::size(kPhysicsNames) == 98);

// n real zeros.
std::vector<Val> Zeros(int32_t n)
{
    // Round brackets pick the constructor that takes a count and a value. Zeros(0) gives an empty
    // list, so a caller that writes to args[0] needs a count of at least 1.
    return std::vector<Val>(size_t(n), Real(0));
}

// Adds two rooms and a ready circle template to the base fixture. Errors, World, Start and the
// calling helpers are used as inherited or shared test support.
class PhysicsBuiltins : public PhysicsTest {
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        // Each load registers the builtins again: a fresh table makes a name's first row this load's.
        Function_FreeTable();
    }

    // Three instances of object 0 and one of object 1, in a physics room or not.
    void StartRoom(bool physics)
    {
        // Tests lean on these ids and places: 100001 stands at (10, 10), which the overlap,
        // impulse and falling checks use, and 100004 is the one instance that object 0 as a target
        // leaves out.
        std::vector<lxdata::RoomInstanceDesc> placed = {Placed(0, 100001, 10, 10), Placed(0, 100002, 100, 10),
                                                        Placed(0, 100003, 200, 10), Placed(1, 100004, 300, 10)};
        // Only the chosen side of the conditional is evaluated, so the list is moved from once
        // although two moves are written.
        Start({ObjectNamed("thing"), ObjectNamed("other")},
              {physics ? PhysicsRoom(std::move(placed)) : RoomWith(std::move(placed))});
    }

    // A circle template of radius 8 pixels, by the builtins.
    static double CircleFixture()
    {
        // Returns the template's id, which callers pass on to the bind rows. No body exists until
        // one of those runs. The density of 1 is the value that physics_get_density is later
        // expected to give back.
        const double fixture = Number(Call("physics_fixture_create"));
        Call("physics_fixture_set_circle_shape", {Real(fixture), Real(8)});
        Call("physics_fixture_set_density", {Real(fixture), Real(1)});
        return fixture;
    }

    static CInstance* Get(int32_t id) { return Instance_FindById(id); }
};

TEST_F(PhysicsBuiltins, TheNamesFollowOneAnotherWithTheirCounts)
{
    // SetUp emptied the table, so the room has to start before the order can be compared: its load
    // registers the rows.
    StartRoom(true);
    EXPECT_TRUE(RegisteredInOrder(kPhysicsNames));
}

// Covers three states in turn: setting values on a world, creating a world where one exists, and
// calling with no current room at all.
TEST_F(PhysicsBuiltins, TheWorldRowsAndTheirMessages)
{
    StartRoom(true);
    // Kept so that the check after physics_world_create can tell the same world from a replacement
    // with equal values.
    CPhysicsWorld* world = World();
    Call("physics_world_gravity", {Real(1.5), Real(-3)});
    Call("physics_world_update_speed", {Real(120)});
    Call("physics_world_update_iterations", {Real(4)});
    EXPECT_EQ(world->world->GetGravity(), b2Vec2(1.5f, -3.0f));
    EXPECT_EQ(world->updateSpeed, 120);
    EXPECT_EQ(world->iterations, 4);

    // An existing world keeps its bodies and gravity: only scale and speed change.
    CallOn(Get(100001), Get(100001), "physics_fixture_bind", {Real(CircleFixture()), Real(-1)});
    // The speed of 120 set above gives way to the game's own frame rate, while the 4 iterations
    // and the one bound body stay.
    Call("physics_world_create", {Real(0.5)});
    EXPECT_EQ(World(), world);
    EXPECT_FLOAT_EQ(world->scale, 0.5f);
    EXPECT_EQ(world->updateSpeed, int32_t(GameSpeed_GetFPS()));
    EXPECT_EQ(world->iterations, 4);
    EXPECT_EQ(world->world->GetBodyCount(), 1);
    EXPECT_TRUE(errors.Messages().empty());

    // The current room is global, so it is saved here and put back at the end. Otherwise whatever
    // runs after this test would see no room.
    CRoom* room = Room_Current;
    Room_Current = nullptr;
    for (const char* name : {"physics_world_create", "physics_world_gravity", "physics_world_update_speed",
                             "physics_world_update_iterations"}) {
        // The four rows expect the same text, so without clearing, a silent row would pass on the
        // message left by the row before it.
        errors.Clear();
        // Two zeros cover the longest of the four rows, physics_world_gravity. The other three
        // take one argument.
        Call(name, Zeros(2));
        EXPECT_EQ(errors.Last(), kM5) << name;
    }
    errors.Clear();
    // With no room, the debug row reports the missing world, not the missing room as the four rows
    // above do.
    Call("physics_world_draw_debug", {Real(1)});
    EXPECT_EQ(errors.Last(), kM1);
    Room_Current = room;
}

// Both message forms for a missing world appear here: the gravity row gives the bare text, the
// pause row puts its own name and brackets in front.
TEST_F(PhysicsBuiltins, AWorldIsMadeForARoomWithoutOne)
{
    StartRoom(false);
    Call("physics_world_gravity", {Real(0), Real(1)});
    EXPECT_EQ(errors.Last(), kM1);
    Call("physics_pause_enable", {Bool(true)});
    EXPECT_EQ(errors.Last(), std::string("physics_pause_enable() ") + kM1);
    errors.Clear();
    // The room was started without a world, so a non-null World() afterwards can only come from
    // this call. ASSERT stops the test before the null pointer would be read.
    Call("physics_world_create", {Real(0.25)});
    ASSERT_NE(World(), nullptr);
    EXPECT_FLOAT_EQ(World()->scale, 0.25f);
    // The same call that failed above now succeeds, which shows that the row looks at the room's
    // world at the time of the call.
    Call("physics_pause_enable", {Bool(true)});
    EXPECT_TRUE(World()->paused);
    EXPECT_TRUE(errors.Messages().empty());
}

TEST_F(PhysicsBuiltins, TemplateSettersReportAMissingTemplate)
{
    StartRoom(true);
    // Walking the table instead of a list of names means that a new physics_fixture_set row is
    // tested as soon as it is added there.
    for (const FamilyRow& entry : kPhysicsNames) {
        const std::string name = entry.name;
        // Searching with rfind from position 0 tests for a prefix. It lets through the setters,
        // the add-point row and both bind rows; create and delete are skipped because they do not
        // report a missing template.
        if (name.rfind("physics_fixture_set", 0) != 0 && name != "physics_fixture_add_point" &&
            name.rfind("physics_fixture_bind", 0) != 0)
            continue;
        errors.Clear();
        std::vector<Val> args = Zeros(entry.argc);
        // No template was created in this test, so 77 names none. Each row that passes the filter
        // takes at least one argument, which keeps args[0] in range.
        args[0] = Real(77);
        const Val result = Call(entry.name, args);
        // Comparing the whole list demands exactly one message, so a row that reports the missing
        // template and then carries on to a second error fails.
        EXPECT_EQ(errors.Messages(), std::vector<std::string>{kM3}) << name;
        // The bind rows return a fixture id on success, so they need -1 to mark failure; 0 is a
        // valid id.
        if (name.rfind("physics_fixture_bind", 0) == 0) {
            EXPECT_EQ(Number(result), -1.0);
        }
    }
    errors.Clear();
    // Deleting an unknown template is silent, unlike setting a value on one.
    Call("physics_fixture_delete", {Real(77)});
    EXPECT_TRUE(errors.Messages().empty());
}

TEST_F(PhysicsBuiltins, TemplateValuesAndPoints)
{
    StartRoom(true);
    const double id = Number(Call("physics_fixture_create"));
    Call("physics_fixture_set_friction", {Real(id), Real(-1)});
    // The group index is 16 bits wide, so 70000 wraps around to 70000 - 65536 = 4464.
    Call("physics_fixture_set_collision_group", {Real(id), Real(70000)});
    // The pointer is looked up once and read again after later calls, so those calls must change
    // the same template in place.
    const CPhysicsFixture* fixture = PhysicsFixture_Find(int32_t(id));
    EXPECT_EQ(fixture->definition.friction, 0.0f);
    EXPECT_EQ(fixture->definition.filter.groupIndex, int16_t(70000 - 65536));

    // The shape has to be chosen before points are added, since the add-point row expects a
    // polygon.
    Call("physics_fixture_set_polygon_shape", {Real(id)});
    for (auto [x, y] : {std::pair{0, 0}, {10, 0}, {10, 10}})
        Call("physics_fixture_add_point", {Real(id), Real(x), Real(y)});
    EXPECT_TRUE(errors.Messages().empty());
    // Points are given in pixels and stored in world units, so x = 10 becomes 10 * kScale.
    EXPECT_FLOAT_EQ(fixture->points[1].x, 10 * kScale);
    // The point (9, 2) lies inside the triangle and dents the outline. The cross products of
    // successive edges run 100, 10, -70, and the change of sign means it is not convex. Four
    // points is within the limit of 8, so the count is not the cause.
    Call("physics_fixture_add_point", {Real(id), Real(9), Real(2)});
    EXPECT_EQ(errors.Last(),
              "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points");

    // Without a world the scale is missing.
    errors.Clear();
    // The world is only unhooked from the room, not destroyed, and is put back right after the
    // call so that a failing check cannot leave the room without it.
    CPhysicsWorld* world = Room_Current->physicsWorld;
    Room_Current->physicsWorld = nullptr;
    // The point (0, 20) would extend the triangle to a convex outline, which leaves the missing
    // world as the only thing to report.
    Call("physics_fixture_add_point", {Real(id), Real(0), Real(20)});
    Room_Current->physicsWorld = world;
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{kM1});
}

TEST_F(PhysicsBuiltins, BindingMakesABodyForEachTargetInstance)
{
    StartRoom(true);
    const double fixture = CircleFixture();
    // Earlier fixtures give each body its own next id.
    const std::vector<int32_t> ids = ObjectIds(0);
    // Instance number i binds i fixtures to itself, the target -1 meaning self. With three
    // instances their next free ids become 0, 1 and 2, so the result of the shared bind below
    // tells which instance supplied it.
    for (size_t i = 0; i < ids.size(); ++i) {
        for (size_t n = 0; n < i; ++n)
            CallOn(Get(ids[i]), Get(ids[i]), "physics_fixture_bind", {Real(fixture), Real(-1)});
    }
    // The target 0 is an object index here, so the call reaches each instance of object 0. The
    // result is the id made on the last one, 3 - 1 = 2.
    const double last = Number(CallOn(Get(100004), Get(100004), "physics_fixture_bind", {Real(fixture), Real(0)}));
    EXPECT_EQ(last, double(ids.size() - 1));
    for (int32_t id : ids)
        EXPECT_NE(Get(id)->physicsObject, nullptr) << id;
    // The caller belongs to object 1, so it gets no body from a bind aimed at object 0.
    EXPECT_EQ(Get(100004)->physicsObject, nullptr);

    // -2 is self, not other.
    EXPECT_EQ(Number(CallOn(Get(100004), Get(100001), "physics_fixture_bind_ext",
                            {Real(fixture), Real(-2), Real(4), Real(0)})),
              0.0);
    // The id 0 above already points to self: each instance of object 0 holds a fixture by now, so
    // a bind on other would have returned a higher id.
    EXPECT_NE(Get(100004)->physicsObject, nullptr);
    EXPECT_TRUE(errors.Messages().empty());
}

TEST_F(PhysicsBuiltins, BindingWithoutAWorld)
{
    StartRoom(false);
    // A template belongs to no room's world, so it can be made here and only the bind has to fail.
    const double fixture = Number(Call("physics_fixture_create"));
    EXPECT_EQ(Number(CallOn(Get(100001), Get(100001), "physics_fixture_bind", {Real(fixture), Real(-1)})), -1.0);
    EXPECT_EQ(errors.Last(), kM6);
    // Removing a fixture without a world gives the same text about binding as the bind row does.
    EXPECT_EQ(Number(CallOn(Get(100001), Get(100001), "physics_remove_fixture", {Real(-1), Real(0)})), -1.0);
    EXPECT_EQ(errors.Last(), kM6);
}

TEST_F(PhysicsBuiltins, BodyRowsOnSelf)
{
    StartRoom(true);
    CInstance* self = Get(100001);
    // Before any bind, self has no body, and both rows answer -1. From here on the result
    // separates that case from a missing fixture, which answers 0.
    EXPECT_EQ(Number(CallOn(self, self, "physics_remove_fixture", {Real(0), Real(0)})), -1.0);
    EXPECT_EQ(Number(CallOn(self, self, "physics_get_density", {Real(0)})), -1.0);
    EXPECT_EQ(errors.Last(), kM2);
    errors.Clear();

    CallOn(self, self, "physics_fixture_bind", {Real(CircleFixture()), Real(-1)});
    EXPECT_EQ(Number(CallOn(self, self, "physics_get_density", {Real(0)})), 1.0);
    // Self has a body now but no fixture 5, so the answer is 0 and no error is reported.
    EXPECT_EQ(Number(CallOn(self, self, "physics_get_density", {Real(5)})), 0.0);
    // A negative friction is stored as 0, which the next line reads back.
    EXPECT_EQ(Number(CallOn(self, self, "physics_set_friction", {Real(0), Real(-2)})), 0.0);
    EXPECT_EQ(Number(CallOn(self, self, "physics_get_friction", {Real(0)})), 0.0);
    // Self placed at its own place overlaps itself; far away it does not.
    EXPECT_EQ(Number(CallOn(self, self, "physics_test_overlap", {Real(10), Real(10), Real(0), Real(-1)})), 1.0);
    EXPECT_EQ(Number(CallOn(self, self, "physics_test_overlap", {Real(500), Real(500), Real(0), Real(-1)})), 0.0);
    // The arguments are the target and then the fixture id. Object 0 is the target, but fixture 5
    // exists on none of its instances.
    EXPECT_EQ(Number(CallOn(self, self, "physics_remove_fixture", {Real(0), Real(5)})), 0.0);
    // Three instances match the target, yet only self has a fixture 0, so the result is 1.
    EXPECT_EQ(Number(CallOn(self, self, "physics_remove_fixture", {Real(0), Real(0)})), 1.0);
    EXPECT_TRUE(errors.Messages().empty());
}

TEST_F(PhysicsBuiltins, ForcesNeedABodyAndAWorldButTorqueOnlyABody)
{
    StartRoom(true);
    CInstance* self = Get(100001);
    // The room has a world at this point, so the missing body is the only reason for the error.
    CallOn(self, self, "physics_apply_force", Zeros(4));
    EXPECT_EQ(errors.Last(), kM2);
    CallOn(self, self, "physics_fixture_bind", {Real(CircleFixture()), Real(-1)});
    b2Body* body = self->physicsObject->body;

    CPhysicsWorld* world = Room_Current->physicsWorld;
    // Detaching the world from the room leaves the body alive, because the world object still
    // exists behind the local pointer.
    Room_Current->physicsWorld = nullptr;
    errors.Clear();
    // Put to sleep so that waking shows whether a call reached the body: the refused impulse
    // leaves it asleep, the torque wakes it.
    body->SetAwake(false);
    CallOn(self, self, "physics_apply_impulse", {Real(10), Real(10), Real(5), Real(0)});
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{kM1});
    EXPECT_FALSE(body->IsAwake());
    errors.Clear();
    CallOn(self, self, "physics_apply_torque", {Real(5)});
    EXPECT_TRUE(errors.Messages().empty());
    EXPECT_TRUE(body->IsAwake());
    Room_Current->physicsWorld = world;

    // The impulse acts at (10, 10), where the instance stands, and points along positive x, so a
    // positive x velocity is enough to show that it arrived.
    CallOn(self, self, "physics_apply_impulse", {Real(10), Real(10), Real(5), Real(0)});
    EXPECT_GT(body->GetLinearVelocity().x, 0.0f);

    CRoom* room = Room_Current;
    Room_Current = nullptr;
    // Without a current room this row reports a missing world, in the same way as
    // physics_world_draw_debug.
    CallOn(self, self, "physics_draw_debug", {});
    Room_Current = room;
    EXPECT_EQ(errors.Last(), kM1);
}

// Bad values must be refused before they change the body, since one NaN in the mass data would
// spread to its position during later steps.
TEST_F(PhysicsBuiltins, MassPropertiesThatAreNoNumbersAreRefusedAndTheWorldStillSteps)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const std::string argument = "physics_mass_properties: argument ";
    struct Case {
        double mass, x, y, inertia;
        std::string report;
    };
    // The first six rows fail the argument check, which names the first bad argument: the second
    // row has a bad mass and a bad inertia, and only argument 1 is reported. The last two are
    // finite and get past it. As a float, 1e-45 becomes about 1.4e-45, whose inverse overflows to
    // infinity, so the assert that limits the inverse to 1e18 fires.
    const Case cases[] = {
        {nan, 1, 0, 2, argument + "1 is not a finite number"},
        {nan, 100000, 0, infinity, argument + "1 is not a finite number"},
        {4, nan, 0, 2, argument + "2 is not a finite number"},
        {4, 0, -infinity, 2, argument + "3 is not a finite number"},
        {4, 0, 0, nan, argument + "4 is not a finite number"},
        {infinity, 0, 0, 2, argument + "1 is not a finite number"},
        {1e-45, 0, 0, 2, "b2Abs(m_mass) <= 1e18 && b2Abs(m_invMass) <= 1e18 "},
        {4, 0, 0, 1e-45, "b2Abs(m_invI) <= 1e18 "},
    };
    StartRoom(true);
    CInstance* self = Get(100001);
    CallOn(self, self, "physics_fixture_bind", {Real(CircleFixture()), Real(-1)});
    b2Body* body = self->physicsObject->body;
    // The hook is global, so it is saved and put back after the loop. The handler must be in place
    // before the last two cases, whose expected text is the failed condition itself.
    const PhysicsAssertHook savedHook = g_PhysicsAssertHook;
    Physics_SetAssertHandler();
    for (const Case& c : cases) {
        // Several rows share one report, so the mass is added to tell them apart in a failure.
        SCOPED_TRACE(c.report + std::to_string(c.mass));
        // Read afresh for each case, so that each refusal is compared with the mass just before
        // it.
        const float mass = body->GetMass();
        errors.Clear();
        CallOn(self, self, "physics_mass_properties", {Real(c.mass), Real(c.x), Real(c.y), Real(c.inertia)});
        EXPECT_EQ(errors.Messages(), std::vector<std::string>{c.report});
        EXPECT_EQ(body->GetMass(), mass);
    }
    g_PhysicsAssertHook = savedHook;
    // The same body still accepts proper values after all the refusals.
    CallOn(self, self, "physics_mass_properties", {Real(3), Real(0), Real(0), Real(2)});
    EXPECT_FLOAT_EQ(body->GetMass(), 3.0f);
    // Gravity along positive y makes the body fall from its start at 10 * kScale. A NaN position
    // would fail the comparison as well as IsValid, so 30 steps show that no bad value stayed
    // behind.
    World()->SetGravity(0.0f, 10.0f);
    for (int frame = 0; frame < 30; ++frame)
        PhysicsWorldUpdate(World(), 60, false);
    EXPECT_GT(body->GetPosition().y, 10.0f * kScale) << "it fell";
    EXPECT_TRUE(body->GetPosition().IsValid());
}

// Holds a creator's table name, its argument count and the name its message begins with when an
// instance has no body.
struct JointCase {
    const char* name;
    int32_t argc;
    const char* noBody;
};

// The third column is the exact text the builtins report and is not always the called name: the
// wheel, weld and friction rows expect the pulley name. It cannot be derived from the first
// column.
const JointCase kJointCases[] = {
    {"physics_joint_distance_create", 7, "physics_joint_distance_create"},
    {"physics_joint_rope_create", 8, "physics_rope_distance_create"},
    {"physics_joint_revolute_create", 11, "physics_joint_revolute_create"},
    {"physics_joint_prismatic_create", 13, "physics_joint_prismatic_create"},
    {"physics_joint_pulley_create", 12, "physics_joint_pulley_create"},
    {"physics_joint_wheel_create", 12, "physics_joint_pulley_create"},
    {"physics_joint_gear_create", 5, "physics_joint_gear_create"},
    {"physics_joint_weld_create", 8, "physics_joint_pulley_create"},
    {"physics_joint_friction_create", 7, "physics_joint_pulley_create"},
};

// Each creator: an unknown first instance, then an instance without a body,
// which a room without a world reports as such.
void CheckJointCreators(ErrorCapture& errors, bool physics)
{
    for (const JointCase& c : kJointCases) {
        SCOPED_TRACE(c.name);
        std::vector<Val> args = Zeros(c.argc);
        // No instance has the id 123. The second argument stays 0, so the single expected message
        // also shows that checking stops at the first instance. Both rooms expect it, so the
        // lookup comes before the check for a world.
        args[0] = Real(123);
        errors.Clear();
        EXPECT_EQ(Number(Call(c.name, args)), -1.0);
        EXPECT_EQ(errors.Messages(), std::vector<std::string>{"Unable to find instance: 123"});
        args[0] = Real(100001);
        // An object index is accepted in place of an instance id, and 1 leads to instance 100004.
        args[1] = Real(1);  // the first instance of object 1
        errors.Clear();
        EXPECT_EQ(Number(Call(c.name, args)), -1.0);
        const std::string own = std::string(c.noBody) +
            ": An instance does not have an associated physics representation";
        // In a physics room the message names the creator. Without a world, the bare missing-world
        // text takes its place, even though the instances lack bodies there too.
        EXPECT_EQ(errors.Messages(), std::vector<std::string>{physics ? own : kM1});
    }
}

TEST_F(PhysicsBuiltins, JointCreatorsCheckTheirInstancesInOrder)
{
    StartRoom(true);
    CheckJointCreators(errors, true);
}

TEST_F(PhysicsBuiltins, JointCreatorsWithoutAWorld)
{
    StartRoom(false);
    CheckJointCreators(errors, false);
}

TEST_F(PhysicsBuiltins, JointsByNumber)
{
    StartRoom(true);
    const double fixture = CircleFixture();
    // Binding to object 0 gives bodies to 100001 and 100002, which the joint needs at both ends.
    CallOn(Get(100001), Get(100001), "physics_fixture_bind", {Real(fixture), Real(0)});
    std::vector<Val> args = Zeros(11);
    args[0] = Real(100001);
    args[1] = Real(100002);
    args[2] = Real(50);
    args[3] = Real(10);
    const double joint = Number(Call("physics_joint_revolute_create", args));
    // Creation answers -1 on failure, so this stops the test before the lookup below would follow
    // a null pointer.
    ASSERT_GT(joint, 0.0);
    EXPECT_EQ(PhysicsJoint_Find(int32_t(joint))->kind, PHYSICS_JOINT_REVOLUTE);
    Call("physics_joint_set_value", {Real(joint), Real(PHYSICS_JOINT_MOTOR_SPEED), Real(3)});
    EXPECT_FLOAT_EQ(float(Number(Call("physics_joint_get_value", {Real(joint), Real(PHYSICS_JOINT_MOTOR_SPEED)}))),
                    3.0f);

    // A gear joins two existing joints by number. The first is real and 999 is not, so one missing
    // joint is enough to refuse it.
    const double gear = Number(
        Call("physics_joint_gear_create", {Real(100001), Real(100002), Real(joint), Real(999), Real(1)}));
    EXPECT_EQ(gear, -1.0);
    EXPECT_EQ(errors.Last(), kM4);
    errors.Clear();
    Call("physics_joint_enable_motor", {Real(999), Bool(true)});
    EXPECT_EQ(errors.Last(), kM4);
    errors.Clear();

    // Deleting an unknown joint is silent, while switching on the motor of one is reported.
    Call("physics_joint_delete", {Real(999)});
    EXPECT_TRUE(errors.Messages().empty());
    Call("physics_joint_delete", {Real(joint)});
    EXPECT_EQ(PhysicsJoint_Find(int32_t(joint)), nullptr);
}

TEST_F(PhysicsBuiltins, ParticleDataAndRegions)
{
    StartRoom(true);
    Call("physics_particle_create", {Real(0), Real(10), Real(10), Real(0), Real(0), Real(0xFF), Real(1), Real(0)});
    EXPECT_EQ(Number(Call("physics_particle_count")), 1.0);
    const double buffer = Number(Call("buffer_create", {Real(64), Real(1), Real(1)}));
    // The row returns -1 even when it has written the data. Success therefore shows only in the
    // buffer and in the empty message list.
    EXPECT_EQ(Number(Call("physics_particle_get_data", {Real(buffer), Real(2)})), -1.0);
    float written[2] = {};
    // The position comes as two floats, x and y, at the start of the buffer: 8 of its 64 bytes.
    // Both read 10, so they are in pixels and not in world units.
    std::memcpy(written, Buffer_Get(int32_t(buffer))->data, sizeof(written));
    EXPECT_FLOAT_EQ(written[0], 10.0f);
    EXPECT_FLOAT_EQ(written[1], 10.0f);
    EXPECT_TRUE(errors.Messages().empty());
    EXPECT_EQ(Number(Call("physics_particle_get_data", {Real(buffer + 5), Real(2)})), -1.0);
    EXPECT_EQ(errors.Last(), "Illegal Buffer Index");

    errors.Clear();
    Call("physics_particle_delete_region_poly", {Real(40)});
    EXPECT_EQ(errors.Last(), "Data structure with index does not exist.");
    errors.Clear();
    const double list = Number(Call("ds_list_create"));
    // An existing but empty list gives no region and no error, whereas the unknown list 40 above
    // is reported.
    Call("physics_particle_delete_region_poly", {Real(list)});
    EXPECT_TRUE(errors.Messages().empty());
    // Read as x, y pairs, the eight numbers are the corners of a square from (0, 0) to (20, 20),
    // which holds the particle at (10, 10).
    for (int v : {0, 0, 20, 0, 20, 20, 0, 20})
        Call("ds_list_add", {Real(list), Real(v)});
    Call("physics_particle_delete_region_poly", {Real(list)});
    StepLog log;
    // Destroyed particles are only marked until the next step, so the world has to be updated
    // before the count can drop to 0.
    PhysicsWorldUpdate(World(), 60, false);
    EXPECT_EQ(Number(Call("physics_particle_count")), 0.0);
}

// The flags are read before the buffer is looked up: a buffer their
// conversion deletes is missing, and nothing is written into it.
TEST_F(PhysicsBuiltins, ParticleDataWhoseFlagsDeleteTheBufferWritesNothing)
{
    StartRoom(true);
    Call("physics_particle_create", {Real(0), Real(10), Real(10), Real(0), Real(0), Real(0xFF), Real(1), Real(0)});
    Call("physics_particle_group_begin",
         {Real(0), Real(0), Real(20), Real(20), Real(0), Real(0), Real(0), Real(0), Real(0xFF), Real(1), Real(1),
          Real(0)});
    Call("physics_particle_group_circle", {Real(4)});
    const double group = Number(Call("physics_particle_group_end"));
    // The buffer stands in a different place in each builtin's argument list, so each row brings a
    // function that puts the three values in order.
    const struct {
        const char* builtin;
        std::vector<Val> (*arguments)(double buffer, double group, const Val& flags);
    } cases[] = {
        {"physics_particle_get_data",
         [](double b, double, const Val& f) {
             return std::vector<Val>{Real(b), f};
         }},
        {"physics_particle_get_data_particle",
         [](double b, double, const Val& f) {
             return std::vector<Val>{Real(0), Real(b), f};
         }},
        {"physics_particle_group_get_data",
         [](double b, double g, const Val& f) {
             return std::vector<Val>{Real(g), Real(b), f};
         }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.builtin);
        errors.Clear();
        // Each pass deletes its buffer, so the next one needs a new one.
        const double buffer = Number(Call("buffer_create", {Real(64), Real(1), Real(1)}));
        // The deletion runs when the builtin turns the struct into a number. It then yields 2, the
        // flag value that the test above uses to get a position written.
        const ConvertingStruct deleting("valueOf", [buffer] {
            Call("buffer_delete", {Real(buffer)});
            return Val(2.0);
        });
        EXPECT_EQ(Number(Call(row.builtin, row.arguments(buffer, group, deleting))), -1.0);
        // Shows that the conversion really ran. The -1 above proves little by itself, since
        // physics_particle_get_data also returns it after a successful write.
        EXPECT_EQ(Buffer_Get(int32_t(buffer)), nullptr);
        EXPECT_EQ(errors.Last(), "Illegal Buffer Index");
    }
}

TEST_F(PhysicsBuiltins, EveryParticleRowNamesItselfAsTabled)
{
    // The left name is called and the right one is what its message starts with. Some differ, as
    // physics_particle_get_data reports physics_particle_data, so the pairs are written out and
    // compared exactly.
    const std::pair<const char*, const char*> prefixes[] = {
        {"physics_particle_create", "physics_particle_create"},
        {"physics_particle_delete", "physics_particle_delete"},
        {"physics_particle_delete_region_circle", "physics_particle_delete_region_circle"},
        {"physics_particle_delete_region_box", "physics_particle_delete_region_box"},
        {"physics_particle_delete_region_poly", "physics_particle_delete_region_poly"},
        {"physics_particle_set_flags", "physics_particle_group_delete"},
        {"physics_particle_set_category_flags", "physics_particle_group_delete"},
        {"physics_particle_draw", "physics_particles_draw"},
        {"physics_particle_draw_ext", "physics_particles_draw"},
        {"physics_particle_count", "physics_particle_count"},
        {"physics_particle_get_data", "physics_particle_data"},
        {"physics_particle_get_data_particle", "physics_particle_get_data_particle"},
        {"physics_particle_group_begin", "physics_particle_group_begin"},
        {"physics_particle_group_circle", "physics_particle_group_circle"},
        {"physics_particle_group_box", "physics_particle_group_box"},
        {"physics_particle_group_polygon", "physics_particle_group_polygon"},
        {"physics_particle_group_add_point", "physics_particle_group_add_point"},
        {"physics_particle_group_end", "physics_particle_group_end"},
        {"physics_particle_group_join", "physics_particle_group_join"},
        {"physics_particle_group_delete", "physics_particle_group_delete"},
        {"physics_particle_group_count", "physics_particle_group_count"},
        {"physics_particle_group_get_data", "physics_particle_group_get_data"},
        {"physics_particle_group_get_mass", "physics_particle_group_get_mass"},
        {"physics_particle_group_get_inertia", "physics_particle_group_get_inertia"},
        {"physics_particle_group_get_centre_x", "physics_particle_group_get_centre_x"},
        {"physics_particle_group_get_centre_y", "physics_particle_group_get_centre_y"},
        {"physics_particle_group_get_vel_x", "physics_particle_group_get_vel_x"},
        {"physics_particle_group_get_vel_y", "physics_particle_group_get_vel_y"},
        {"physics_particle_group_get_ang_vel", "physics_particle_group_get_x"},
        {"physics_particle_group_get_x", "physics_particle_group_get_x"},
        {"physics_particle_group_get_y", "physics_particle_group_get_y"},
        {"physics_particle_group_get_angle", "physics_particle_group_get_angle"},
        {"physics_particle_set_group_flags", "physics_particle_group_delete"},
        {"physics_particle_get_group_flags", "physics_particle_create"},
        {"physics_particle_get_max_count", "physics_particle_max_count"},
        {"physics_particle_get_radius", "physics_particle_radius"},
        {"physics_particle_get_density", "physics_particle_density"},
        {"physics_particle_get_damping", "physics_particle_damping"},
        {"physics_particle_get_gravity_scale", "physics_particle_gravity_scale"},
        {"physics_particle_set_max_count", "physics_particle_set_max_count"},
        {"physics_particle_set_radius", "physics_particle_set_radius"},
        {"physics_particle_set_density", "physics_particle_set_radius"},
        {"physics_particle_set_damping", "physics_particle_set_damping"},
        {"physics_particle_set_gravity_scale", "physics_particle_set_gravity_scale"},
    };
    // A room without a world makes each row fail for the same reason, which leaves the prefix as
    // the only difference between messages.
    StartRoom(false);
    for (const auto& [name, prefix] : prefixes) {
        errors.Clear();
        // Twelve zeros satisfy the longest particle row, physics_particle_group_begin, so one list
        // serves them all.
        EXPECT_EQ(Number(Call(name, Zeros(12))), -1.0) << name;
        EXPECT_EQ(errors.Messages(), std::vector<std::string>{std::string(prefix) + "() " + kM1}) << name;
    }
}

}  // namespace
}  // namespace physicstest
