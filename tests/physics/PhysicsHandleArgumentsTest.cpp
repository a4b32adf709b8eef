// The physics builtins read all their arguments before they look up a
// template, a joint, self's body or a list: a struct argument whose
// conversion deletes what is named leaves the builtin without it, reported
// as any missing one is, and nothing is written into freed memory.
#include <functional>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Physics/PhysicsJoint.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSList.h"
#include "tests/physics/PhysicsTestSupport.h"
#include "tests/support/ConvertingStruct.h"
#include "tests/support/TestValues.h"

namespace physicstest {
namespace {

const char kNoBody[] = "The instance does not have an associated physics representation";
const char kNoTemplate[] = "The physics fixture does not exist";
const char kNoJoint[] = "A joint does not exist";

// The arguments of a call: the handle, and the struct whose conversion deletes it.
using Arguments = std::function<std::vector<Val>(double handle, const Val& deleting)>;

// The list comes from a function because the handle and the struct are made anew in each round of
// a loop; rows that need no handle ignore the first parameter.
struct HandleRow {
    const char* builtin;
    Arguments arguments;
};

// Both placed instances are of object 0. Object 1 is placed nowhere and serves as what an instance
// is changed into when its body has to go.
class PhysicsHandleArguments : public PhysicsTest {
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        // Each load registers the builtins again: a fresh table makes a name's first row this load's.
        Function_FreeTable();
        Start({ObjectNamed("thing"), ObjectNamed("other")},
              {PhysicsRoom({Placed(0, 100001, 10, 10), Placed(0, 100002, 100, 10)})});
    }

    void TearDown() override
    {
        // Frees the lists a test leaves behind, such as the second one of the polygon test, which
        // is not destroyed there.
        DS_FreeAll();
        PhysicsTest::TearDown();
    }

    static CInstance* Get(int32_t id) { return Instance_FindById(id); }

    // A circle template of radius 8 pixels, by the builtins.
    static double CircleFixture()
    {
        const double fixture = Number(Call("physics_fixture_create"));
        Call("physics_fixture_set_circle_shape", {Real(fixture), Real(8)});
        Call("physics_fixture_set_density", {Real(fixture), Real(1)});
        return fixture;
    }

    // A body for each instance of object 0.
    static void BindBodies()
    {
        // The target 0 is an object index, so one call reaches both placed instances. An instance
        // changed into object 1 would be left out, so it has to be changed back before the next
        // bind. The template made here stays until the teardown of the base class.
        CallOn(Get(100001), Get(100001), "physics_fixture_bind", {Real(CircleFixture()), Real(0)});
    }

