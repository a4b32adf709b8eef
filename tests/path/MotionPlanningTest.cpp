// The planners in writer-made rooms with solid and non-solid instances, the
// grids and their search (against a breadth-first search written here), and
// the mp_ builtins.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <random>
#include <string>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Function/Resource/Resource_Register.h"
#include "Files/Object/InstanceTarget.h"
#include "Files/Path/MotionPlanning.h"
#include "Files/Path/MotionPlanning_Grid.h"
#include "Files/Path/Path.h"
#include "Files/Path/Path_Load.h"
#include "Files/Path/Path_Table.h"
#include "Files/Run/Game_Save.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSGrid.h"
#include "tests/support/GameFnsTestSupport.h"
#include "tests/support/InstancesTestSupport.h"

namespace {

using namespace lxdata;

// Tolerance for headings, in degrees, and for positions that come out of sine and cosine; results
// that must be exact are compared without it.
constexpr float kPlanNear = 1e-3f;
constexpr uint32_t kOpaque = 0xFF0000FFu;

// Flattens a path to its x, y pairs, leaving out the speeds, so that whole routes can be compared
// exactly with ==.
std::vector<std::vector<float>> PathPoints(const CPath& path)
{
    std::vector<std::vector<float>> points;
    for (int32_t i = 0; i < path.GetCount(); ++i)
        points.push_back({path.GetControlPoint(i).x, path.GetControlPoint(i).y});
    return points;
}

// Object 0 the mover, 1 a solid wall, 2 a non-solid post; all 4 x 4 blocks.
class Planners : public InstancesTest {
protected:
    // The function table outlives a single test, so the resource functions are added only if
    // path_exists is not yet registered. The potential settings are global too: a turn of at most
    // 30 degrees, headings tried 10 apart, a look-ahead of 3 and turning on the spot allowed.
    // Expected values below rest on these numbers.
    void SetUp() override
    {
        InstancesTest::SetUp();
        RegisterGameFamilies();
        int32_t id;
        if (!Function_Find("path_exists", &id))
            InitResourceFunctions();
        MP_PotentialSettings(30, 10, 3, true);
    }

    // Undoes the global state a test may have changed: the free-test hook, the potential settings,
    // the grids and the paths. Sprites go last, after the instances that were given them.
    void TearDown() override
    {
        MP_SetFreeTest(nullptr);
        MP_PotentialSettings(30, 10, 3, true);
        MP_GridFreeAll();
        Path_FreeAll();
        InstancesTest::TearDown();
        Sprite_FreeAll();
    }

    // Starts a room with the three objects and gives each placed instance the same opaque 4 x 4
    // sprite, so a block placed at x covers x to x + 4. Returns instance 100001, by convention the
    // mover; tests whose room has no mover ignore the result. Tests needing other sizes replace
    // the sprite afterwards.
    CInstance* StartRoom(std::vector<RoomInstanceDesc> placed)
    {
        ObjectDesc wall = ObjectNamed("wall");
        wall.solid = true;
        Start({ObjectNamed("mover"), wall, ObjectNamed("post")}, {RoomWith(placed)});
        std::vector<uint32_t> pixels(16, kOpaque);
        const int32_t block = Sprite_AddEmpty();
        Sprite_Get(block)->LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), 4, 4, 1, false, true, false,
                                          0, 0, true);
        for (const RoomInstanceDesc& p : placed)
            Instance_FindById(p.id)->SetSpriteIndex(block);
        Path_Init();
        return Instance_FindById(100001);
    }
};

// Screen y grows downward, so a target 5 below is at 270 degrees and one 5 above at 90. Two equal
// points have no direction and give 0.
TEST_F(Planners, PointDirectionRunsCounterClockwiseWithYDown)
{
    EXPECT_EQ(PointDirection(0, 0, 0, 5), 270.0f);
    EXPECT_EQ(PointDirection(0, 0, 0, -5), 90.0f);
    EXPECT_EQ(PointDirection(3, 3, 3, 3), 0.0f);
    EXPECT_NEAR(PointDirection(0, 0, 5, -5), 45.0f, kPlanNear);
    EXPECT_NEAR(PointDirection(0, 0, -5, 5), 225.0f, kPlanNear);
    EXPECT_NEAR(PointDirection(0, 0, -5, 0), 180.0f, kPlanNear);
}

TEST_F(Planners, AnOccupiedGoalWithinAStepIsReachedWithoutMoving)
{
    CInstance* mover = StartRoom({Placed(0, 100001, 0, 0), Placed(1, 100002, 20, 0)});
    // The goal is 20 away and the step 30, so the goal counts as reached even though the wall
    // stands on it and the mover cannot go there.
    EXPECT_EQ(Number(CallOn(mover, nullptr, "mp_linear_step", {Real(20), Real(0), Real(30), Real(0)})), 1);
    EXPECT_EQ(mover->x, 0.0f);

    const int32_t path = Path_Add();
    EXPECT_EQ(Number(CallOn(mover, nullptr, "mp_linear_path", {Real(path), Real(20), Real(0), Real(8), Real(0)})), 1);
    // With step 8 the route takes full steps to 8 and 16. At 16 the mover just touches the wall at
    // 20, and the remaining 4 is less than a step, so the goal itself is appended although it is
    // occupied.
    const std::vector<std::vector<float>> expected = {{0, 0}, {8, 0}, {16, 0}, {20, 0}};
    EXPECT_EQ(PathPoints(*Path_Get(path)), expected);
    EXPECT_EQ(mover->x, 0.0f) << "the planner puts the instance back";
    EXPECT_FALSE(Path_Get(path)->GetClosed());

    EXPECT_EQ(Number(CallOn(mover, nullptr, "mp_potential_step", {Real(20), Real(0), Real(30), Real(0)})), 1);
    EXPECT_EQ(mover->x, 0.0f);
}

// One step of 8 would put the mover over 8 to 12, onto the post at 10. The last argument decides
// whether that matters: an object index in the _object builtins, the check-all flag in the others.
TEST_F(Planners, NonSolidInstancesBlockOnlyWithCheckAllOrAsTheObject)
{
    CInstance* mover = StartRoom({Placed(0, 100001, 0, 0), Placed(2, 100002, 10, 0)});
    EXPECT_EQ(Number(CallOn(mover, nullptr, "mp_linear_step_object", {Real(40), Real(0), Real(8), Real(2)})), 0);
    EXPECT_EQ(mover->x, 0.0f);
    CallOn(mover, nullptr, "mp_linear_step", {Real(40), Real(0), Real(8), Real(1)});
    EXPECT_EQ(mover->x, 0.0f) << "check-all";
    CallOn(mover, nullptr, "mp_linear_step", {Real(40), Real(0), Real(8), Real(0)});
    EXPECT_EQ(mover->x, 8.0f) << "only solid instances block";
    EXPECT_EQ(mover->direction, 0.0f);

    // The unblocked step above left the mover at 8; the potential step must start from 0 again for
    // the heading below to hold.
    mover->SetPosition(0.0f, 0.0f);
    EXPECT_EQ(Number(CallOn(mover, nullptr, "mp_potential_step_object", {Real(40), Real(0), Real(8), Real(2)})), 0);
    // Headings are tried outward from the goal's: 0, 350, 10, 340, 20, 330. A step of 8 at 340 or
    // 20 shifts the mover only about 2.7 vertically, still over the 4-high post. At 330 it shifts
    // 4 and clears it, and the turn is just within the limit of 30.
    EXPECT_NEAR(mover->direction, 330.0f, kPlanNear) << "the object's post turns the potential step";
}

