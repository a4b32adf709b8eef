// The path builtins through the builtin table, and instances following
// writer-made paths with path_start.
#include <cmath>

#include "Files/Function/Resource/Resource_Register.h"
#include "Files/Path/Path.h"
#include "Files/Path/Path_Load.h"
#include "Files/Path/Path_Table.h"
#include "Files/Run/Run_Step.h"
#include "tests/support/GameFnsTestSupport.h"
#include "tests/support/InstancesTestSupport.h"
#include "tests/support/PathTestSupport.h"

namespace {

using namespace lxdata;

// Tolerance for results that pass through rotation, square roots or summed steps. Values such as
// 5, 4.5 or 100 are compared exactly instead, so a looser match there would hide a change.
constexpr float kBuiltinNear = 1e-3f;
// Event number under EVENT_OTHER that the walker logs as "end"; the tests read that log to count
// how often a path's end was reached.
constexpr int32_t kPathEndedEvent = 8;

class PathBuiltinsTest : public PathFamilyTest {
protected:
    // A straight open path through the points.
    static int32_t NewPath(std::initializer_list<std::pair<double, double>> points)
    {
        // Builtins give numbers back as reals, hence the cast. In a test that starts no paths of
        // its own, the first call here gives path 0 and later ones count up from there.
        const int32_t path = int32_t(Number(Call("path_add")));
        // The expected lengths count no segment back to the first point: (3, 4) to (6, 8) is 5
        // long when open, and would be 10 if closed.
        Call("path_set_closed", {Real(path), Real(0)});
        // Speed 100 leaves the speed given to path_start as it is: 25 moves an instance 25 pixels
        // a step.
        for (const auto& [x, y] : points)
            Call("path_add_point", {Real(path), Real(x), Real(y), Real(100)});
        return path;
    }
};

TEST_F(PathBuiltinsTest, GettersOfUnknownPathsAndPoints)
{
    const int32_t path = NewPath({{3, 4}, {6, 8}});
    // Points count from 0, so with two points index 2 is the first one past the end. That gives 0,
    // while an unknown path gives -1 for the same getter.
    EXPECT_EQ(Number(Call("path_get_point_x", {Real(path), Real(2)})), 0) << "n equal to the count";
    EXPECT_EQ(Number(Call("path_get_point_y", {Real(path), Real(1)})), 8);
    EXPECT_EQ(Number(Call("path_get_point_x", {Real(9), Real(0)})), -1);
    // The answer for an unknown path differs by getter: closed gives 0, while kind, speed and
    // point x give -1 and the name is undefined.
    EXPECT_EQ(Number(Call("path_get_closed", {Real(9)})), 0);
    EXPECT_EQ(Number(Call("path_get_kind", {Real(9)})), -1);
    EXPECT_EQ(Number(Call("path_get_length", {Real(path)})), 5);
    EXPECT_EQ(Number(Call("path_get_number", {Real(path)})), 2);
    // Position is a share of the length from 0 to 1, so 0.5 lies halfway between x 3 and x 6.
    EXPECT_EQ(Number(Call("path_get_x", {Real(path), Real(0.5)})), 4.5);
    EXPECT_EQ(Number(Call("path_get_speed", {Real(9), Real(0.5)})), -1);
    EXPECT_EQ(Number(Call("path_exists", {Real(path)})), 1);
    EXPECT_EQ(Show(Call("path_get_name", {Real(9)})), "<undefined>");
    // A precision past the upper limit is held at 8, neither refused nor reported.
    Call("path_set_precision", {Real(path), Real(12)});
    EXPECT_EQ(Number(Call("path_get_precision", {Real(path)})), 8);
    EXPECT_TRUE(errors.Messages().empty());
}

TEST_F(PathBuiltinsTest, RotatingTurnsAboutTheCentre)
{
    // The centre is (5, 0). Turning by 90 takes the first point's offset (-5, 0) to (0, 5) and the
    // second's (5, 0) to (0, -5), which is anticlockwise on a screen where y grows downwards.
    const int32_t path = NewPath({{0, 0}, {10, 0}});
    Call("path_rotate", {Real(path), Real(90)});
    EXPECT_NEAR(Number(Call("path_get_point_x", {Real(path), Real(0)})), 5, kBuiltinNear);
    EXPECT_NEAR(Number(Call("path_get_point_y", {Real(path), Real(0)})), 5, kBuiltinNear);
    EXPECT_NEAR(Number(Call("path_get_point_x", {Real(path), Real(1)})), 5, kBuiltinNear);
    EXPECT_NEAR(Number(Call("path_get_point_y", {Real(path), Real(1)})), -5, kBuiltinNear);
    // The centre still has y 0 after the turn, so doubling y takes the second point from -5 to
    // -10.
    Call("path_rescale", {Real(path), Real(1), Real(2)});
    EXPECT_NEAR(Number(Call("path_get_point_y", {Real(path), Real(1)})), -10, kBuiltinNear);
}

// One misuse of a builtin: the call, the messages it must report in this order, and its result. An
// empty message list means the call has to stay silent.
struct MessageCase {
    const char* name;
    const char* builtin;
    std::vector<double> args;
    std::vector<std::string> messages;
    // NaN (kNoResult) here means that the result is not checked.
    double result;
};

class PathBuiltinMessages : public PathBuiltinsTest, public ::testing::WithParamInterface<MessageCase> { };

// Path 0 exists with one point; 5 does not.
TEST_P(PathBuiltinMessages, ReportMisuseAndChangeNothing)
{
    const MessageCase& c = GetParam();
    // The first path made in a new fixture gets number 0, which is what the 0 in the argument
    // lists refers to.
    NewPath({{1, 1}});
    const std::vector<Val> args(c.args.begin(), c.args.end());
    const Val result = Call(c.builtin, args);
    EXPECT_EQ(errors.Messages(), c.messages);
    // False just for NaN, so rows with kNoResult skip the check of the result. Building with
    // options that assume there are no NaNs would break this.
    if (c.result == c.result) {
        EXPECT_EQ(Number(result), c.result);
    }
    // Catches a duplicate of an unknown path, or a setter on path 5, that makes a path as a side
    // effect.
    EXPECT_EQ(Path_Count(), 1) << "no path made";
    EXPECT_EQ(Path_Get(0)->GetCount(), 1) << "path 0 unchanged";
}

constexpr double kNoResult = __builtin_nan("");

// The row names become part of the test names, so they must be unique and hold only characters
// that GoogleTest accepts there. Assigning a path to itself reports two messages, the specific one
// first.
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
    // Gives (0, 0), (10, 0), (10, 10): three points and, as the path is open, a length of 10 + 10
    // = 20.
    Call("path_append", {Real(a), Real(b)});
    EXPECT_EQ(Number(Call("path_get_number", {Real(a)})), 3);
    // Paths 0 and 1 are taken, so the copy is 2, and its default name ends in the same number. Its
    // length of 20 shows that it took over the appended point and the open setting.
    const int32_t copy = int32_t(Number(Call("path_duplicate", {Real(a)})));
    EXPECT_EQ(copy, 2);
    EXPECT_EQ(Show(Call("path_get_name", {Real(copy)})), "__newpath2");
    EXPECT_EQ(Number(Call("path_get_length", {Real(copy)})), 20);
    EXPECT_EQ(Number(Call("path_delete", {Real(a)})), 1);
    EXPECT_EQ(Number(Call("path_exists", {Real(a)})), 0);
    // Path 0 was deleted just above, yet the next number is 3 and not 0, so an old number held by
    // a game cannot come to mean another path.
    EXPECT_EQ(Number(Call("path_add")), 3) << "numbers are never reused";
}

