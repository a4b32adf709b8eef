// The path builtins through the builtin table, and instances following
// writer-made paths with path_start.
#include "Files/Function/Resource/Resource_Register.h"
#include "Files/Path/Path.h"
#include "Files/Path/Path_Load.h"
#include "Files/Path/Path_Table.h"
#include "Files/Run/Run_Step.h"
#include "tests/support/GameFnsTestSupport.h"
#include "tests/support/InstancesTestSupport.h"

namespace {

using namespace lxdata;

constexpr float kBuiltinNear = 1e-3f;
constexpr int32_t kEndOfPath = 8;

class PathBuiltinsTest : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        RegisterGameFamilies();
        int32_t id;
        if (!Function_Find("path_exists", &id))
            InitResourceFunctions();
    }

    void TearDown() override
    {
        Path_FreeAll();
        InstancesTest::TearDown();
    }

    // A straight open path through the points.
    static int32_t NewPath(std::initializer_list<std::pair<double, double>> points)
    {
        const int32_t path = int32_t(Number(Call("path_add")));
        Call("path_set_closed", {Real(path), Real(0)});
        for (const auto& [x, y] : points)
            Call("path_add_point", {Real(path), Real(x), Real(y), Real(100)});
        return path;
    }
};

TEST_F(PathBuiltinsTest, GettersOfUnknownPathsAndPoints)
{
    const int32_t path = NewPath({{3, 4}, {6, 8}});
    EXPECT_EQ(Number(Call("path_get_point_x", {Real(path), Real(2)})), 0) << "n equal to the count";
    EXPECT_EQ(Number(Call("path_get_point_y", {Real(path), Real(1)})), 8);
    EXPECT_EQ(Number(Call("path_get_point_x", {Real(9), Real(0)})), -1);
    EXPECT_EQ(Number(Call("path_get_closed", {Real(9)})), 0);
    EXPECT_EQ(Number(Call("path_get_kind", {Real(9)})), -1);
    EXPECT_EQ(Number(Call("path_get_length", {Real(path)})), 5);
    EXPECT_EQ(Number(Call("path_get_number", {Real(path)})), 2);
    EXPECT_EQ(Number(Call("path_get_x", {Real(path), Real(0.5)})), 4.5);
    EXPECT_EQ(Number(Call("path_get_speed", {Real(9), Real(0.5)})), -1);
    EXPECT_EQ(Number(Call("path_exists", {Real(path)})), 1);
    EXPECT_EQ(Show(Call("path_get_name", {Real(9)})), "<undefined>");
    Call("path_set_precision", {Real(path), Real(12)});
    EXPECT_EQ(Number(Call("path_get_precision", {Real(path)})), 8);
    EXPECT_TRUE(errors.Messages().empty());
}

TEST_F(PathBuiltinsTest, RotatingTurnsAboutTheCentre)
{
    const int32_t path = NewPath({{0, 0}, {10, 0}});
    Call("path_rotate", {Real(path), Real(90)});
    EXPECT_NEAR(Number(Call("path_get_point_x", {Real(path), Real(0)})), 5, kBuiltinNear);
    EXPECT_NEAR(Number(Call("path_get_point_y", {Real(path), Real(0)})), 5, kBuiltinNear);
    EXPECT_NEAR(Number(Call("path_get_point_x", {Real(path), Real(1)})), 5, kBuiltinNear);
    EXPECT_NEAR(Number(Call("path_get_point_y", {Real(path), Real(1)})), -5, kBuiltinNear);
    Call("path_rescale", {Real(path), Real(1), Real(2)});
    EXPECT_NEAR(Number(Call("path_get_point_y", {Real(path), Real(1)})), -10, kBuiltinNear);
}

struct MessageCase {
    const char* name;
    const char* builtin;
    std::vector<double> args;
    std::vector<std::string> messages;
    double result;
};

class PathBuiltinMessages : public PathBuiltinsTest, public ::testing::WithParamInterface<MessageCase> { };

// Path 0 exists with one point; 5 does not.
TEST_P(PathBuiltinMessages, ReportMisuseAndChangeNothing)
{
    const MessageCase& c = GetParam();
    NewPath({{1, 1}});
    const std::vector<Val> args(c.args.begin(), c.args.end());
    const Val result = Call(c.builtin, args);
    EXPECT_EQ(errors.Messages(), c.messages);
    if (c.result == c.result) {
        EXPECT_EQ(Number(result), c.result);
    }
    EXPECT_EQ(Path_Count(), 1) << "no path made";
    EXPECT_EQ(Path_Get(0)->GetCount(), 1) << "path 0 unchanged";
}

constexpr double kNoResult = __builtin_nan("");

