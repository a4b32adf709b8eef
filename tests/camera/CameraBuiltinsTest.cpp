// The camera and view builtins on a running version-2 room: defaults of the
// made cameras, the flipped projection, count and array messages, view
// indexes, and cameras whose scripts destroy them or are only held by them.
#include <algorithm>

#include "Files/Camera/CameraManager.h"
#include "Files/Code/GC/GC.h"
#include "Files/Function/Camera/Camera_Register.h"
#include "Files/Variable/Variable_Rows.h"
#include "tests/support/GameFnsTestSupport.h"
#include "tests/support/InstancesTestSupport.h"

namespace {

// The tests call the camera builtins by name, as a script would, and check the outcome through
// other builtins or directly in the camera manager and the current room. The fixture registers the
// builtins if needed and starts an empty room for each test. Two native functions stand for user
// scripts: one counts its runs, the other also destroys a camera while that camera is running it.
// They share the counter and the camera id kept here, which must be set before the script runs.
int32_t g_ScriptCalls = 0;
// Read by DestroyFromScript at the moment it runs, so a test sets it before running the camera; -1
// names no camera.
int32_t g_CameraToDestroy = -1;

RValue& CountScript(VXObjectBase*, VXObjectBase*, RValue& result, int, RValue**)
{
    ++g_ScriptCalls;
    return result;
}

// Takes the id from the global because a script of this form is given nothing that names its
// camera. The destroy must be put off until the script returns, since the camera's own code is
// still running beneath it.
RValue& DestroyFromScript(VXObjectBase*, VXObjectBase*, RValue& result, int, RValue**)
{
    ++g_ScriptCalls;
    Call("camera_destroy", {Real(g_CameraToDestroy)});
    // The camera is still there while its script runs.
    EXPECT_NE(g_CameraManager.GetCamera(g_CameraToDestroy), nullptr);
    return result;
}

class CameraBuiltinsTest : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        RegisterGameFamilies();
        int32_t id;
        // Function registrations outlast a single test, so they are made only when the lookup
        // fails. The id is needed for the call but not used.
        if (!Function_Find("camera_create", &id))
            Camera_RegisterBuiltins();
        // The built-in variables are likewise set up only when a known one cannot be found.
        if (Variable_BuiltIn_Find("view_xport") < 0)
            Variable_BuiltIn_Init();
        g_ScriptCalls = 0;
        // No objects and one room with nothing in it, which is enough to give the view builtins a
        // current room.
        Start({}, {RoomWith({})});
    }

    static double Create() { return Number(Call("camera_create")); }
};