// Builds an open path as game data, without going through the builtins. Fields not set here keep
// the defaults of PathDesc.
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
        // Must be set before Start so that the paths belong to the started game; their order in
        // the list gives them numbers 0 and 1.
        startPaths = {Straight({{0, 0, 100}, {100, 0, 100}}), Straight({{5, 5, 100}, {5, 5, 100}})};
        // (40, 30) lies on neither path, so a jump to a path's start, or the lack of one, shows in
        // the coordinates.
        Start({ObjectNamed("walker", {Log(EVENT_OTHER, kPathEndedEvent, "end")})},
              {RoomWith({Placed(0, 100001, 40, 30)})});
        // Drops what starting the game may have logged, so that the tests see only what happens
        // from here on.
        g_TestEvents.log.clear();
        return Instance_FindById(100001);
    }

    static void Steps(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            Run_Step();
    }
};

// One end action and the state expected after the step that reaches the end. An index of -1 means
// the walker no longer follows a path.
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
    // The arguments are path, speed, end action and absolute. With absolute 1 the walker is put on
    // the path's own start at once, before any step, which the next two checks show.
    CallOn(walker, nullptr, "path_start", {Real(0), Real(25), Real(c.endAction), Real(1)});
    EXPECT_EQ(walker->x, 0.0f);
    EXPECT_EQ(walker->y, 0.0f);
    Steps(4);
    EXPECT_NEAR(walker->x, c.x, kBuiltinNear);
    // Compared exactly: a step is 25 / 100 = 0.25 of the path, which binary floating point holds
    // without rounding, so four steps give 1.
    EXPECT_EQ(walker->pathState->pathPosition, c.position);
    EXPECT_EQ(walker->pathState->pathSpeed, c.speed);
    EXPECT_EQ(walker->pathState->pathIndex, c.index);
    EXPECT_EQ(g_TestEvents.log, std::vector<std::string>{"end:100001"});
}