TEST_F(Planners, ALinearPathStopsAtAWall)
{
    CInstance* mover = StartRoom({Placed(0, 100001, 0, 0), Placed(1, 100002, 10, 0)});
    const int32_t path = Path_Add();
    EXPECT_EQ(Number(CallOn(mover, nullptr, "mp_linear_path", {Real(path), Real(40), Real(0), Real(4), Real(0)})), 0);
    // From 4 the next point would be 8, where the mover covers 8 to 12 and overlaps the wall at
    // 10. The route ends at its last free point and the call returns 0.
    const std::vector<std::vector<float>> expected = {{0, 0}, {4, 0}};
    EXPECT_EQ(PathPoints(*Path_Get(path)), expected) << "the partial route stays";
    EXPECT_EQ(mover->x, 0.0f);
}

// The places the planner asked about, in order. It is a global because the hook is a plain
// function and cannot capture; a test clears it before use.
std::vector<std::pair<float, float>> g_Tried;

// Refuses every place, which drives the planner through its whole list of headings instead of
// stopping at the first free one.
bool RecordingFreeTest(CInstance*, float x, float y, int32_t, bool)
{
    g_Tried.emplace_back(x, y);
    return false;
}

TEST_F(Planners, ThePotentialStepTriesHeadingsOnBothSidesButNeverBehind)
{
    CInstance* mover = StartRoom({Placed(0, 100001, 100, 100)});
    // A limit of 180 degrees lets no heading be dropped for turning too far, a look-ahead of 1
    // keeps the tested point one step away, and turning on the spot is off so that a failed step
    // leaves the direction alone.
    MP_PotentialSettings(180, 10, 1, false);
    g_Tried.clear();
    MP_SetFreeTest(RecordingFreeTest);
    EXPECT_FALSE(MP_PotentialStep(mover, 200, 100, 10, TARGET_ALL, false));
    // The goal lies due right, so heading 0 comes first, and it is asked about twice. Then come
    // pairs 350, 10, 340, 20 and so on to 190, 170: 36 entries in all. The loop stops short of
    // 180, the heading straight behind.
    std::vector<float> expected = {0, 0};
    for (int32_t m = 10; m < 180; m += 10) {
        expected.push_back(float(360 - m));
        expected.push_back(float(m));
    }
    // Must be an assertion that stops the test: the loop after it indexes g_Tried by the expected
    // size.
    ASSERT_EQ(g_Tried.size(), expected.size()) << "one test of the point ahead per heading";
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(PointDirection(100, 100, g_Tried[i].first, g_Tried[i].second), expected[i], kPlanNear) << i;
    EXPECT_EQ(mover->x, 100.0f);
    EXPECT_EQ(mover->direction, 0.0f) << "no turn on the spot";
}

TEST_F(Planners, ThePotentialStepTurnsWithinItsLimit)
{
    CInstance* mover = StartRoom({Placed(0, 100001, 100, 100), Placed(1, 100002, 104, 100)});
    // The goal lies straight up; the instance faces right, so only 30 degrees of turn are allowed.
    EXPECT_FALSE(MP_PotentialStep(mover, 100, 0, 2, TARGET_ALL, false));
    // The goal needs heading 90 but the limit allows only up to 30, and each heading that near to
    // 0 runs into the wall touching the mover's right side. The mover therefore turns 30 degrees
    // toward the goal and stays in place.
    EXPECT_NEAR(mover->direction, 30.0f, kPlanNear) << "blocked ahead: a turn on the spot";
    EXPECT_EQ(mover->x, 100.0f);
    // Facing the goal already, the mover needs no turn, and moving straight up slides along the
    // wall without overlapping it: y goes from 100 to 98.
    mover->SetDirection(90);
    EXPECT_FALSE(MP_PotentialStep(mover, 100, 0, 2, TARGET_ALL, false));
    EXPECT_NEAR(mover->y, 98.0f, kPlanNear);
    EXPECT_NEAR(mover->direction, 90.0f, kPlanNear);
}

TEST_F(Planners, APotentialPathGoesAroundAWall)
{
    CInstance* mover = StartRoom({Placed(0, 100001, 0, 0), Placed(1, 100002, 20, 0)});
    const int32_t path = Path_Add();
    // The wall blocks the straight line, so the route must be longer than the direct 60; factor 4
    // leaves it up to 240.
    EXPECT_EQ(
        Number(CallOn(mover, nullptr, "mp_potential_path", {Real(path), Real(60), Real(0), Real(2), Real(4), Real(0)})),
        1);
    const CPath& route = *Path_Get(path);
    EXPECT_EQ(route.GetControlPoint(route.GetCount() - 1).x, 60.0f);
    EXPECT_EQ(mover->x, 0.0f);
    // Factor 0.5 would bound the route at 30, while even the straight line to the goal measures
    // 60, so no route can satisfy it.
    EXPECT_EQ(Number(CallOn(mover, nullptr, "mp_potential_path",
                            {Real(path), Real(60), Real(0), Real(2), Real(0.5), Real(0)})),
              0)
        << "a factor below 1";
}

// A planner case that could run for ever runs in a child process, which the
// time limit ends; what the planner gave back is written to standard error.
constexpr unsigned kPlannerTimeLimit = 120;

// One row of the bounded-route table. The goal list has three entries for the linear planner and
// four for the potential one, and is passed on in that order between the path and the check-all
// flag.
struct BoundCase {
    const char* name;
    const char* builtin;
    float x, y;  // where the mover starts
    std::vector<double> goal;  // goal x, goal y, step and, for a potential route, the factor
    // Matched as a regular expression against the child's standard error. The row only borrows the
    // text, so strings built at run time must outlive the table.
    const char* outcome;
};

