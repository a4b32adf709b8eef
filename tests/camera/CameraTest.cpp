// Matrix builders and camera matrices against hand-computed values, camera
// following, and the camera manager's slots.
#include <cmath>
#include <string>

#include "Platform/ErrorPrint.h"
#include "tests/support/WorldTestSupport.h"

namespace {

// The first tests compare the matrix builders and the inverse with values worked out by hand. The
// fixture's tests then set a camera's fields directly, call the method under test and compare the
// resulting matrices or position. The last ones follow cameras through the manager: slots and ids,
// clones at the end of a room, and script values it reports. Matrices are written row by row with
// the translation in the fourth row, and are compared entry by entry within a tolerance, as their
// entries are floats.
void ExpectMatrix(const Matrix& actual, const float (&expected)[4][4], float tolerance = 1e-5f)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected[r][c], tolerance) << "row " << r << " column " << c;
    }
}

TEST(MatrixBuilders, ProjectionsAndRotationAgainstHandValues)
{
    Matrix m;
    // A negative height flips the y axis. Depth uses near 1 and far 32000: the scale is 1 / (32000
    // - 1) and the offset 1 / (1 - 32000).
    Matrix_BuildOrtho(&m, 640.0f, -480.0f, 1.0f, 32000.0f);
    ExpectMatrix(m, {{2.0f / 640, 0, 0, 0}, {0, -2.0f / 480, 0, 0}, {0, 0, 1.0f / 31999, 0}, {0, 0, 1.0f / -31999, 1}});
    // Near 1 and far 11 give 2 x 1 / 2 = 1 across, 2 x 1 / 4 = 0.5 down, and 11 / 10 = 1.1 for
    // depth.
    Matrix_BuildPerspective(&m, 2.0f, 4.0f, 1.0f, 11.0f);
    ExpectMatrix(m, {{1, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 1.1f, 1}, {0, 0, -1.1f, 0}});
    // A field of view of 90 degrees gives a vertical scale of 1, and the aspect of 2 halves the
    // horizontal one.
    Matrix_BuildPerspectiveFov(&m, 3.14159265f / 2, 2.0f, 1.0f, 11.0f);
    ExpectMatrix(m, {{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1.1f, 1}, {0, 0, -1.1f, 0}});
    Matrix_BuildRotationZ(&m, 90.0f);
    ExpectMatrix(m, {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});

    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // Equal near and far planes would divide by zero, as would the zero width and zero aspect
    // below. The builders answer with the identity instead.
    Matrix_BuildOrtho(&m, 640.0f, 480.0f, 5.0f, 5.0f);
    ExpectMatrix(m, identity);
    Matrix_BuildPerspective(&m, 0.0f, 480.0f, 1.0f, 2.0f);
    ExpectMatrix(m, identity);
    Matrix_BuildPerspectiveFov(&m, 1.0f, 0.0f, 1.0f, 2.0f);
    ExpectMatrix(m, identity);
}

TEST(MatrixBuilders, InverseUndoesTheMatrixAndRefusesASingularOne)
{
    Matrix rotation, ortho, look, product;
    Matrix_BuildRotationZ(&rotation, 30.0f);
    Matrix_BuildOrtho(&ortho, 320.0f, 240.0f, 0.0f, 100.0f);
    // An eye off the origin and a tilted up vector put both rotation and translation into the
    // product, so the inverse is tested on more than a diagonal matrix.
    Matrix_BuildLookAt(&look, {3, 4, -10}, {3, 4, 0}, {0.5f, 1, 0});
    Matrix_Multiply(&product, rotation, ortho);
    // The result is also an operand, so the multiply must not overwrite entries it has still to
    // read.
    Matrix_Multiply(&product, look, product);
    // The inverse is made in place, so it works on a copy and the original remains for the check.
    Matrix inverse = product;
    ASSERT_TRUE(Matrix_Invert(&inverse));
    Matrix identity;
    Matrix_Multiply(&identity, product, inverse);
    // Looser than the default tolerance, as rounding adds up over the products and the inversion.
    ExpectMatrix(identity, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 1e-4f);

    Matrix singular{};
    // A single entry that is not zero leaves the determinant at 0, so there is no inverse.
    singular.m[0][0] = 2.0f;
    const Matrix before = singular;
    EXPECT_FALSE(Matrix_Invert(&singular));
    // Compared byte for byte: a refused inversion must not leave half-finished work in its
    // argument.
    EXPECT_EQ(memcmp(&singular, &before, sizeof(Matrix)), 0);
}