    // The instance changed into object 1, which has no body: its own is freed.
    static void TakeBodyOf(CInstance* instance)
    {
        // The false keeps the events of the change from running. The instance itself stays at the
        // same address, and callers go on using their pointer to it.
        CallOn(instance, instance, "instance_change", {Real(1), Bool(false)});
    }
};

TEST_F(PhysicsHandleArguments, ATemplateDeletedByAConversionIsMissing)
{
    // The struct stands last in each row, behind the handle. A builtin that looked the template up
    // as soon as it had read the handle would hold a pointer to it while the conversion of the
    // struct deletes it.
    const HandleRow cases[] = {
        {"physics_fixture_set_density",
         [](double f, const Val& s) {
             return std::vector<Val>{Real(f), s};
         }},
        {"physics_fixture_set_box_shape",
         [](double f, const Val& s) {
             return std::vector<Val>{Real(f), Real(4), s};
         }},
        {"physics_fixture_add_point",
         [](double f, const Val& s) {
             return std::vector<Val>{Real(f), Real(0), s};
         }},
        {"physics_fixture_bind",
         [](double f, const Val& s) {
             return std::vector<Val>{Real(f), s};
         }},
        {"physics_fixture_bind_ext",
         [](double f, const Val& s) {
             return std::vector<Val>{Real(f), Real(-1), Real(0), s};
         }},
    };
    CInstance* self = Get(100001);
    for (const HandleRow& row : cases) {
        SCOPED_TRACE(row.builtin);
        const double fixture = Number(Call("physics_fixture_create"));
        const ConvertingStruct deleting("valueOf", [fixture] {
            Call("physics_fixture_delete", {Real(fixture)});
            // In the physics_fixture_bind row this is the target, and -1 names self, an instance
            // that exists. The template is then the only thing that can be missing.
            return Val(-1.0);
        });
        errors.Clear();
        const Val result = CallOn(self, self, row.builtin, row.arguments(fixture, deleting));
        // Shows that the conversion ran: a builtin that did not convert the struct would leave the
        // template in place.
        EXPECT_EQ(PhysicsFixture_Find(int32_t(fixture)), nullptr);
        EXPECT_EQ(errors.Messages(), std::vector<std::string>{kNoTemplate});
        // A search backwards from position 0 can match only at the start, so this picks both
        // physics_fixture_bind and physics_fixture_bind_ext, whose result without a template is
        // -1.
        if (std::string(row.builtin).rfind("physics_fixture_bind", 0) == 0) {
            EXPECT_EQ(Number(result), -1.0);
        }
        EXPECT_EQ(self->physicsObject, nullptr);
    }
}

TEST_F(PhysicsHandleArguments, ABodyTakenByAConversionIsMissing)
{
    // No handle matters in these rows: what the conversion takes is the body of self, which the
    // builtin reaches without an argument. The struct may therefore stand first, as in
    // physics_set_friction, or last, as in physics_apply_force.
    const struct {
        HandleRow row;
        double result;  // as for an instance without a body
    } cases[] = {
        {{"physics_apply_force",
          [](double, const Val& s) {
              return std::vector<Val>{Real(10), Real(10), Real(5), s};
          }},
         0.0},
        {{"physics_mass_properties",
          [](double, const Val& s) {
              return std::vector<Val>{Real(3), Real(0), Real(0), s};
          }},
         0.0},
        {{"physics_apply_torque", [](double, const Val& s) { return std::vector<Val>{s}; }}, 0.0},
        {{"physics_get_density", [](double, const Val& s) { return std::vector<Val>{s}; }}, -1.0},
        {{"physics_set_friction",
          [](double, const Val& s) {
              return std::vector<Val>{s, Real(2)};
          }},
         0.0},
        {{"physics_test_overlap",
          [](double, const Val& s) {
              return std::vector<Val>{Real(10), Real(10), Real(0), s};
          }},
         0.0},
    };
    for (const auto& r : cases) {
        SCOPED_TRACE(r.row.builtin);
        BindBodies();
        CInstance* self = Get(100001);
        // Without this check a failed bind would pass for a body taken by the conversion.
        ASSERT_NE(self->physicsObject, nullptr);
        const ConvertingStruct taking("valueOf", [self] {
            TakeBodyOf(self);
            return Val(0.0);
        });
        errors.Clear();
        const Val result = CallOn(self, self, r.row.builtin, r.row.arguments(0, taking));
        EXPECT_EQ(self->physicsObject, nullptr);
        EXPECT_EQ(errors.Last(), kNoBody);
        if (!result.IsUndefined()) {
            EXPECT_EQ(Number(result), r.result);
        }
        // Back to object 0, or the next BindBodies would pass this instance by and the assertion
        // on its body would stop the test.
        CallOn(self, self, "instance_change", {Real(0), Bool(false)});
    }
}

TEST_F(PhysicsHandleArguments, AJointDeletedByAConversionIsMissing)
{
    const struct {
        HandleRow row;
        const char* message;
    } cases[] = {
        {{"physics_joint_get_value",
          [](double j, const Val& s) {
              return std::vector<Val>{Real(j), s};
          }},
         kNoJoint},
        {{"physics_joint_set_value",
          [](double j, const Val& s) {
              return std::vector<Val>{Real(j), Real(0), s};
          }},
         kNoJoint},
        {{"physics_joint_gear_create",
          [](double j, const Val& s) {
              // One joint fills both joint arguments, so a single deletion takes both, and still
              // only one message is expected.
              return std::vector<Val>{Real(100001), Real(100002), Real(j), Real(j), s};
          }},
         kNoJoint},
    };
    // One binding serves the whole loop, since the conversions here delete the joint and leave the
    // bodies alone.
    BindBodies();
    for (const auto& r : cases) {
        SCOPED_TRACE(r.row.builtin);
        std::vector<Val> revolute(11, Real(0));
        revolute[0] = Real(100001);
        revolute[1] = Real(100002);
        const double joint = Number(Call("physics_joint_revolute_create", revolute));
        // With a failed creation the row would report a missing joint without any deletion, and
        // prove nothing.
        ASSERT_GT(joint, 0.0);
        const ConvertingStruct deleting("valueOf", [joint] {
            Call("physics_joint_delete", {Real(joint)});
            return Val(1.0);
        });
        errors.Clear();
        Call(r.row.builtin, r.row.arguments(joint, deleting));
        EXPECT_EQ(PhysicsJoint_Find(int32_t(joint)), nullptr);
        EXPECT_EQ(errors.Messages(), std::vector<std::string>{r.message});
    }
}

// The creators read all their numbers before they look up the two bodies.
TEST_F(PhysicsHandleArguments, AJointsBodyTakenByAConversionIsMissing)
{
    const struct {
        const char* builtin;
        int32_t argc;
        // Counted from 0 and at least 2, as positions 0 and 1 hold the instance ids. In the pulley
        // row the struct is the first argument after them, in the distance row the sixth of seven.
        int32_t converted;  // the position of the struct
        const char* name;  // in the message
    } cases[] = {
        {"physics_joint_distance_create", 7, 5, "physics_joint_distance_create"},
        {"physics_joint_revolute_create", 11, 8, "physics_joint_revolute_create"},
        {"physics_joint_prismatic_create", 13, 10, "physics_joint_prismatic_create"},
        {"physics_joint_pulley_create", 12, 2, "physics_joint_pulley_create"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.builtin);
        BindBodies();
        CInstance* first = Get(100001);
        const ConvertingStruct taking("valueOf", [first] {
            TakeBodyOf(first);
            return Val(1.0);
        });
        std::vector<Val> args(size_t(row.argc), Real(0));
        args[0] = Real(100001);
        args[1] = Real(100002);
        args[size_t(row.converted)] = taking;
        errors.Clear();
        EXPECT_EQ(Number(Call(row.builtin, args)), -1.0);
        EXPECT_EQ(first->physicsObject, nullptr);
        EXPECT_EQ(errors.Messages(),
                  std::vector<std::string>{std::string(row.name) +
                                           ": An instance does not have an associated physics representation"});
        CallOn(first, first, "instance_change", {Real(0), Bool(false)});
    }
}

// The points are read from copies: a list an item's conversion destroys is
// missing, reported as such, and no particle is deleted.
TEST_F(PhysicsHandleArguments, APolygonListDestroyedByAConversionIsMissing)
{
    Call("physics_particle_create", {Real(0), Real(10), Real(10), Real(0), Real(0), Real(0xFF), Real(1), Real(0)});
    ASSERT_EQ(Number(Call("physics_particle_count")), 1.0);
    const double list = Number(Call("ds_list_create"));
    // The conversion still yields 0, the x of the fourth point (0, 50). The values alone would
    // thus complete the square from (0, 0) to (50, 50), and the particle at (10, 10) survives only
    // because the list is gone.
    const ConvertingStruct destroying("valueOf", [list] {
        Call("ds_list_destroy", {Real(list)});
        return Val(0.0);
    });
    for (const Val& value : {Val(0.0), Val(0.0), Val(50.0), Val(0.0), Val(50.0), Val(50.0)})
        Call("ds_list_add", {Real(list), value});
    Call("ds_list_add", {Real(list), destroying});
    Call("ds_list_add", {Real(list), Val(50.0)});
    errors.Clear();
    Call("physics_particle_delete_region_poly", {Real(list)});
    // The update runs before the count, so a deletion that takes effect only in a step would show
    // as well.
    PhysicsWorldUpdate(World(), 60, false);
    EXPECT_EQ(Number(Call("physics_particle_count")), 1.0);
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{"Data structure with index does not exist."});
    EXPECT_EQ(DsList_Get(int32_t(list)), nullptr);

    // A list of the same points, read whole, deletes it.
    const double whole = Number(Call("ds_list_create"));
    for (double value : {0.0, 0.0, 50.0, 0.0, 50.0, 50.0, 0.0, 50.0})
        Call("ds_list_add", {Real(whole), Real(value)});
    // Proves that the region holds the particle: without this half, the count of 1 above could
    // also come from points that miss it.
    Call("physics_particle_delete_region_poly", {Real(whole)});
    PhysicsWorldUpdate(World(), 60, false);
    EXPECT_EQ(Number(Call("physics_particle_count")), 0.0);
}

}  // namespace
}  // namespace physicstest