// The result, the path's points and its first x, and whether the mover is back where it started.
std::string PlannedOutcome(CInstance* mover, int32_t path, const BoundCase& c)
{
    // The path starts with a marker point at (7, 7). A planner that refuses its arguments leaves
    // it there, giving "points 1 first 7"; one that begins a route replaces it, and the first x
    // becomes the mover's start.
    Call("path_clear_points", {Real(path)});
    Call("path_add_point", {Real(path), Real(7), Real(7), Real(100)});
    mover->SetPosition(c.x, c.y);
    std::vector<Val> args = {Real(path)};
    for (const double g : c.goal)
        args.push_back(Real(g));
    args.push_back(Real(0));
    const double result = Number(CallOn(mover, nullptr, c.builtin, args));
    const CPath& route = *Path_Get(path);
    // NaN never equals itself, so two NaNs are taken as the same here; otherwise a mover that
    // started at NaN and was put back there would be reported as moved.
    const auto same = [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    const bool back = same(mover->x, c.x) && same(mover->y, c.y);
    return "result " + std::to_string(int(result)) + " points " + std::to_string(route.GetCount()) + " first " +
        std::to_string(int(route.GetControlPoint(0).x)) + " back " + std::to_string(back);
}

TEST_F(Planners, PathPlannersAlwaysEndWithBoundedRoutes)
{
    // A goal at (100, 100) walled in by blocks from 88 to 112 on every side.
    std::vector<RoomInstanceDesc> placed = {Placed(0, 100001, 0, 0)};
    int32_t id = 100002;
    // Seven blocks along the top and seven along the bottom, 4 apart and 4 wide, leave no gap. The
    // inner test skips 88 and 112 for the side columns, since the rows already hold the corners,
    // so five more go on each side: 24 blocks in all.
    for (int32_t at = 88; at <= 112; at += 4) {
        placed.push_back(Placed(1, id++, at, 88));
        placed.push_back(Placed(1, id++, at, 112));
        if (at > 88 && at < 112) {
            placed.push_back(Placed(1, id++, 88, at));
            placed.push_back(Placed(1, id++, 112, at));
        }
    }
    CInstance* mover = StartRoom(placed);
    const int32_t path = Path_Add();
    // Plans the walled route once at factor 1000 to learn its point count. The table then expects
    // the same count at factor 1e30, which shows that larger factors are cut down to 1000.
    const double walledAt1000 = [&] {
        mover->SetPosition(60, 100);
        MP_PotentialPath(mover, Path_Get(path), 100, 100, 2, 1000, TARGET_ALL, false);
        return double(Path_Get(path)->GetCount());
    }();
    const std::string walled = "result 0 points " + std::to_string(int(walledAt1000)) + " first 60 back 1";
    // A route that runs out of points stops one short of the maximum, because the last place is
    // kept for the goal.
    const std::string capped = "result 0 points " + std::to_string(MP_MAX_PATH_POINTS - 1) + " first 0 back 1";
    // At 40000 neighbouring floats lie about 0.0039 apart, so adding 0.001 changes nothing. The
    // linear planner ends with its start point; the potential one adds 101 points without gaining
    // length before it gives up, 102 with the start. Going 2100 in steps of 0.001 would take about
    // 2.1 million points, past the cap. In the 30,000-step climb the mover first faces right, and
    // turning by at most 30 degrees a step costs one point over the 30001 of a straight climb.
    const BoundCase cases[] = {
        {"linear to a NaN goal", "mp_linear_path", 0, 0, {NAN, 0, 4}, "result 0 points 1 first 7 back 1"},
        {"linear from a NaN place", "mp_linear_path", NAN, 0, {40, 0, 4}, "result 0 points 1 first 7 back 1"},
        {"linear in steps below the resolution",
         "mp_linear_path",
         40000,
         0,
         {50000, 0, 0.001},
         "result 0 points 1 first 40000 back 1"},
        {"linear with a step past its goal's float",
         "mp_linear_path",
         0,
         0,
         {40, 0, INFINITY},
         "result 0 points 1 first 7 back 1"},
        {"linear past the most points", "mp_linear_path", 0, 0, {0, 2100, 0.001}, capped.c_str()},
        {"potential to a NaN goal", "mp_potential_path", 0, 0, {NAN, 0, 4, 2}, "result 0 points 1 first 7 back 1"},
        {"potential from a NaN place", "mp_potential_path", 0, NAN, {40, 0, 4, 2}, "result 0 points 1 first 7 back 1"},
        {"potential with a NaN factor", "mp_potential_path", 0, 0, {40, 0, 4, NAN}, "result 0 points 1 first 7 back 1"},
        {"potential walled in at factor 1e30", "mp_potential_path", 60, 100, {100, 100, 2, 1e30}, walled.c_str()},
        {"potential in steps below the resolution",
         "mp_potential_path",
         40000,
         0,
         {50000, 0, 0.001, 2},
         "result 0 points 102 first 40000 back 1"},
        {"potential free for 30,000 steps",
         "mp_potential_path",
         0,
         0,
         {0, -30000, 1, 2},
         "result 1 points 30002 first 0 back 1"},
    };
    // The "threadsafe" style runs the test binary afresh for each child, which repeats this test
    // up to the case in question, so the setup above must give the same result each time. The flag
    // is global to the process and is put back after the loop.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        // If the planner hangs, the alarm's signal kills the child, which then has no exit code 0,
        // and the case fails instead of blocking the run. _exit skips the fixture's cleanup in the
        // child, and what the planner does there never reaches this process.
        EXPECT_EXIT(
            {
                alarm(kPlannerTimeLimit);
                fprintf(stderr, "%s\n", PlannedOutcome(mover, path, c).c_str());
                _exit(0);
            },
            ::testing::ExitedWithCode(0), c.outcome);
    }
    GTEST_FLAG_SET(death_test_style, style);
    // The walled route must have ended for a reason other than running out of points, or the
    // comparison with factor 1e30 would say nothing about the factor.
    EXPECT_LT(walledAt1000, MP_MAX_PATH_POINTS);
}

// Hook that reports each place as free, so that only the limits on length and points can end a
// route.
bool FreeEverywhere(CInstance*, float, float, int32_t, bool)
{
    return true;
}

// The stream game_save_buffer writes, and the state of one loaded in its place.
std::vector<uint8_t> SavedPlannerStream()
{
    // The buffer grows past its 256 bytes as needed, and its cursor marks how much the save wrote.
    // The bytes are copied out before the buffer is freed.
    const int32_t handle = Buffer_Create(256, BUFFER_GROW, 1);
    Call("game_save_buffer", {Real(handle)});
    const IBuffer* buffer = Buffer_Get(handle);
    std::vector<uint8_t> bytes(buffer->data, buffer->data + buffer->cursor);
    Buffer_Free(handle);
    return bytes;
}

// The builtin only queues the load; Game_ProcessQueuedLoad carries it out, so the buffer has to
// stay alive until that has returned. Instance pointers from before the load must be looked up
// again afterwards.
bool LoadPlannerStream(const std::vector<uint8_t>& bytes)
{
    const int32_t handle = Buffer_Create(int32_t(bytes.size()), BUFFER_GROW, 1);
    Buffer_Get(handle)->WriteBytes(bytes.data(), 1, int32_t(bytes.size()));
    Call("game_load_buffer", {Real(handle)});
    const bool loaded = Game_ProcessQueuedLoad();
    Buffer_Free(handle);
    return loaded;
}