// Restart puts the walker back at x 0, whereas continue sets the position to 0 but leaves it at x
// 100 to go on from there. Reverse keeps position 1 and negates the speed. The unknown action 4
// ends like stop.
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
    // The end comes on step 2 (2 x 50 = 100); the other three steps must not log it again.
    Steps(5);
    EXPECT_EQ(g_TestEvents.log, std::vector<std::string>{"end:100001"});

    g_TestEvents.log.clear();
    CallOn(walker, nullptr, "path_start", {Real(0), Real(0), Real(0), Real(1)});
    // Puts the walker at the end by hand. With speed 0 it did not arrive there by moving, so no
    // event may come and it stays on path 0.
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
    // Starting from x 100, two steps of -25 lead to 50.
    Steps(2);
    EXPECT_NEAR(walker->x, 50, kBuiltinNear);

    // Absolute 0 shifts the path so that it starts where the walker stands, (50, 0). One step of
    // 10 then gives x 60, not the 10 it would be on the unshifted path.
    CallOn(walker, nullptr, "path_start", {Real(0), Real(10), Real(0), Real(0)});
    Steps(1);
    EXPECT_NEAR(walker->x, 60, kBuiltinNear);
    EXPECT_NEAR(walker->y, 0, kBuiltinNear);
}

TEST_F(PathFollowing, APathOfLengthZeroIsNotStarted)
{
    CInstance* walker = StartOnPaths();
    // Path 1 has two points on the same spot. With no length, a step has no share of the path to
    // advance by, so the start is refused and the walker stays at x 40.
    CallOn(walker, nullptr, "path_start", {Real(1), Real(10), Real(0), Real(1)});
    EXPECT_EQ(walker->pathState->pathIndex, -1);
    EXPECT_EQ(walker->x, 40.0f);
    CallOn(walker, nullptr, "path_start", {Real(7), Real(10), Real(0), Real(1)});
    EXPECT_EQ(walker->pathState->pathIndex, -1) << "no such path";
}