class Cameras : public WorldTest {
protected:
    // Only the fields are set here. The matrices do not match them until the test calls a method
    // that rebuilds the view.
    CCamera* Camera(float x, float y, float w, float h)
    {
        CCamera* camera = g_CameraManager.CreateCamera();
        camera->viewX = x;
        camera->viewY = y;
        camera->viewWidth = w;
        camera->viewHeight = h;
        return camera;
    }
};

// View (100, 50, 320, 240): centre (260, 170), eye 16000 in front.
TEST_F(Cameras, OrthographicViewMatricesAgainstHandValues)
{
    CCamera* camera = Camera(100, 50, 320, 240);
    camera->RebuildView();
    // The translation moves the centre to the origin, and the eye's distance of 16000 appears as
    // the depth.
    ExpectMatrix(camera->viewMatrix, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-260, -170, 16000, 1}});
    ExpectMatrix(camera->projectionMatrix,
                 {{2.0f / 320, 0, 0, 0}, {0, 2.0f / 240, 0, 0}, {0, 0, 1.0f / 32000, 0}, {0, 0, 0, 1}});
    // View times projection: -260 x 2 / 320 = -1.625, -170 x 2 / 240 = -170 / 120, and 16000 /
    // 32000 = 0.5, the middle of the depth range.
    ExpectMatrix(
        camera->viewProjectionMatrix,
        {{2.0f / 320, 0, 0, 0}, {0, 2.0f / 240, 0, 0}, {0, 0, 1.0f / 32000, 0}, {-1.625f, -170.0f / 120, 0.5f, 1}});
    ExpectMatrix(camera->inverseView, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {260, 170, -16000, 1}});
    // Clip (1, -1) maps back to the view's right and top edges.
    const Matrix& inv = camera->inverseViewProjection;
    // Half the width plus the centre is 160 + 260 = 420, the same as 100 + 320.
    EXPECT_NEAR(1.0f * inv.m[0][0] + inv.m[3][0], 420.0f, 1e-3f);
    // Minus half the height plus the centre is -120 + 170 = 50.
    EXPECT_NEAR(-1.0f * inv.m[1][1] + inv.m[3][1], 50.0f, 1e-3f);
    EXPECT_TRUE(camera->Is2D());
    EXPECT_FALSE(camera->IsViewDirty());
}

// Angle 90: up becomes (-1, 0, 0); the view's x axis is the room's y axis.
TEST_F(Cameras, RotatedViewTurnsTheAxes)
{
    CCamera* camera = Camera(0, 0, 200, 100);
    camera->angle = 90.0f;
    camera->RebuildView();
    // The centre is (100, 50). After the quarter turn the view's x is the room's y, so its offset
    // is -50, and the view's y is minus the room's x, so its offset is 100.
    ExpectMatrix(camera->viewMatrix, {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {-50, 100, 16000, 1}}, 1e-3f);
    EXPECT_TRUE(camera->Is2D());
}