// What each potential planner makes of a goal behind a wall: results, where
// the step left the mover, the route's points.
std::string PotentialOutcomes(CInstance* mover, int32_t path)
{
    const float x = mover->x, y = mover->y, direction = mover->direction;
    std::string shown;
    // Both steps share one argument list: the final 1 is the check-all flag for the first builtin
    // and object 1, the wall, for the second.
    for (const char* step : {"mp_potential_step", "mp_potential_step_object"}) {
        mover->SetPosition(x, y);
        // Written straight to the field, because the direction may be one that SetDirection would
        // not store, such as infinity. It is restored before each planner so that all of them
        // start from the same state.
        mover->direction = direction;
        const double result = Number(CallOn(mover, nullptr, step, {Real(60), Real(2), Real(2), Real(1)}));
        shown += std::string(step) + " " + std::to_string(int(result)) + " at " + std::to_string(mover->x) + "," +
            std::to_string(mover->y) + " heading " + std::to_string(mover->direction) + "; ";
    }
    mover->SetPosition(x, y);
    mover->direction = direction;
    const double result = Number(
        CallOn(mover, nullptr, "mp_potential_path", {Real(path), Real(60), Real(2), Real(2), Real(4), Real(0)}));
    const CPath& route = *Path_Get(path);
    shown += "mp_potential_path " + std::to_string(int(result)) + " points " + std::to_string(route.GetCount());
    // Lists each point, so that comparing two of these strings compares the whole routes and not
    // just their lengths.
    for (int32_t i = 0; i < route.GetCount(); ++i)
        shown += " " + std::to_string(route.GetControlPoint(i).x) + "," + std::to_string(route.GetControlPoint(i).y);
    return shown;
}

// Each potential planner's calls on a loaded direction take milliseconds;
// more than this is a planner that does not end.
constexpr unsigned kLoadedPlanTimeLimit = 20;

// A direction a saved game holds is loaded as the stream has it, also one
// the setter never gives (infinite, or far past a turn); each potential
// planner still returns at once. A loaded 270 plans as a set one.
TEST_F(Planners, PotentialPlannersEndWhateverDirectionALoadGave)
{
    CInstance* mover = StartRoom({Placed(0, 100001, 0, 0), Placed(1, 100002, 20, 0)});
    const int32_t path = Path_Add();
    // 123.25 is exact in binary, which makes its four bytes a marker that can be searched for in
    // the saved stream.
    mover->SetDirection(123.25f);
    const std::vector<uint8_t> saved = SavedPlannerStream();
    const float marker = 123.25f;
    std::vector<size_t> found;
    for (size_t at = 0; at + sizeof(marker) <= saved.size(); ++at)
        if (memcmp(saved.data() + at, &marker, sizeof(marker)) == 0)
            found.push_back(at);
    // Exactly one match means the bytes patched below are the mover's direction; with a second
    // match the patch might land in some other value.
    ASSERT_EQ(found.size(), 1u);
    // Patches the marker in a fresh copy of the saved stream, loads it and looks the mover up
    // anew. The position comes back with it, so each call starts from the room as it was saved.
    auto loadedWith = [&](float direction) {
        std::vector<uint8_t> changed = saved;
        memcpy(changed.data() + found[0], &direction, sizeof(direction));
        EXPECT_TRUE(LoadPlannerStream(changed));
        return Instance_FindById(100001);
    };

    mover->SetDirection(270.0f);
    // Has to be taken before the first load, while the original mover pointer may still be used.
    const std::string set270 = PotentialOutcomes(mover, path);
    CInstance* loaded = loadedWith(270.0f);
    EXPECT_EQ(loaded->direction, 270.0f);
    EXPECT_EQ(PotentialOutcomes(loaded, path), set270);

    for (const float direction : {INFINITY, -INFINITY, 1e10f})
        EXPECT_EQ(loadedWith(direction)->direction, direction) << "the load keeps what the stream holds";
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The result may be 0 or 1 for these directions; what counts is that each planner returns and
    // the child prints all three lines before the alarm. The plus sign in 1e+10 is escaped because
    // the text is a regular expression.
    EXPECT_EXIT(
        {
            alarm(kLoadedPlanTimeLimit);
            for (const float direction : {INFINITY, -INFINITY, 1e10f})
                fprintf(stderr, "%g: %s\n", direction, PotentialOutcomes(loadedWith(direction), path).c_str());
            _exit(0);
        },
        ::testing::ExitedWithCode(0),
        "inf: .*mp_potential_path [01] points.*\n-inf: .*mp_potential_path [01] points.*\n1e\\+10: .*"
        "mp_potential_path [01] points");
    GTEST_FLAG_SET(death_test_style, style);
}

// The route the potential steps make, as the path planner made it before it
// remembered places: a point after every step until the goal is within a
// step, the length passes its bound, the points run out or the route stalls.
float DistanceToGoal(const CInstance* mover, float goalX, float goalY)
{
    const float dx = goalX - mover->x, dy = goalY - mover->y;
    return std::sqrt(dx * dx + dy * dy);
}

// Reference for MP_PotentialPath: it calls the single step repeatedly and applies the planner's
// limits itself, with no shortcut for a route that repeats. It returns whether the goal was
// reached, leaves a partial route on failure, and puts position and direction back, so that the
// real planner can start from the same state.
bool StepwisePotentialRoute(CInstance* mover, CPath* route, float goalX, float goalY, float step, float factor)
{
    const float x = mover->x, y = mover->y, direction = mover->direction;
    route->Clear();
    route->SetKind(PATH_KIND_STRAIGHT);
    route->SetClosed(false);
    route->AddPoint(x, y, 100.0f);
    // The factor is capped at 1000, so a goal 100 away allows a route of at most 100000 whatever
    // larger factor is given.
    const float most = DistanceToGoal(mover, goalX, goalY) * std::min(factor, 1000.0f);
    float longest = 0.0f;
    bool found = false;
    // The count is kept below the maximum less one, so the goal can still be appended. Up to 100
    // steps in a row may fail to lengthen the route, as turns on the spot do; the 101st ends it.
    for (int32_t stalled = 0; stalled <= 100 && route->GetCount() < MP_MAX_PATH_POINTS - 1;) {
        // Measured before the step is taken: a goal within reach counts as found even when
        // something stands on it and the step cannot move there.
        const bool within = DistanceToGoal(mover, goalX, goalY) <= step;
        MP_PotentialStep(mover, goalX, goalY, step, TARGET_ALL, false);
        if (within || (mover->x == goalX && mover->y == goalY)) {
            route->AddPoint(goalX, goalY, 100.0f);
            found = true;
            break;
        }
        route->AddPoint(mover->x, mover->y, 100.0f);
        const float length = route->GetLength();
        if (length > most)
            break;
        // Compared with the greatest length so far, not the previous one, so the stall counter
        // resets only on real progress.
        stalled = length > longest ? 0 : stalled + 1;
        longest = std::max(longest, length);
    }
    mover->SetPosition(x, y);
    mover->SetDirection(direction);
    return found;
}

