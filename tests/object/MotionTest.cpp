// Instance motion: friction and gravity through the step stage against
// hand-computed positions, the motion cores, and path following along
// test paths with each end action.
#include <cmath>

#include "Files/Object/Instance_Motion.h"
#include "Files/Object/Instance_Resources.h"
#include "Files/Run/Run_Step.h"
#include "tests/support/InstancesTestSupport.h"

namespace {

using namespace lxdata;

// The tests move a single instance and compare its place and motion values with numbers worked out
// by hand. Friction and gravity go through whole Run_Step calls, while the path cases call
// Instance_FollowPath directly with a view whose callback computes points on straight test paths.
// Two tables feed the parameterized tests, each row holding the starting values, a count of steps
// and the expected end. Screen y grows downward, so direction 90 lowers y and 270 raises it.
constexpr int32_t kEndOfPath = 8;
// Sines and cosines of right angles are not exact in floats, so results that pass through an angle
// are compared within this distance.
constexpr float kNear = 1e-3f;

class MotionTest : public InstancesTest {
protected:
    // Starts a new room with one instance at (100, 100), the origin from which the expected
    // positions in the friction and gravity table are counted.
    CInstance* StartWithOne(std::vector<ObjectEventDesc> events = {})
    {
        Start({ObjectNamed("a", std::move(events))}, {RoomWith({Placed(0, 100001, 100, 100)})});
        return Instance_FindById(100001);
    }
};

// The fields up to steps are the input; x, y and speedAfter are the state expected after that many
// steps.
struct FrictionGravityCase {
    const char* name;
    float speed, direction, friction, gravity, gravityDirection;
    int32_t steps;
    float x, y, speedAfter;
};

class FrictionGravityTest : public MotionTest, public ::testing::WithParamInterface<FrictionGravityCase> { };

// The end position is the start plus the sum of the speeds after each step's changes. Speed 5 with
// friction 1 moves by 4, 3, 2, 1, 0 and 0, so x ends at 110. With friction 0.25 and gravity 1 from
// rest, the moves are 1, 1.75 and 2.5, so y ends at 105.25; applying gravity first would make the
// first move 0.75.
TEST_P(FrictionGravityTest, StepsMoveByTheSpeedAfterFrictionAndGravity)
{
    const FrictionGravityCase& c = GetParam();
    CInstance* instance = StartWithOne();
    instance->SetDirection(c.direction);
    instance->SetSpeed(c.speed);
    instance->friction = c.friction;
    instance->gravity = c.gravity;
    instance->gravityDirection = c.gravityDirection;
    for (int32_t i = 0; i < c.steps; ++i)
        Run_Step();
    EXPECT_NEAR(instance->x, c.x, kNear);
    EXPECT_NEAR(instance->y, c.y, kNear);
    EXPECT_NEAR(instance->speed, c.speedAfter, kNear);
}

// From (100, 100); each step applies friction and gravity, then moves.
INSTANTIATE_TEST_SUITE_P(
    Motion, FrictionGravityTest,
    ::testing::Values(
        // Speeds 4, 3, 2, 1, 0, 0.
        FrictionGravityCase{"frictionSlowsToAStop", 5, 0, 1, 0, 270, 6, 110, 100, 0},
        // Speeds 1.5, 0.5, then 0 where -0.5 would turn the motion round.
        FrictionGravityCase{"frictionLargerThanTheSpeedStopsExactly", 2.5f, 0, 1, 0, 270, 3, 102, 100, 0},
        // Speeds -2, -1, 0, 0: friction works against the speed's sign.
        FrictionGravityCase{"frictionSlowsANegativeSpeed", -3, 0, 1, 0, 270, 4, 97, 100, 0},
        // Speeds -2, -1, 0 along direction 90 (up).
        FrictionGravityCase{"frictionActsAlongTheDirection", 3, 90, 1, 0, 270, 3, 100, 97, 0},
        // Speeds 1.5, 2, 2.5.
        FrictionGravityCase{"negativeFrictionAccelerates", 1, 0, -0.5f, 0, 270, 3, 106, 100, 2.5f},
        // vspeed 0.5, 1, 1.5, 2.
        FrictionGravityCase{"gravityPullsDown", 0, 0, 0, 0.5f, 270, 4, 100, 105, 2},
        // Speeds 1 (no friction at rest), 0.75 + 1, 1.5 + 1.
        FrictionGravityCase{"frictionComesBeforeGravity", 0, 0, 0.25f, 1, 270, 3, 100, 105.25f, 2.5f},
        // hspeed -1, 0, 1.
        FrictionGravityCase{"gravityAgainstTheMotionTurnsIt", 2, 180, 0, 1, 0, 3, 100, 100, 1}),
    [](const ::testing::TestParamInfo<FrictionGravityCase>& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(MotionTest, MotionAddAddsAVectorAndRecomputesSpeedAndDirection)
{
    CInstance* instance = StartWithOne();
    Instance_AddMotion(instance, 0, 4);
    EXPECT_EQ(instance->hspeed, 4.0f);
    EXPECT_EQ(instance->vspeed, 0.0f);
    EXPECT_EQ(instance->direction, 0.0f);
    // Direction 90 points up, so adding 3 gives a vspeed of -3 beside the hspeed of 4. The length
    // is then 5 and the angle atan(3 / 4), about 36.87 degrees.
    Instance_AddMotion(instance, 90, 3);
    EXPECT_NEAR(instance->hspeed, 4.0f, kNear);
    EXPECT_NEAR(instance->vspeed, -3.0f, kNear);
    EXPECT_NEAR(instance->speed, 5.0f, kNear);
    EXPECT_NEAR(instance->direction, 36.8699f, kNear);
}

TEST_F(MotionTest, MoveTowardsPointAimsAtThePointWithTheGivenSpeed)
{
    CInstance* instance = StartWithOne();
    // From (100, 100) the offset to the point is (3, -4), of length 5. Scaled to speed 10 it
    // becomes (6, -8), so one step ends at (106, 92), beyond the point: the call sets a motion and
    // does not stop on arrival.
    Command_MoveTowardsPoint(instance, 103, 96, 10);
    EXPECT_NEAR(instance->hspeed, 6.0f, kNear);
    EXPECT_NEAR(instance->vspeed, -8.0f, kNear);
    EXPECT_NEAR(instance->direction, 53.1301f, kNear);
    Run_Step();
    EXPECT_NEAR(instance->x, 106.0f, kNear);
    EXPECT_NEAR(instance->y, 92.0f, kNear);
}

struct SnapCase {
    float x, y;
    float hsnap, vsnap;
    float snappedX, snappedY;
};

TEST_F(MotionTest, MoveSnapRoundsToTheGridWithHalvesToEven)
{
    CInstance* instance = StartWithOne();
    // Each coordinate is divided by its snap, rounded and multiplied back. Two rows need care in
    // floats: 0 steps times an infinite snap would be NaN, though 0 is expected, and 1.85 / 1e-40
    // or -3e38 / 0.5 overflows to infinity, so the coordinate has to stay as it was.
    const SnapCase cases[] = {
        {37, 41, 16, 16, 32, 48},  // 2.3125 -> 2, 2.5625 -> 3
        {40, 24, 16, 16, 32, 32},  // 2.5 -> 2, 1.5 -> 2
        {56, -24, 16, 16, 64, -32},  // 3.5 -> 4, -1.5 -> -2
        {37, 41, 0, -5, 37, 41},  // a snap of 0 or less leaves the coordinate
        {37, -41, INFINITY, INFINITY, 0, 0},  // no steps of an infinite snap
        {1.85f, -3e38f, 1e-40f, 0.5f, 1.85f, -3e38f},  // steps past the float range keep the coordinate
    };
    for (const SnapCase& c : cases) {
        instance->SetPosition(c.x, c.y);
        Command_MoveSnap(instance, c.hsnap, c.vsnap);
        EXPECT_EQ(instance->x, c.snappedX) << c.x << "," << c.y;
        EXPECT_EQ(instance->y, c.snappedY) << c.x << "," << c.y;
    }
}

TEST_F(MotionTest, MoveCoresOnAStructReportAndChangeNothing)
{
    StartWithOne();
    RValue self;
    RValue_SetUndefined(&self);
    RValue_NewStruct(&self);
    // Roots the struct against collection, since only a local value refers to it while it is
    // passed as self.
    GCRootScope keep(self.obj);
    Command_MoveSnap(self.obj, 16, 16);
    Command_MoveTowardsPoint(self.obj, 10, 10, 2);
    EXPECT_EQ(errors.Messages(),
              (std::vector<std::string>{"current self is not an instance", "current self is not an instance"}));
    RValue_Free(&self);
}

TEST_F(MotionTest, AMissingPathLeavesTheInstanceToItsSpeed)
{
    CInstance* instance = StartWithOne({Log(EVENT_OTHER, kEndOfPath, "end-of-path")});
    // No path was given to this room, so index 3 has nothing behind it. The path speed of 10 must
    // then have no effect, and the instance moves by its hspeed alone: two steps of 2 take x from
    // 100 to 104.
    instance->SetPathIndex(3);
    instance->SetPathSpeed(10);
    instance->SetPathPosition(0.5f);
    instance->SetHSpeed(2);
    g_TestEvents.log.clear();
    for (int32_t i = 0; i < 2; ++i)
        Run_Step();
    EXPECT_EQ(instance->x, 104.0f);
    EXPECT_EQ(instance->pathState->pathPosition, 0.5f);
    EXPECT_EQ(instance->pathState->pathIndex, 3);
    // A missing path does not count as an ended one: no end-of-path event runs, and the index and
    // position above stay as they were set.
    EXPECT_TRUE(g_TestEvents.log.empty());
}

// Test paths of length 100: 0 runs right from (10, 20) with speed factor 100,
// 1 is the same at factor 50, 2 runs from (0, 0) to (60, 80).
bool TestPathPosition(int32_t path, float t, InstancePathPoint* point, float* speedFactor)
{
    *point = path == 2 ? InstancePathPoint{60 * t, 80 * t} : InstancePathPoint{10 + 100 * t, 20};
    *speedFactor = path == 1 ? 50.0f : 100.0f;
    return true;
}

// The fields up to steps are the input and the rest the expected state. speedAfter is the path
// speed, not the instance's own speed, and startX is the path's start, which only the continue
// action moves from 200.
struct PathCase {
    const char* name;
    int32_t path, endAction;
    float pathSpeed, position, scale, orientation;
    int32_t steps;
    bool ended;
    float positionAfter;
    int32_t indexAfter;
    float speedAfter, x, y, startX;
};

class PathTest : public MotionTest, public ::testing::WithParamInterface<PathCase> { };

// The path starts at (200, 50); the last step's result is `ended`.
TEST_P(PathTest, FollowingAPathPlacesTheInstanceAndAppliesTheEndAction)
{
    const PathCase& c = GetParam();
    CInstance* instance = StartWithOne();
    instance->SetPathIndex(c.path);
    instance->SetPathSpeed(c.pathSpeed);
    instance->SetPathPosition(c.position);
    instance->SetPathScale(c.scale);
    instance->SetPathOrientation(c.orientation);
    instance->SetPathEndAction(c.endAction);
    instance->SetPathStartX(200);
    instance->SetPathStartY(50);
    // The view gives a length of 100, so a path speed of 25 at factor 100 advances the position by
    // 0.25 a step.
    const InstancePathView view{c.path, 100, TestPathPosition};
    bool ended = false;
    for (int32_t i = 0; i < c.steps; ++i)
        ended = Instance_FollowPath(instance, view);
    const InstancePathState* state = instance->pathState;
    EXPECT_EQ(ended, c.ended);
    EXPECT_NEAR(state->pathPosition, c.positionAfter, kNear);
    EXPECT_EQ(state->pathIndex, c.indexAfter);
    EXPECT_EQ(state->pathSpeed, c.speedAfter);
    EXPECT_NEAR(state->pathStartX, c.startX, kNear);
    // The place is the path's start plus the offset from the path's own first point. At position
    // 0.5, path 0 gives (60, 20), which is (50, 0) from its first point (10, 20), so the instance
    // stands at (250, 50).
    EXPECT_NEAR(instance->x, c.x, kNear);
    EXPECT_NEAR(instance->y, c.y, kNear);
    // Following a path leaves no motion of the instance's own, which would otherwise move it a
    // second time.
    EXPECT_EQ(instance->speed, 0.0f);
    EXPECT_EQ(instance->hspeed, 0.0f);
    EXPECT_EQ(instance->vspeed, 0.0f);
}

// End action 0 drops the path (index -1), 1 restarts it, 2 carries the start on by the path's
// extent, 3 negates the path speed, and other values drop it at position 1. Factor 50 halves a
// step of 0.25, so two steps reach 0.25. Scale 2 halves a step of 0.5 and doubles the offset:
// position 0.5 lies 100 from the start, at x 300. Orientation 90 turns the offset (50, 0) into (0,
// -50), so y goes from 50 to 0.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathTest,
    ::testing::Values(
        PathCase{"advancesBySpeedOverLength", 0, 0, 25, 0, 1, 0, 2, false, 0.5f, 0, 25, 250, 50, 200},
        PathCase{"stopEndsThePath", 0, 0, 25, 0, 1, 0, 4, true, 1, -1, 25, 300, 50, 200},
        // 0.3, 0.6, 0.9, then 1.2 clamped to 1 and restarted at exactly 0.
        PathCase{"restartLosesTheOvershoot", 0, 1, 30, 0, 1, 0, 4, true, 0, 0, 30, 200, 50, 200},
        PathCase{"restartBackwardsGoesToTheEnd", 0, 1, -50, 1, 1, 0, 2, true, 1, 0, -50, 300, 50, 200},
        PathCase{"continueMovesTheStartOn", 0, 2, 50, 0, 1, 0, 2, true, 0, 0, 50, 300, 50, 300},
        PathCase{"continueBackwardsMovesTheStartBack", 0, 2, -50, 1, 1, 0, 2, true, 1, 0, -50, 200, 50, 100},
        PathCase{"reverseTurnsAtTheEnd", 0, 3, 50, 0, 1, 0, 2, true, 1, 0, -50, 300, 50, 200},
        PathCase{"reverseThenComesBack", 0, 3, 50, 0, 1, 0, 3, false, 0.5f, 0, -50, 250, 50, 200},
        PathCase{"otherActionsEndAtOneEvenWithoutSpeed", 0, 7, 0, 0, 1, 0, 1, false, 1, -1, 0, 300, 50, 200},
        PathCase{"noSpeedAtTheEndIsNoEnd", 0, 0, 0, 1, 1, 0, 1, false, 1, 0, 0, 300, 50, 200},
        PathCase{"speedFactorScalesTheStep", 1, 0, 25, 0, 1, 0, 2, false, 0.25f, 1, 25, 225, 50, 200},
        // Twice the size: half the position per step, twice the distance per position.
        PathCase{"scaleStretchesThePath", 0, 0, 50, 0, 2, 0, 2, false, 0.5f, 0, 50, 300, 50, 200},
        PathCase{"orientationTurnsThePath", 0, 0, 25, 0, 1, 90, 2, false, 0.5f, 0, 25, 200, 0, 200},
        PathCase{"continueTurnedMovesTheStartUp", 0, 2, 50, 0, 1, 90, 2, true, 0, 0, 50, 200, -50, 200}),
    [](const ::testing::TestParamInfo<PathCase>& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(MotionTest, AfterAPathStepTheDirectionPointsAlongThePath)
{
    CInstance* instance = StartWithOne();
    instance->SetPathIndex(2);
    instance->SetPathSpeed(10);
    instance->SetPathScale(1);
    instance->SetPathStartX(100);
    instance->SetPathStartY(100);
    // A speed is set beforehand so that the last check shows the path step clearing it.
    instance->SetSpeed(3);
    // One step advances by 10 / 100 = 0.1, where path 2 gives (6, 8). Its first point is (0, 0),
    // so that is also the offset from the start at (100, 100).
    EXPECT_FALSE(Instance_FollowPath(instance, {2, 100, TestPathPosition}));
    // (6, 8) on screen, y down: 53.13 degrees below the x axis.
    EXPECT_NEAR(instance->direction, 360.0f - 53.1301f, kNear);
    EXPECT_NEAR(instance->x, 106.0f, kNear);
    EXPECT_NEAR(instance->y, 108.0f, kNear);
    EXPECT_EQ(instance->speed, 0.0f);
}

TEST_F(MotionTest, AZeroScaleWithoutSpeedKeepsThePosition)
{
    // Neither a path scale nor a path speed is set below, so the test relies on the values a new
    // path state starts with.
    CInstance* instance = StartWithOne();
    instance->SetPathIndex(0);
    instance->SetPathPosition(0.5f);
    instance->SetPathStartX(200);
    instance->SetPathStartY(50);
    EXPECT_FALSE(Instance_FollowPath(instance, {0, 100, TestPathPosition}));
    EXPECT_EQ(instance->pathState->pathPosition, 0.5f);
    // A step divides by the scale, and with scale and speed both 0 that would be 0 / 0. The NaN
    // would spread through the position into x.
    EXPECT_FALSE(std::isnan(instance->x));
}

}  // namespace