// Every edit builtin, each followed at once by the reads (no read between an
// edit and the next): the answers are those of a path made afresh from the
// edited path's points and settings.
TEST_F(PathBuiltinsTest, ReadsAfterEveryEditAreThoseOfAFreshPath)
{
    const Val path = Real(NewPath({{0, 0}, {30, 40}, {90, 40}}));
    const Val other = Real(NewPath({{5, 5}, {15, 25}}));
    // Collects the length, the count, and x, y and speed at five positions, both ends included,
    // into one list so that two paths can be compared as a whole.
    const auto reads = [](const Val& p) {
        std::vector<double> got{Number(Call("path_get_length", {p})), Number(Call("path_get_number", {p}))};
        for (const double t : {0.0, 0.2, 0.5, 0.75, 1.0}) {
            got.push_back(Number(Call("path_get_x", {p, Real(t)})));
            got.push_back(Number(Call("path_get_y", {p, Real(t)})));
            got.push_back(Number(Call("path_get_speed", {p, Real(t)})));
        }
        return got;
    };
    // Rebuilds the path from its point and setting getters alone, so nothing worked out earlier
    // for the edited path can carry over into the copy.
    const auto fresh = [](const Val& p) {
        const Val made = Call("path_add");
        Call("path_set_kind", {made, Call("path_get_kind", {p})});
        Call("path_set_closed", {made, Call("path_get_closed", {p})});
        Call("path_set_precision", {made, Call("path_get_precision", {p})});
        const int32_t n = int32_t(Number(Call("path_get_number", {p})));
        for (int32_t i = 0; i < n; ++i)
            Call("path_add_point",
                 {made, Call("path_get_point_x", {p, Real(i)}), Call("path_get_point_y", {p, Real(i)}),
                  Call("path_get_point_speed", {p, Real(i)})});
        return made;
    };
    struct Edit {
        const char* name;
        std::vector<Val> args;
    };
    // The order matters, as each edit works on the result of those before it. Kind 1 and closed
    // are set early so that the shift, turns and flips run on a smooth closed path, and clearing
    // the points also tests reads of an empty one.
    const std::vector<Edit> edits = {
        {"path_add_point", {path, Real(90), Real(100), Real(50)}},
        {"path_insert_point", {path, Real(1), Real(-20), Real(10), Real(200)}},
        {"path_change_point", {path, Real(2), Real(40), Real(-30), Real(80)}},
        {"path_delete_point", {path, Real(0)}},
        {"path_set_kind", {path, Real(1)}},
        {"path_set_precision", {path, Real(2)}},
        {"path_set_closed", {path, Real(1)}},
        {"path_shift", {path, Real(7), Real(-3)}},
        {"path_rotate", {path, Real(30)}},
        {"path_rescale", {path, Real(2), Real(0.5)}},
        {"path_mirror", {path}},
        {"path_flip", {path}},
        {"path_reverse", {path}},
        {"path_append", {path, other}},
        {"path_set_kind", {path, Real(0)}},
        {"path_assign", {path, other}},
        {"path_clear_points", {path}},
        {"path_add_point", {path, Real(3), Real(4), Real(100)}},
        {"path_add_point", {path, Real(6), Real(8), Real(100)}},
    };
    for (const Edit& edit : edits) {
        // Reading before the edit gives the path a chance to keep answers for its old points. If
        // the edit failed to renew them, the comparison below would differ.
        reads(path);
        Call(edit.name, edit.args);
        const Val made = fresh(path);
        // Exact on purpose: both paths hold the same points and settings, so their answers should
        // match to the last bit.
        EXPECT_EQ(reads(path), reads(made)) << edit.name;
        Call("path_delete", {made});
    }
    // (3, 4) to (6, 8) on an open path. It would be 10 if the closed setting from earlier in the
    // list had outlived path_assign.
    EXPECT_EQ(Number(Call("path_get_length", {path})), 5);
}