// A goal inside a wall, out of every route's reach: the route goes round the
// wall, drifting lap by lap, until it comes back exactly to a place and
// heading it had; it fails there, long before its length bound, and puts
// the mover back. A free goal as far is found.
TEST_F(Planners, AWalledGoalFailsWhereItsRouteComesRound)
{
    CInstance* mover = StartRoom({Placed(0, 100001, 0, 20), Placed(1, 100002, 1200, 0)});
    std::vector<uint32_t> pixels(40 * 40, kOpaque);
    const int32_t wall = Sprite_AddEmpty();
    Sprite_Get(wall)->LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), 40, 40, 1, false, true, false, 0,
                                     0, true);
    // Replaces the 4 x 4 block from StartRoom, so the wall now covers 1200 to 1240 across and 0 to
    // 40 down, with the goal at (1220, 10) well inside.
    Instance_FindById(100002)->SetSpriteIndex(wall);
    CPath* route = Path_Get(Path_Add());
    // This free goal is about 1200 away and the walled one about 1220, so its point count shows
    // roughly what it takes just to get to the wall. The second plan overwrites the same path,
    // which is why the count is saved first.
    ASSERT_TRUE(MP_PotentialPath(mover, route, 1180, -200, 2, 1000, TARGET_ALL, false));
    const int32_t free = route->GetCount();
    EXPECT_FALSE(MP_PotentialPath(mover, route, 1220, 10, 2, 1000, TARGET_ALL, false));
    EXPECT_GT(route->GetCount(), free) << "the route reached the wall and went round it";
    EXPECT_LT(route->GetCount(), 40000) << "against the 2^20 points of its length bound";
    EXPECT_EQ(mover->x, 0.0f);
    EXPECT_EQ(mover->y, 20.0f);
}

// Routes that go round obstacles many times close to their old tracks, even
// through the same pixels at the same headings, and then leave them, are
// found point for point as the steps make them: only an exact return ends a
// route.
TEST_F(Planners, RoutesThatGoRoundAndLeaveAreFoundAsTheStepsMakeThem)
{
    // Position and size of each obstacle; every one gets a sprite of its own size in place of the
    // common 4 x 4 block.
    struct Box {
        int32_t x, y, w, h;
    };
    const Box boxes[] = {
        {155, 114, 25, 48}, {55, 176, 37, 23},  {153, 129, 13, 16}, {124, 225, 27, 66}, {399, 43, 44, 9},
        {207, 36, 12, 18},  {386, 339, 67, 21}, {59, 315, 46, 51},  {435, 99, 8, 58},   {319, 383, 25, 36},
        {34, 249, 44, 26},  {15, 183, 22, 63},  {83, 265, 22, 21},  {215, 285, 67, 24}, {64, 348, 15, 59},
        {268, 254, 15, 19}, {393, 31, 32, 43},  {500, 129, 18, 37}, {22, 119, 23, 47},  {385, 225, 58, 38},
        {326, 198, 41, 55}, {430, 49, 16, 35},  {217, 351, 46, 21}, {371, 58, 38, 44},  {250, 224, 46, 12},
        {545, 91, 42, 36},  {371, 225, 46, 24}, {433, 212, 34, 32}, {534, 266, 15, 42},
    };
    std::vector<RoomInstanceDesc> placed = {Placed(0, 100001, 379, 366)};
    for (const Box& b : boxes)
        placed.push_back(Placed(1, int32_t(100002 + placed.size() - 1), b.x, b.y));
    CInstance* mover = StartRoom(placed);
    for (size_t i = 0; i < std::size(boxes); ++i) {
        std::vector<uint32_t> pixels(size_t(boxes[i].w * boxes[i].h), kOpaque);
        const int32_t sprite = Sprite_AddEmpty();
        Sprite_Get(sprite)->LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), boxes[i].w, boxes[i].h, 1,
                                           false, true, false, 0, 0, true);
        Instance_FindById(int32_t(100002 + i))->SetSpriteIndex(sprite);
    }
    // The route depends on the starting heading. The stepwise run puts it back when done, so the
    // planner run after it starts from 71 as well.
    mover->SetDirection(71);
    CPath* planned = Path_Get(Path_Add());
    CPath* stepped = Path_Get(Path_Add());
    ASSERT_TRUE(StepwisePotentialRoute(mover, stepped, 415, 208, 1, 50));
    // The goal is about 162 away, so a direct route in steps of 1 would need some 160 points. More
    // than 5000 proves that the route circles, while factor 50 still allows a length of about
    // 8100.
    EXPECT_GT(stepped->GetCount(), 5000) << "the steps go round for a while";
    ASSERT_TRUE(MP_PotentialPath(mover, planned, 415, 208, 1, 50, TARGET_ALL, false));
    EXPECT_EQ(PathPoints(*planned), PathPoints(*stepped));
}

// Steps of 1 along x to a goal the last step reaches: a route of the most
// points a planner writes, the goal's included, is found; one a step longer
// fails without writing a point past them.
TEST_F(Planners, ARouteOfTheMostPointsIsFoundAndOneLongerFails)
{
    CInstance* mover = StartRoom({Placed(0, 100001, 0, 0)});
    MP_SetFreeTest(FreeEverywhere);
    const int32_t path = Path_Add();
    // Let N be the maximum. A goal at N - 1 takes points 0 to N - 1, exactly N. A goal at N would
    // need N + 1, so that route stops at N - 1 points, with the place kept for the goal unused.
    // Factor 2 keeps the length bound out of the way.
    const struct {
        bool potential;
        float goal;
        bool found;
        int32_t points;
    } cases[] = {
        {false, float(MP_MAX_PATH_POINTS - 1), true, MP_MAX_PATH_POINTS},
        {false, float(MP_MAX_PATH_POINTS), false, MP_MAX_PATH_POINTS - 1},
        {true, float(MP_MAX_PATH_POINTS - 1), true, MP_MAX_PATH_POINTS},
        {true, float(MP_MAX_PATH_POINTS), false, MP_MAX_PATH_POINTS - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.potential ? "potential" : "linear") + " to " + std::to_string(c.goal));
        const bool found = c.potential ? MP_PotentialPath(mover, Path_Get(path), c.goal, 0, 1, 2, TARGET_ALL, false)
                                       : MP_LinearPath(mover, Path_Get(path), c.goal, 0, 1, TARGET_ALL, false);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(Path_Get(path)->GetCount(), c.points);
    }
}