INSTANTIATE_TEST_SUITE_P(
    Table, PathBuiltinMessages,
    ::testing::Values(
        MessageCase{"duplicateUnknown", "path_duplicate", {5}, {"Trying to duplicate non-existing path."}, 0},
        MessageCase{"deleteUnknown", "path_delete", {5}, {"Trying to delete non-existing path."}, 0},
        MessageCase{"assignToItself",
                    "path_assign",
                    {0, 0},
                    {"ERROR: Can not assign a path to itself!", "Error assigning a path."},
                    kNoResult},
        MessageCase{"assignUnknownSource", "path_assign", {0, 5}, {"Error assigning a path."}, kNoResult},
        MessageCase{"appendToUnknown", "path_append", {5, 0}, {"Appending to non-existing path."}, kNoResult},
        MessageCase{"appendUnknown", "path_append", {0, 5}, {"Appending a non-existing path."}, kNoResult},
        MessageCase{"silentSetter", "path_add_point", {5, 1, 1, 100}, {}, kNoResult}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(PathBuiltinsTest, DuplicateAppendAndDelete)
{
    const int32_t a = NewPath({{0, 0}, {10, 0}});
    const int32_t b = NewPath({{10, 10}});
    Call("path_append", {Real(a), Real(b)});
    EXPECT_EQ(Number(Call("path_get_number", {Real(a)})), 3);
    const int32_t copy = int32_t(Number(Call("path_duplicate", {Real(a)})));
    EXPECT_EQ(copy, 2);
    EXPECT_EQ(Show(Call("path_get_name", {Real(copy)})), "__newpath2");
    EXPECT_EQ(Number(Call("path_get_length", {Real(copy)})), 20);
    EXPECT_EQ(Number(Call("path_delete", {Real(a)})), 1);
    EXPECT_EQ(Number(Call("path_exists", {Real(a)})), 0);
    EXPECT_EQ(Number(Call("path_add")), 3) << "numbers are never reused";
}

PathDesc Straight(std::vector<PathPointDesc> points)
{
    PathDesc path;
    path.name = "line";
    path.closed = 0;
    path.points = std::move(points);
    return path;
}

class PathFollowing : public PathBuiltinsTest {
protected:
    // Path 0 runs from (0, 0) to (100, 0), path 1 has length 0.
    CInstance* StartOnPaths()
    {
        startPaths = {Straight({{0, 0, 100}, {100, 0, 100}}), Straight({{5, 5, 100}, {5, 5, 100}})};
        Start({ObjectNamed("walker", {Log(EVENT_OTHER, kEndOfPath, "end")})}, {RoomWith({Placed(0, 100001, 40, 30)})});
        g_TestEvents.log.clear();
        return Instance_FindById(100001);
    }

    static void Steps(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            Run_Step();
    }
};

struct EndActionCase {
    const char* name;
    int32_t endAction;
    float x, position, speed;
    int32_t index;
};

class PathEndActions : public PathFollowing, public ::testing::WithParamInterface<EndActionCase> { };

// Speed 25 over a length of 100: the end comes on the fourth step.
TEST_P(PathEndActions, ApplyAtTheEndOfAWriterMadePath)
{
    const EndActionCase& c = GetParam();
    CInstance* walker = StartOnPaths();
    CallOn(walker, nullptr, "path_start", {Real(0), Real(25), Real(c.endAction), Real(1)});
    EXPECT_EQ(walker->x, 0.0f);
    EXPECT_EQ(walker->y, 0.0f);
    Steps(4);
    EXPECT_NEAR(walker->x, c.x, kBuiltinNear);
    EXPECT_EQ(walker->pathState->pathPosition, c.position);
    EXPECT_EQ(walker->pathState->pathSpeed, c.speed);
    EXPECT_EQ(walker->pathState->pathIndex, c.index);
    EXPECT_EQ(g_TestEvents.log, std::vector<std::string>{"end:100001"});
}

INSTANTIATE_TEST_SUITE_P(Table, PathEndActions,
                         ::testing::Values(EndActionCase{"stop", 0, 100, 1, 25, -1},
                                           EndActionCase{"restart", 1, 0, 0, 25, 0},
                                           EndActionCase{"continue", 2, 100, 0, 25, 0},
                                           EndActionCase{"reverse", 3, 100, 1, -25, 0},
                                           EndActionCase{"other", 4, 100, 1, 25, -1}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(PathFollowing, EndOfPathRunsOnceAndNeverWithoutSpeed)
{
    CInstance* walker = StartOnPaths();
    CallOn(walker, nullptr, "path_start", {Real(0), Real(50), Real(0), Real(1)});
    Steps(5);
    EXPECT_EQ(g_TestEvents.log, std::vector<std::string>{"end:100001"});

    g_TestEvents.log.clear();
    CallOn(walker, nullptr, "path_start", {Real(0), Real(0), Real(0), Real(1)});
    walker->SetPathPosition(1);
    Steps(3);
    EXPECT_TRUE(g_TestEvents.log.empty());
    EXPECT_EQ(walker->pathState->pathIndex, 0);
}

TEST_F(PathFollowing, NegativeSpeedStartsAtTheEndAndRelativeAtTheInstance)
{
    CInstance* walker = StartOnPaths();
    CallOn(walker, nullptr, "path_start", {Real(0), Real(-25), Real(0), Real(1)});
    EXPECT_EQ(walker->x, 100.0f);
    Steps(2);
    EXPECT_NEAR(walker->x, 50, kBuiltinNear);

    CallOn(walker, nullptr, "path_start", {Real(0), Real(10), Real(0), Real(0)});
    Steps(1);
    EXPECT_NEAR(walker->x, 60, kBuiltinNear);
    EXPECT_NEAR(walker->y, 0, kBuiltinNear);
}

TEST_F(PathFollowing, APathOfLengthZeroIsNotStarted)
{
    CInstance* walker = StartOnPaths();
    CallOn(walker, nullptr, "path_start", {Real(1), Real(10), Real(0), Real(1)});
    EXPECT_EQ(walker->pathState->pathIndex, -1);
    EXPECT_EQ(walker->x, 40.0f);
    CallOn(walker, nullptr, "path_start", {Real(7), Real(10), Real(0), Real(1)});
    EXPECT_EQ(walker->pathState->pathIndex, -1) << "no such path";
}

}  // namespace