// An instance started on a path edited just before (no read between), the
// path edited and deleted under it in the middle of its steps.
TEST_F(PathFollowing, AnInstanceFollowsEditsAndOutlivesItsPath)
{
    CInstance* walker = StartOnPaths();
    const Val path = Call("path_add");
    Call("path_set_closed", {path, Real(0)});
    Call("path_add_point", {path, Real(0), Real(0), Real(100)});
    Call("path_add_point", {path, Real(100), Real(0), Real(100)});
    // No getter is called after the points are added, so path_start itself has to work with the
    // up-to-date length.
    CallOn(walker, nullptr, "path_start", {path, Real(10), Real(0), Real(1)});
    EXPECT_EQ(walker->pathState->pathIndex, int32_t(Number(path)));
    Steps(2);
    EXPECT_NEAR(walker->x, 20, kBuiltinNear);
    // Twice the length: the position (a share of the length) now stands at 40.
    Call("path_change_point", {path, Real(1), Real(200), Real(0), Real(100)});
    // Two steps brought the position to 20 / 100 = 0.2. On the new length of 200 this step adds 10
    // / 200 = 0.05, and 0.25 x 200 is 50.
    Steps(1);
    EXPECT_NEAR(walker->x, 50, kBuiltinNear);
    Call("path_delete", {path});
    // The walker was following the path when it was deleted; these steps have to run through
    // without it.
    Steps(3);
    EXPECT_EQ(Number(Call("path_exists", {path})), 0);
}

// Data paths with what the setters refuse: a point that is not a number, an
// infinite one, a kind past 1 and a precision past 8. The points are left
// out and the settings held as the setters hold them, so that every way a
// game takes such a path gives finite lengths and places, and a follower of
// a path appended from one moves along it.
TEST_F(PathFollowing, DataPathsHoldOnlyWhatTheSettersTake)
{
    // Takes the settings as raw unsigned values, so it can describe paths that the setter builtins
    // would not produce.
    const auto data = [](uint32_t kind, uint32_t closed, uint32_t precision, std::vector<PathPointDesc> points) {
        PathDesc path;
        path.name = "data";
        path.kind = kind;
        path.closed = closed;
        path.precision = precision;
        path.points = std::move(points);
        return path;
    };
    // In paths 0 to 2 the middle point is bad in x, in y and in speed, so dropping it leaves a
    // line of length 100. The precision 0xFFFFFFFF of path 4 would be -1 as a signed number, yet
    // it must end at the upper limit 8.
    startPaths = {data(0, 0, 4, {{0, 0, 100}, {NAN, 5, 100}, {100, 0, 100}}),
                  data(0, 0, 4, {{0, 0, 100}, {5, -INFINITY, 100}, {100, 0, 100}}),
                  data(0, 0, 4, {{0, 0, 100}, {5, 5, INFINITY}, {100, 0, 100}}),
                  data(7, 0, 4, {{0, 0, 100}, {50, 50, 100}, {100, 0, 100}}),
                  data(1, 1, 0xFFFFFFFFu, {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}})};
    Start({ObjectNamed("walker")}, {RoomWith({Placed(0, 100001, 10, 10)})});
    CInstance* walker = Instance_FindById(100001);
    for (const double source : {0, 1, 2}) {
        SCOPED_TRACE(source);
        // The appended path runs (10, 10), (20, 10), (0, 0), (100, 0), so its length is 10 +
        // sqrt(20 x 20 + 10 x 10) + 100, about 132.36.
        const double appended = NewPath({{10, 10}, {20, 10}});
        Call("path_append", {Real(appended), Real(source)});
        const double assigned = Number(Call("path_add"));
        Call("path_assign", {Real(assigned), Real(source)});
        const double duplicated = Number(Call("path_duplicate", {Real(source)}));
        // The source and its two kinds of copy must agree, whichever way the data reaches a path.
        for (const double path : {source, assigned, duplicated}) {
            EXPECT_EQ(Number(Call("path_get_number", {Real(path)})), 2);
            EXPECT_EQ(Number(Call("path_get_length", {Real(path)})), 100);
            EXPECT_EQ(Number(Call("path_get_x", {Real(path), Real(0.5)})), 50);
        }
        EXPECT_EQ(Number(Call("path_get_number", {Real(appended)})), 4);
        const double length = Number(Call("path_get_length", {Real(appended)}));
        EXPECT_NEAR(length, 10 + std::sqrt(500.0) + 100, kBuiltinNear);
        CallOn(walker, nullptr, "path_start", {Real(appended), Real(5), Real(0), Real(1)});
        // Ten steps of 5 cover 50 pixels. The first two segments use up 10 and about 22.36, which
        // leaves the walker about 17.64 along the last one, at y 0.
        Steps(10);
        EXPECT_NEAR(walker->pathState->pathPosition, 50 / length, kBuiltinNear);
        EXPECT_NEAR(walker->x, 50 - 10 - std::sqrt(500.0), kBuiltinNear);
        EXPECT_NEAR(walker->y, 0, kBuiltinNear);
    }
    // Kind 7 falls back to 0, not to the nearest valid kind 1. The length of two straight
    // diagonals, about 141.42, confirms that the path is computed as straight.
    EXPECT_EQ(Number(Call("path_get_kind", {Real(3)})), 0);
    EXPECT_NEAR(Number(Call("path_get_length", {Real(3)})), 2 * std::sqrt(5000.0), kBuiltinNear);
    EXPECT_EQ(Number(Call("path_get_kind", {Real(4)})), 1);
    EXPECT_EQ(Number(Call("path_get_precision", {Real(4)})), 8);
    // Equal lengths show that the limit of 8 also applies to the computation, not just to what the
    // getter returns.
    const Val set = Call("path_duplicate", {Real(4)});
    Call("path_set_precision", {set, Real(8)});
    const double closedLength = Number(Call("path_get_length", {Real(4)}));
    EXPECT_GT(closedLength, 100);
    EXPECT_EQ(closedLength, Number(Call("path_get_length", {set})));
    // Bad data is corrected silently, with no message to the game.
    EXPECT_TRUE(errors.Messages().empty());
}