// Settings that are not all finite are refused: a rotation of infinity
// would turn the instance to a direction that is not a number.
TEST_F(Planners, SettingsThatAreNotFiniteAreRefused)
{
    StartRoom({});
    // Valid settings to start from, each different from the refused values. A refused call must
    // change none of the four, including the on-spot flag, which the later calls pass as 0.
    Call("mp_potential_settings", {Real(45), Real(5), Real(2), Real(1)});
    Call("mp_potential_settings", {Real(INFINITY), Real(10), Real(3), Real(0)});
    Call("mp_potential_settings", {Real(30), Real(NAN), Real(3), Real(0)});
    // 1e300 is finite as a double but too large for a float, so it would be stored as infinity;
    // the check has to cover the converted value.
    Call("mp_potential_settings", {Real(30), Real(10), Real(1e300), Real(0)});
    const MPPotentialSettings s = MP_GetPotentialSettings();
    EXPECT_EQ(s.maxRotation, 45.0f);
    EXPECT_EQ(s.rotationStep, 5.0f);
    EXPECT_EQ(s.ahead, 2.0f);
    EXPECT_TRUE(s.onSpot);
}

TEST_F(Planners, SettingsAreRaisedToOne)
{
    StartRoom({});
    // The three numbers each have a lower limit of 1; the on-spot flag is not a number to be
    // raised and stays off.
    Call("mp_potential_settings", {Real(0), Real(0), Real(0), Real(0)});
    const MPPotentialSettings s = MP_GetPotentialSettings();
    EXPECT_EQ(s.maxRotation, 1.0f);
    EXPECT_EQ(s.rotationStep, 1.0f);
    EXPECT_EQ(s.ahead, 1.0f);
    EXPECT_FALSE(s.onSpot);
}

TEST_F(Planners, AMissingPathIsReportedAndGivesUndefined)
{
    CInstance* mover = StartRoom({Placed(0, 100001, 0, 0)});
    const int32_t path = Path_Add();
    Path_Delete(path);
    // The grid is valid, so the missing path is the only thing mp_grid_path can complain of.
    const int32_t grid = MP_GridCreate(0, 0, 4, 4, 10, 10);
    for (const char* name : {"mp_linear_path", "mp_potential_path"}) {
        const Val result = CallOn(mover, nullptr, name, {Real(path), Real(5), Real(5), Real(1), Real(2), Real(0)});
        EXPECT_EQ(result.Kind(), VALUE_UNDEFINED) << name;
    }
    const Val result = Call("mp_grid_path", {Real(grid), Real(path), Real(1), Real(1), Real(5), Real(5), Real(0)});
    EXPECT_EQ(result.Kind(), VALUE_UNDEFINED);
    // Exactly one message for each of the three calls: a planner that reported twice or went on
    // after the error would show up here.
    EXPECT_EQ(errors.Messages(), std::vector<std::string>(3, "Trying to assign to a non-existing path."));
}

TEST_F(Planners, InstancesBlockTheCellsTheyCover)
{
    StartRoom({Placed(1, 100002, 20, 0), Placed(1, 100003, 38, 18)});
    const int32_t grid = int32_t(
        Number(Call("mp_grid_create", {Real(0), Real(0), Real(5), Real(5), Real(10), Real(10)})));
    Call("mp_grid_add_instances", {Real(grid), Real(1), Real(0)});
    std::vector<std::pair<int32_t, int32_t>> blocked;
    for (int32_t h = 0; h < 5; ++h)
        for (int32_t v = 0; v < 5; ++v)
            if (MP_GridGetCell(grid, h, v) == MP_CELL_BLOCKED)
                blocked.emplace_back(h, v);
    // Cells are 10 x 10. The block at (20, 0) lies inside column 2, row 0. The one at (38, 18)
    // reaches to 42 and 22, so it straddles columns 3 and 4 and rows 1 and 2 and blocks four
    // cells. The order matches the loops above, column first.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{2, 0}, {3, 1}, {3, 2}, {4, 1}, {4, 2}};
    EXPECT_EQ(blocked, expected);
}

// A position that is not a number covers no cell, nor does one so far past
// the grid that its cells are beyond the int range.
TEST_F(Planners, InstancesAtNoNumberOrFarOffBlockNoCellOrTheEdge)
{
    StartRoom({Placed(1, 100002, 20, 0)});
    struct Place {
        float x, y;
        int32_t blocked;
    };
    // The finite extremes matter as much as NaN and infinity: 1e30 divided by a cell size of 10
    // still does not fit an int, so the range has to be dealt with before any conversion to a cell
    // index.
    const Place places[] = {{std::nanf(""), 0, 0}, {0, std::nanf(""), 0}, {1e30f, 0, 0},
                            {-1e30f, 0, 0},        {INFINITY, 0, 0},      {20, -1e30f, 0}};
    for (const Place& place : places) {
        const int32_t grid = int32_t(
            Number(Call("mp_grid_create", {Real(0), Real(0), Real(5), Real(5), Real(10), Real(10)})));
        CInstance* instance = Instance_FindById(100002);
        instance->x = place.x;
        instance->y = place.y;
        // The fields are written directly, so the box must be marked stale by hand; otherwise the
        // grid could use the one from (20, 0), which covers a cell.
        instance->instanceFlags |= INSTANCE_FLAG_BBOX_DIRTY;
        Call("mp_grid_add_instances", {Real(grid), Real(1), Real(0)});
        int32_t blocked = 0;
        for (int32_t h = 0; h < 5; ++h)
            for (int32_t v = 0; v < 5; ++v)
                blocked += MP_GridGetCell(grid, h, v) == MP_CELL_BLOCKED ? 1 : 0;
        EXPECT_EQ(blocked, place.blocked) << place.x << ", " << place.y;
        Call("mp_grid_destroy", {Real(grid)});
    }
}

// Grid tests need no room or instances. Freeing the grids after each test also empties the handle
// table, which the tests that expect handle 0 first depend on.
class Grids : public ::testing::Test {
protected:
    void SetUp() override { RegisterGameFamilies(); }

    void TearDown() override
    {
        MP_GridFreeAll();
        Path_FreeAll();
    }
};

TEST_F(Grids, CreateRefusesEmptyAndHugeGrids)
{
    struct Case {
        int32_t hcells, vcells, width, height;
    };
    // 8193 x 8193 is 67,125,249 cells, which fits an int but is refused as too many. 65536 x 65536
    // is 2^32, which becomes 0 in 32 bits, so a size check done on a 32-bit product would miss it.
    for (const Case& c : std::vector<Case>{{0, 1, 1, 1},
                                           {1, 0, 1, 1},
                                           {1, 1, 0, 1},
                                           {1, 1, 1, 0},
                                           {-3, 1, 1, 1},
                                           {8193, 8193, 1, 1},
                                           {65536, 65536, 1, 1}})
        EXPECT_EQ(MP_GridCreate(0, 0, c.hcells, c.vcells, c.width, c.height), -1)
            << c.hcells << " x " << c.vcells << " cells of " << c.width << " x " << c.height;
    // The refused calls used up no handle, so the first grid that is made gets 0.
    EXPECT_EQ(MP_GridCreate(0, 0, 1, 1, 1, 1), 0);
}