TEST_F(Cameras, PerspectiveProjectionIsNotTwoDimensional)
{
    CCamera* camera = Camera(0, 0, 200, 100);
    camera->BuildPerspectiveView(100, 50);
    // The eye stands 200 from a view 200 wide and 100 high, so the scales are 200 / 100 = 2 and
    // 200 / 50 = 4, the latter negated to flip y.
    ExpectMatrix(camera->projectionMatrix,
                 {{2, 0, 0, 0}, {0, -4, 0, 0}, {0, 0, 32000.0f / 31999, 1}, {0, 0, -32000.0f / 31999, 0}}, 1e-4f);
    EXPECT_FLOAT_EQ(camera->viewMatrix.m[3][2], 200.0f);  // eye at -width
    EXPECT_FALSE(camera->Is2D());
    camera->viewX = 40;
    camera->RebuildView();  // stays perspective: projection (2,3) is not 0
    EXPECT_EQ(camera->projectionMatrix.m[2][3], 1.0f);
    // Moving the view to 40 puts its centre at 40 + 100 = 140; the rebuild took the new position
    // and kept the kind of projection.
    EXPECT_FLOAT_EQ(camera->viewMatrix.m[3][0], -140.0f);
}

TEST_F(Cameras, FollowingKeepsBordersRoomEdgesAndSpeedLimits)
{
    CRoom room;
    room.width = 1000;
    room.height = 800;
    struct Case {
        const char* name;
        float x, border, speed;
        float target;
        bool inRoom;
        float expected;
    };
    // The view is 200 wide. Past the right border: 420 + 32 - 200 = 252, the fraction dropped.
    // Past the left: 110 - 32 = 78. Two borders of 100 fill the width, so the target is centred:
    // 500 - 100 = 400. At the left edge 10 - 32 is below 0 and becomes 0. At the right, 990 + 32 -
    // 200 = 822 is cut to 1000 - 200 = 800, unless there is no room. A speed of -1 sets no limit,
    // and 5 allows only 100 to 105.
    const Case cases[] = {
        {"inside the borders", 100, 32, -1, 250, true, 100},
        {"past the right border", 100, 32, -1, 420.7f, true, 252},
        {"past the left border", 100, 32, -1, 110, true, 78},
        {"borders meet: centred", 100, 100, -1, 500, true, 400},
        {"clamped at the left edge", 100, 32, -1, 10, true, 0},
        {"clamped at the room's right edge", 600, 32, -1, 990, true, 800},
        {"no room: no right edge", 600, 32, -1, 990, false, 822},
        {"speed limit", 100, 32, 5, 420, true, 105},
        {"speed 0 never moves", 100, 32, 0, 420, true, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Room_Current = c.inRoom ? &room : nullptr;
        // A new camera for each case, so no case starts from where the last one moved to.
        CCamera* camera = Camera(c.x, 100, 200, 100);
        camera->borderX = camera->borderY = c.border;
        camera->speedX = camera->speedY = c.speed;
        // The y target of 150 is the middle of the view's 100 to 200, so only the x axis has
        // anything to do.
        camera->Follow(c.target, 150);
        EXPECT_FLOAT_EQ(camera->viewX, c.expected);
        // Following also rebuilds the view: the translation is the new left edge plus half the
        // width, negated.
        EXPECT_FLOAT_EQ(camera->viewMatrix.m[3][0], -(c.expected + 100));
    }
    // The room is a local, so the global must not point to it once the test returns.
    Room_Current = nullptr;
}

TEST_F(Cameras, ManagerSlotsIdsAndTheActiveCamera)
{
    const int32_t first = g_CameraManager.CreateCamera()->id;
    const int32_t second = g_CameraManager.CreateCamera()->id;
    const int32_t third = g_CameraManager.CreateCamera()->id;
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(third, 2);
    EXPECT_EQ(g_CameraManager.SetActiveCamera(second), g_CameraManager.GetCamera(1));

    g_CameraManager.DestroyCamera(second);
    // Destroying the active camera also clears the active one; no other camera takes its place.
    EXPECT_EQ(g_CameraManager.GetActiveCamera(), nullptr);
    EXPECT_EQ(g_CameraManager.GetCamera(1), nullptr);
    EXPECT_EQ(g_CameraManager.FindIndex(1), -1);
    EXPECT_EQ(g_CameraManager.CreateCamera()->id, 1);  // the free slot is reused

    // Beyond twice the capacity the slots grow to the index + 16.
    const int32_t far = 2 * g_CameraManager.capacity + 3;
    auto* placed = new CCamera();
    g_CameraManager.AddCamera(placed, far);
    EXPECT_EQ(placed->id, far);
    EXPECT_EQ(g_CameraManager.capacity, far + 16);
    auto* replacement = new CCamera();
    // Adding at a slot that is taken replaces the camera there, and the id then finds the new one.
    g_CameraManager.AddCamera(replacement, far);
    EXPECT_EQ(g_CameraManager.GetCamera(far), replacement);
}

TEST_F(Cameras, ClonesAreRoomOwnedAndGoAtRoomEndUnlessKept)
{
    CCamera* source = Camera(10, 20, 300, 200);
    source->target = 100005;
    source->angle = 15.0f;
    // Gives the source matrices that match its fields, so comparing the clone's view matrix below
    // is a real test.
    source->RebuildView();
    g_CameraManager.FreezeCreatedSlots();
    CCamera* kept = g_CameraManager.CloneCamera(source->id);
    CCamera* dropped = g_CameraManager.CloneCamera(source->id);
    ASSERT_NE(dropped, nullptr);
    // An id without a camera gives null and no empty clone.
    EXPECT_EQ(g_CameraManager.CloneCamera(99), nullptr);
    EXPECT_TRUE(dropped->roomOwned);
    EXPECT_EQ(dropped->target, 100005);
    EXPECT_EQ(memcmp(&dropped->viewMatrix, &source->viewMatrix, sizeof(Matrix)), 0);
    EXPECT_EQ(dropped->angle, 15.0f);

    CRoom ending;
    ending.persistent = true;
    // The ending room is persistent and its view 0 names this clone, which is what saves it. The
    // other clone is named by no view.
    ending.views[0].camera = kept->id;
    // The ids are copied now because RoomEnd may free a clone, and its pointer must not be read
    // after that.
    const int32_t keptId = kept->id;
    const int32_t droppedId = dropped->id;
    g_CameraManager.RoomEnd(&ending);
    EXPECT_NE(g_CameraManager.GetCamera(keptId), nullptr);
    EXPECT_EQ(g_CameraManager.GetCamera(droppedId), nullptr);
    // The source was made by CreateCamera and is not a clone, so the end of the room leaves it
    // alone.
    EXPECT_NE(g_CameraManager.GetCamera(source->id), nullptr);
}

// A global, because the report function is a plain function pointer and cannot carry the test's
// own state.
std::string g_Reported;

void RecordError(const char* message)
{
    // Messages are appended, so an earlier one is not lost when another follows. The test clears
    // the text before it starts.
    g_Reported += message;
}

TEST_F(Cameras, ScriptValuesOtherThanNumbersAndMethodsAreReportedAndKept)
{
    Error_SetReportFunction(RecordError);
    g_Reported.clear();
    CCamera* camera = g_CameraManager.CreateCamera();
    RValue number;
    // A plain number is accepted as a script reference, so nothing may be reported for it.
    RValue_SetReal(&number, 4.0);
    camera->SetUpdateScript(&number);
    EXPECT_TRUE(g_Reported.empty());
    RValue text;
    RValue_CreateString(&text, "not a script");
    camera->SetBeginScript(&text);
    // The text names the builtin although the method was called directly.
    EXPECT_NE(g_Reported.find("camera_set_begin_script :: invalid script reference"), std::string::npos);
    // Reporting does not reject the value: the string is stored as the begin script all the same.
    EXPECT_EQ(RValue_Kind(&camera->beginScript), VALUE_STRING);
    RValue_Free(&text);
}

}  // namespace