// A smooth trail, a point added and its length read each time, as a
// game drawing a trail behind an instance makes it: at N and 10 N points the
// length is that of a duplicate computed whole, closed or open.
TEST_F(PathBuiltinsTest, ASmoothTrailReadAfterEveryPointIsItsWholeComputation)
{
    for (const bool closed : {false, true}) {
        for (const int32_t count : {100, 1000}) {
            const int32_t trail = int32_t(Number(Call("path_add")));
            Call("path_set_kind", {Real(trail), Real(1)});
            Call("path_set_closed", {Real(trail), Real(closed ? 1 : 0)});
            double length = 0;
            for (int32_t i = 0; i < count; ++i) {
                // Point i lies i pixels from (400, 300) at an angle of 0.05 i, a widening spiral
                // whose bends make the smoothing matter.
                const double a = i * 0.05;
                Call("path_add_point",
                     {Real(trail), Real(400 + i * std::cos(a)), Real(300 + i * std::sin(a)), Real(100)});
                // Read after every point, so the path gets the chance to extend an earlier
                // computation; only the last value is compared.
                length = Number(Call("path_get_length", {Real(trail)}));
            }
            const double copy = Number(Call("path_duplicate", {Real(trail)}));
            // Exact, so extending the path point by point may not add up rounding differently from
            // one full pass.
            EXPECT_EQ(length, Number(Call("path_get_length", {Real(copy)}))) << count << closed;
            EXPECT_EQ(Number(Call("path_get_x", {Real(trail), Real(0.61)})),
                      Number(Call("path_get_x", {Real(copy), Real(0.61)})));
            // Guards against both lengths being equal but empty: the radius alone grows by about
            // count, and the turning adds more.
            EXPECT_GT(length, count);
        }
    }
}

}  // namespace