TEST_F(Grids, DestroyedSlotsAreReused)
{
    EXPECT_EQ(MP_GridCreate(0, 0, 2, 2, 8, 8), 0);
    EXPECT_EQ(MP_GridCreate(0, 0, 2, 2, 8, 8), 1);
    EXPECT_EQ(MP_GridCreate(0, 0, 2, 2, 8, 8), 2);
    MP_GridDestroy(1);
    MP_GridDestroy(2);
    int32_t last = 0, table = 0;
    // One grid is alive and the highest live handle is 0, yet the table keeps its three slots. The
    // next grid takes the lowest free slot, 1, rather than the one freed last.
    EXPECT_EQ(MP_GridCount(&last, &table), 1);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(table, 3);
    EXPECT_EQ(MP_GridCreate(0, 0, 2, 2, 8, 8), 1);
    // A missing grid and a cell outside the grid both give -1, the same value a blocked cell has,
    // so callers cannot tell them apart by the result.
    EXPECT_EQ(MP_GridGetCell(7, 0, 0), -1);
    EXPECT_EQ(MP_GridGetCell(1, 2, 0), -1);
    EXPECT_EQ(MP_GridGetCell(1, 1, 1), 0);
}

TEST_F(Grids, RectanglesDivideTowardZero)
{
    const int32_t grid = MP_GridCreate(0, 0, 4, 4, 11, 11);
    // Integer division drops the fraction: -5 / 11 and -1 / 11 are both 0, not -1, so a rectangle
    // wholly left of the grid still marks column 0.
    MP_GridAddRectangle(grid, -5, 0, -1, 0);
    EXPECT_EQ(MP_GridGetCell(grid, 0, 0), -1) << "just left of the grid is column 0";
    MP_GridClearAll(grid);
    // 10 / 11 is column 0 and 12 / 11 is row 1; rounding 10.9 to 11 would have marked column 1
    // instead.
    Call("mp_grid_add_rectangle", {Real(grid), Real(10.9), Real(12), Real(10.9), Real(12)});
    EXPECT_EQ(MP_GridGetCell(grid, 0, 1), -1) << "10.9 is read as 10";
    EXPECT_EQ(MP_GridGetCell(grid, 1, 1), 0);
    // The corners come in reverse order and lie far outside; they are put in order and clipped,
    // and the whole grid is blocked.
    MP_GridAddRectangle(grid, 100, 100, -100, -100);
    for (int32_t h = 0; h < 4; ++h)
        EXPECT_EQ(MP_GridGetCell(grid, h, 3), -1);
    // x from 0 to 11 covers columns 0 and 1, as 11 / 11 is 1, so column 2 stays blocked.
    MP_GridClearRectangle(grid, 0, 0, 11, 0);
    EXPECT_EQ(MP_GridGetCell(grid, 1, 0), 0);
    EXPECT_EQ(MP_GridGetCell(grid, 2, 0), -1);
}

TEST_F(Grids, CopyingIntoADsGridOfAnotherSizeIsReported)
{
    ErrorCapture errors;
    const int32_t grid = MP_GridCreate(0, 0, 2, 3, 8, 8);
    MP_GridAddCell(grid, 1, 2);
    // Has the same six cells as the 2 x 3 grid but the other way round, so comparing cell totals
    // would not be enough to refuse it.
    const int32_t wrong = DsGrid_Create(3, 2);
    const int32_t right = DsGrid_Create(2, 3);
    MP_GridToDsGrid(grid, wrong);
    MP_GridToDsGrid(grid, 999);
    EXPECT_EQ(errors.Messages(),
              (std::vector<std::string>{"Error, grid sizes do not match (mp_grid_to_ds_grid) ",
                                        "Invalid source or destination grid"}));
    int32_t count = 0;
    CDS_Grid* ds = DS_GetGridTable(&count)[right];
    MP_GridToDsGrid(grid, right);
    // The copied cells keep the grid's own values: -1 for the blocked one and 0 for a free one.
    EXPECT_EQ(ds->Cell(1, 2)->real, -1.0);
    EXPECT_EQ(ds->Cell(0, 2)->real, 0.0);
}

TEST_F(Grids, SameCellPathIsTheTwoExactPoints)
{
    const int32_t grid = MP_GridCreate(0, 0, 4, 4, 10, 10);
    const int32_t path = Path_Add();
    EXPECT_TRUE(MP_GridPathByIndex(grid, Path_Get(path), 1, 2, 8, 9, true));
    // Both points lie in cell (0, 0), so there are no cells to walk through, and the route still
    // gets both ends rather than a single point.
    const std::vector<std::vector<float>> expected = {{1, 2}, {8, 9}};
    EXPECT_EQ(PathPoints(*Path_Get(path)), expected);
    EXPECT_FALSE(MP_GridPathByIndex(grid + 1, Path_Get(path), 1, 2, 8, 9, true));
    // With four columns of 10, x = 40 falls in column 4, just past the last one.
    EXPECT_FALSE(MP_GridPathByIndex(grid, Path_Get(path), 1, 2, 40, 9, true)) << "goal outside";
}

TEST_F(Grids, DiagonalsNeverCutABlockedCorner)
{
    // . #
    // . .   from the top-left to the bottom-right goes down first.
    const int32_t grid = MP_GridCreate(0, 0, 2, 2, 10, 10);
    MP_GridAddCell(grid, 1, 0);
    const int32_t path = Path_Add();
    ASSERT_TRUE(MP_GridPathByIndex(grid, Path_Get(path), 2, 2, 17, 17, true));
    // The ends are the exact points asked for, while the cell between them, column 0 and row 1,
    // contributes its centre (5, 15). Going right first is impossible, and the diagonal would pass
    // the blocked corner.
    const std::vector<std::vector<float>> expected = {{2, 2}, {5, 15}, {17, 17}};
    EXPECT_EQ(PathPoints(*Path_Get(path)), expected);
    MP_GridClearAll(grid);
    ASSERT_TRUE(MP_GridPathByIndex(grid, Path_Get(path), 2, 2, 17, 17, true));
    EXPECT_EQ(Path_Get(path)->GetCount(), 2) << "one diagonal step";
    ASSERT_TRUE(MP_GridPathByIndex(grid, Path_Get(path), 2, 2, 17, 17, false));
    EXPECT_EQ(Path_Get(path)->GetCount(), 3);
}

// A grid from text rows: '#' blocked.
int32_t GridFrom(const std::vector<std::string>& rows, int32_t cell)
{
    // The first row sets the width, so there must be at least one row and all must be equally
    // long. Text is indexed row first and the grid column first, hence the swapped h and v below.
    const int32_t grid = MP_GridCreate(0, 0, int32_t(rows[0].size()), int32_t(rows.size()), cell, cell);
    for (size_t v = 0; v < rows.size(); ++v)
        for (size_t h = 0; h < rows[v].size(); ++h)
            if (rows[v][h] == '#')
                MP_GridAddCell(grid, int32_t(h), int32_t(v));
    return grid;
}