TEST_F(CameraBuiltinsTest, EdgeCasesOfTheCameraBuiltins)
{
    const double camera = Create();
    ASSERT_GE(camera, 0);

    // The projection comes back flipped vertically: its second column negated.
    Call("camera_set_proj_mat",
         {Real(camera),
          ArrayOf({Real(1), Real(2), Real(3), Real(4), Real(5), Real(6), Real(7), Real(8), Real(9), Real(10), Real(11),
                   Real(12), Real(13), Real(14), Real(15), Real(16)})});
    // In a 4 x 4 matrix stored row by row, the second column is entries 2, 6, 10 and 14. The flip
    // happens once in the round trip, so the getter does not hand back what was set.
    EXPECT_EQ(Show(Call("camera_get_proj_mat", {Real(camera)})), "[ 1,-2,3,4,5,-6,7,8,9,-10,11,12,13,-14,15,16 ]");

    // One camera made from a view and one made plain, because the two start with different speeds.
    const double view = Number(Call("camera_create_view", {Real(10), Real(20), Real(320), Real(240)}));
    const double made = Create();
    struct Case {
        const char* getter;
        double camera;
        double expected;
    };
    // The camera made from a view has speed -1 on both axes, the plain one 0; both follow nothing,
    // so their target is -1. The id 999 belongs to no camera and answers -1.
    const Case cases[] = {
        {"camera_get_view_target", view, -1},  {"camera_get_view_speed_x", view, -1},
        {"camera_get_view_speed_y", view, -1}, {"camera_get_view_border_x", view, 0},
        {"camera_get_view_x", view, 10},       {"camera_get_view_width", view, 320},
        {"camera_get_view_speed_x", made, 0},  {"camera_get_view_speed_y", made, 0},
        {"camera_get_view_target", made, -1},  {"camera_get_view_x", 999, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Number(Call(c.getter, {Real(c.camera)})), c.expected) << c.getter << " of " << c.camera;

    // A target of 0 or more is a reference; a negative one a real.
    Call("camera_set_view_target", {Real(made), Real(-5)});
    const Val negative = Call("camera_get_view_target", {Real(made)});
    EXPECT_EQ(negative.Kind(), uint32_t(VALUE_REAL));
    EXPECT_EQ(Number(negative), -5);
    Call("camera_set_view_target", {Real(made), Real(100005)});
    const Val target = Call("camera_get_view_target", {Real(made)});
    EXPECT_EQ(target.Kind(), uint32_t(VALUE_REF));
    // The whole word is compared: the id is in the low bits and the top bits are set as well, so
    // the payload is not just the plain number 100005.
    EXPECT_EQ(uint64_t(target.v.v64), 0x7FF8000000000000ull | 100005u);

    // An unknown camera leaves the default as it was.
    Call("camera_set_default", {Real(view)});
    // 999 names no camera, so this call must not replace the default set on the line before.
    Call("camera_set_default", {Real(999)});
    EXPECT_EQ(Number(Call("camera_get_default")), view);

    // Any view index outside 0-7 acts on view 0.
    Call("view_set_xport", {Real(8), Real(42)});
    // Looks at the room itself, to show that index 8 wrote to view 0 and not merely that the
    // getter treats 8 the same way.
    EXPECT_EQ(Room_Current->views[0].xport, 42);
    EXPECT_EQ(Number(Call("view_get_xport", {Real(8)})), 42);
    EXPECT_EQ(Number(Call("view_get_xport", {Real(-1)})), 42);
    Call("view_set_camera", {Real(3), Real(made)});
    // An index inside the range keeps its own view.
    EXPECT_EQ(Number(Call("view_get_camera", {Real(3)})), made);
}

TEST_F(CameraBuiltinsTest, PendingRebuildsComeBeforeTheMatrices)
{
    const double camera = Number(Call("camera_create_view", {Real(0), Real(0), Real(100), Real(50)}));
    Call("camera_set_view_pos", {Real(camera), Real(200), Real(100)});
    // Moving the camera only marks the view as stale; the matrices are built later, when something
    // needs them.
    EXPECT_TRUE(g_CameraManager.GetCamera(int32_t(camera))->IsViewDirty());
    // Centre (250, 125): the view matrix's translation row.
    const Val view = Call("camera_get_view_mat", {Real(camera)});
    // Items 12 and 13 are the first two entries of the fourth row. The centre is 200 + 100 / 2 =
    // 250 across and 100 + 50 / 2 = 125 down, negated.
    EXPECT_EQ(Number(Val(view.v.arr->items[12])), -250);
    EXPECT_EQ(Number(Val(view.v.arr->items[13])), -125);
    // Reading the matrix did the rebuild and cleared the mark, so the next read has nothing left
    // to do.
    EXPECT_FALSE(g_CameraManager.GetCamera(int32_t(camera))->IsViewDirty());

    // A matrix set over a dirty view is not undone by the rebuild it was waiting for.
    Call("camera_set_view_angle", {Real(camera), Real(30)});
    // An identity matrix with 7 and 8 as its translation, values that a rebuild from this camera's
    // position would not give.
    Val matrix = ArrayOf({Real(1), Real(0), Real(0), Real(0), Real(0), Real(1), Real(0), Real(0), Real(0), Real(0),
                          Real(1), Real(0), Real(7), Real(8), Real(0), Real(1)});
    Call("camera_set_view_mat", {Real(camera), matrix});
    CCamera* record = g_CameraManager.GetCamera(int32_t(camera));
    // Update would carry out a rebuild that was still pending and overwrite the 7 and 8.
    record->Update();
    EXPECT_EQ(record->viewMatrix.m[3][0], 7.0f);
    EXPECT_EQ(record->viewMatrix.m[3][1], 8.0f);
}

TEST_F(CameraBuiltinsTest, MisuseIsReportedAndLeavesTheDefaultResult)
{
    const double camera = Create();
    struct Case {
        const char* name;
        std::vector<Val> args;
        const char* message;
    };
    const Case cases[] = {
        {"camera_get_view_x", {}, "camera_get_view_x() - wrong number of arguments"},
        {"camera_set_view_border", {Real(camera), Real(1)}, "camera_set_view_border() - wrong number of arguments"},
        {"camera_destroy", {Real(camera), Real(1)}, "camera_destroy() - wrong number of arguments"},
        {"camera_create", {Real(1)}, "camera_create() - doesn't take any arguments"},
        {"camera_create_view", {Real(0), Real(0), Real(10)}, "camera_create_view() - must have at least 4 arguments"},
        {"camera_set_view_mat",
         {Real(camera), Real(3)},
         "camera_set_view_mat() - array invalid (has it been created properly?)"},
        {"camera_set_proj_mat",
         {Real(camera), Real(3)},
         "camera_set_proj_mat() - array invalid (has it been created properly?)"},
        {"camera_set_view_mat",
         {Real(camera), ArrayOf({Real(1)})},
         "camera_set_view_mat() - must be 16 entries in array"},
        {"camera_set_proj_mat",
         {Real(camera), ArrayOf({Real(1)})},
         "camera_set_proj_mat() - must be 16 entries in array"},
        {"camera_set_proj_mat", {Real(camera)}, "camera_set_proj_mat() - wrong number of arguments"},
    };
    for (const Case& c : cases) {
        // Each row must raise its own message; without this, one left by the row before could pass
        // for it.
        errors.Clear();
        const Val result = Call(c.name, c.args);
        EXPECT_EQ(errors.Last(), c.message);
        // The result is -1 even for camera_create, where a valid id would be 0 or more.
        EXPECT_EQ(Number(result), -1) << c.name;
    }
    EXPECT_NE(g_CameraManager.GetCamera(int32_t(camera)), nullptr) << "the wrong count destroyed nothing";
    // The refused projection setters must have left the matrix alone. Entry (1, 1) is still 1; the
    // vertical flip that a successful set applies would have made it -1.
    const Matrix identity = g_CameraManager.GetCamera(int32_t(camera))->projectionMatrix;
    EXPECT_EQ(identity.m[0][0], 1.0f);
    EXPECT_EQ(identity.m[1][1], 1.0f);
}

TEST_F(CameraBuiltinsTest, DestroyingTheActiveCameraLeavesNoneActive)
{
    const double camera = Create();
    // Made active through the manager directly, so the builtins below are used only to read the
    // state and to destroy.
    g_CameraManager.SetActiveCamera(int32_t(camera));
    EXPECT_EQ(Number(Call("camera_get_active")), camera);
    Call("camera_destroy", {Real(camera)});
    EXPECT_EQ(Number(Call("camera_get_active")), -1);
    EXPECT_EQ(Number(Call("camera_get_view_x", {Real(camera)})), -1);
}

// Ids are slots: a camera made after a destroy takes the freed one, and the
// view and the default that named the destroyed camera do not take it for it.
TEST_F(CameraBuiltinsTest, AViewAndTheDefaultNameNoCameraAfterTheirCameraIsDestroyed)
{
    const double camera = Create();
    Call("view_set_camera", {Real(0), Real(camera)});
    Call("camera_set_default", {Real(camera)});
    Call("camera_destroy", {Real(camera)});
    const double made = Create();
    // The test rests on the slot being reused. With a different id, the checks below would pass
    // even if the old id had stayed in the view and the default.
    ASSERT_EQ(made, camera);
    EXPECT_EQ(Number(Call("view_get_camera", {Real(0)})), -1);
    EXPECT_EQ(Number(Call("camera_get_default")), -1);
}

TEST_F(CameraBuiltinsTest, ACameraDestroyedByItsOwnScriptGoesWhenTheScriptReturns)
{
    Val destroy;
    // One method serves all three setters, because the script takes its camera from the global.
    RValue_NewMethod(&destroy.v, DestroyFromScript, nullptr);
    struct Case {
        const char* setter;
        // Runs the stored script the way the camera itself does. The pointer may be dead
        // afterwards, so the loop looks the camera up again by id.
        void (*run)(CCamera* camera);
    };
    // The begin and end runs return false to tell the caller that the camera is gone and must not
    // be used further. Update has no result to check here.
    const Case cases[] = {
        {"camera_set_update_script", [](CCamera* camera) { camera->Update(); }},
        {"camera_set_begin_script", [](CCamera* camera) { EXPECT_FALSE(camera->RunBeginScript()); }},
        {"camera_set_end_script", [](CCamera* camera) { EXPECT_FALSE(camera->RunEndScript()); }},
    };
    for (const auto& [setter, run] : cases) {
        const double camera = Create();
        g_CameraToDestroy = int32_t(camera);
        Call(setter, {Real(camera), destroy});
        // Active as well, so the late destroy must also clear the active camera.
        g_CameraManager.SetActiveCamera(int32_t(camera));
        run(g_CameraManager.GetCamera(int32_t(camera)));
        EXPECT_EQ(g_CameraManager.GetCamera(int32_t(camera)), nullptr) << setter;
        EXPECT_EQ(g_CameraManager.GetActiveCamera(), nullptr) << setter;
    }
    // One run for each of the three cameras; none ran its script again on the way out.
    EXPECT_EQ(g_ScriptCalls, 3);
}

TEST_F(CameraBuiltinsTest, AStoredMethodOutlivesAFullCollection)
{
    const double camera = Create();
    {
        // The block ends the local value's life, so afterwards only the camera holds the method.
        Val method;
        RValue_NewMethod(&method.v, CountScript, nullptr);
        Call("camera_set_update_script", {Real(camera), method});
    }
    CCamera* record = g_CameraManager.GetCamera(int32_t(camera));
    // Kept as a bare address for comparison; it does nothing to keep the method alive.
    VXObjectBase* method = record->updateScript.obj;
    for (int pass = 0; pass < 2; ++pass)
        GC_Collect(GC_LOAD_GENERATION);
    // The table is searched next, so the collector's thread has to be finished with it first.
    GC_WaitForThread();
    // A full collection may move the method to another slot of the table.
    ASSERT_NE(std::find(g_GC.table.objects, g_GC.table.objects + g_GC.table.capacity, method),
              g_GC.table.objects + g_GC.table.capacity)
        << "collected while the camera holds it";
    // Running the script shows that the method still works, not just that its address is still in
    // the table.
    record->Update();
    EXPECT_EQ(g_ScriptCalls, 1);
    const Val stored = Call("camera_get_update_script", {Real(camera)});
    EXPECT_EQ(stored.Kind(), uint32_t(VALUE_OBJECT));
    EXPECT_TRUE(stored.v.obj->IsMethod());

    // Destroyed, the camera lets the method go.
    Call("camera_destroy", {Real(camera)});
    GC_Collect(GC_LOAD_GENERATION);
    // The camera is gone, so the getter answers as for an unknown id instead of returning the
    // method.
    EXPECT_EQ(Number(Call("camera_get_update_script", {Real(camera)})), -1);
}

}  // namespace