// Fewest 4-connected steps between two cells, -1 when none.
int32_t ShortestSteps(const CGrid& grid, int32_t a, int32_t b, int32_t c, int32_t d)
{
    // Cells are stored column by column, at h * vcellCount + v. The distances live in a separate
    // array, where -1 means not yet seen, so the grid itself is left untouched. A blocked start or
    // goal needs care from the caller: the start cell is not checked.
    std::vector<int32_t> distance(grid.cells.size(), -1);
    std::deque<std::pair<int32_t, int32_t>> queue{{a, b}};
    distance[size_t(a * grid.vcellCount + b)] = 0;
    while (!queue.empty()) {
        const auto [h, v] = queue.front();
        queue.pop_front();
        const int32_t here = distance[size_t(h * grid.vcellCount + v)];
        if (h == c && v == d)
            return here;
        for (const auto& [dh, dv] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
            const int32_t nh = h + dh, nv = v + dv;
            if (nh < 0 || nv < 0 || nh >= grid.hcellCount || nv >= grid.vcellCount)
                continue;
            const size_t at = size_t(nh * grid.vcellCount + nv);
            if (grid.cells[at] == -1 || distance[at] >= 0)
                continue;
            // Marked when queued, not when taken out, so no cell enters the queue twice; the first
            // distance a cell gets is its smallest.
            distance[at] = here + 1;
            queue.emplace_back(nh, nv);
        }
    }
    return -1;
}

// Each move goes to a free neighbour, and a diagonal only past two free sides.
void ExpectLegalMoves(const CPath& route, const std::vector<std::string>& rows, int32_t cell, bool diagonal,
                      int32_t round)
{
    // Dividing a point by the cell size gives back its cell, for the exact end points as well as
    // for centres. The sum alone would let a diagonal search jump two cells along one axis, so
    // each axis is checked too. The assertions leave this helper only, not the calling test.
    for (int32_t i = 1; i < route.GetCount(); ++i) {
        const int32_t h0 = int32_t(route.GetControlPoint(i - 1).x) / cell;
        const int32_t v0 = int32_t(route.GetControlPoint(i - 1).y) / cell;
        const int32_t h1 = int32_t(route.GetControlPoint(i).x) / cell;
        const int32_t v1 = int32_t(route.GetControlPoint(i).y) / cell;
        ASSERT_LE(std::abs(h1 - h0) + std::abs(v1 - v0), diagonal ? 2 : 1) << "round " << round;
        ASSERT_LE(std::abs(h1 - h0), 1);
        ASSERT_LE(std::abs(v1 - v0), 1);
        ASSERT_NE(rows[size_t(v1)][size_t(h1)], '#');
        // For a diagonal from (h0, v0) to (h1, v1) the two cells beside it are (h1, v0) and (h0,
        // v1), and both must be free.
        if (h0 != h1 && v0 != v1) {
            EXPECT_NE(rows[size_t(v0)][size_t(h1)], '#') << "round " << round << ", move " << i;
            EXPECT_NE(rows[size_t(v1)][size_t(h0)], '#') << "round " << round << ", move " << i;
        }
    }
}

// Two cells of the wave before the goal's lie diagonally next to it; the
// walk back takes the one whose sides are free.
TEST_F(Grids, TheWalkBackNeverCutsACorner)
{
    const std::vector<std::string> rows = {"....#..", "....#.#", ".#.#...", ".#....#", "....#..", "#......",
                                           "...#.#.", "#..#...", ".#...#.", "###..#.", "....#.#", ".#....#"};
    const int32_t grid = GridFrom(rows, 8);
    const int32_t path = Path_Add();
    // Starts in column 6, row 0 and ends in column 3, row 9, each a few units inside its 8-wide
    // cell.
    ASSERT_TRUE(MP_GridPathByIndex(grid, Path_Get(path), 6 * 8 + 1, 2, 3 * 8 + 5, 9 * 8 + 6, true));
    ExpectLegalMoves(*Path_Get(path), rows, 8, true, 0);
}

TEST_F(Grids, SearchesOnRandomGridsAgreeWithABreadthFirstSearch)
{
    constexpr int32_t kCell = 8;
    // The fixed seed gives the same 300 grids on every run, so a failing round number can be
    // reproduced.
    std::mt19937 random(1234);
    const int32_t path = Path_Add();
    for (int32_t round = 0; round < 300; ++round) {
        const int32_t w = 1 + int32_t(random() % 12), h = 1 + int32_t(random() % 12);
        std::vector<std::string> rows(size_t(h), std::string(size_t(w), '.'));
        for (auto& row : rows)
            for (char& cell : row)
                cell = random() % 100 < 30 ? '#' : '.';
        const int32_t grid = GridFrom(rows, kCell);
        const CGrid& g = *MP_GridGet(grid);
        const int32_t a = int32_t(random() % uint32_t(w)), b = int32_t(random() % uint32_t(h));
        const int32_t c = int32_t(random() % uint32_t(w)), d = int32_t(random() % uint32_t(h));
        // The search uses the grid's own cells for its marks, so a copy is kept to check that they
        // are put back whether or not a route was found.
        const std::vector<int32_t> before = g.cells;
        const int32_t steps = ShortestSteps(g, a, b, c, d);
        const bool diagonal = round % 2 == 1;
        // Different offsets within the cells keep the start and goal points apart even when both
        // fall in the same cell.
        const int32_t sx = a * kCell + 1, sy = b * kCell + 2, gx = c * kCell + 5, gy = d * kCell + 6;
        const bool found = MP_GridPath(MP_GridGet(grid), Path_Get(path), sx, sy, gx, gy, diagonal);
        EXPECT_EQ(g.cells, before) << "cells reset after the search, round " << round;
        const bool blocked = rows[size_t(b)][size_t(a)] == '#' || rows[size_t(d)][size_t(c)] == '#';
        // One reference serves both modes: a diagonal is allowed only when both side cells are
        // free, so whatever it reaches can also be reached in two straight moves. Blocked ends are
        // tested separately because the reference search does not look at its start cell.
        ASSERT_EQ(found, !blocked && steps >= 0) << "round " << round;
        if (!found) {
            MP_GridDestroy(grid);
            continue;
        }
        const CPath& route = *Path_Get(path);
        const int32_t points = route.GetCount();
        EXPECT_EQ(route.GetControlPoint(0).x, float(sx));
        EXPECT_EQ(route.GetControlPoint(points - 1).y, float(gy));
        // A route of n straight moves has n + 1 points. Zero steps is left out because a route
        // within one cell still has two points, and with diagonals the route may be shorter than
        // the reference.
        if (!diagonal && steps > 0) {
            EXPECT_EQ(points, steps + 1) << "round " << round;
        }
        ExpectLegalMoves(route, rows, kCell, diagonal, round);
        MP_GridDestroy(grid);
    }
}

}  // namespace
