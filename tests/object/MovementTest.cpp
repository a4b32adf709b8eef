// The movement builtins of self on hand-computed positions and speeds.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "Files/Variable/Variable_GameState.h"
#include "tests/support/GameFnsTestSupport.h"
#include "tests/support/InstancesTestSupport.h"

namespace {

using namespace lxdata;

// Runs the movement builtins on one instance in a 200 by 100 room and compares its position or
// speed with values worked out by hand. SetUp registers the game functions before Start builds the
// room, then keeps the placed instance 100001 in self, which Move hands to CallOn in both instance
// arguments. A test puts self somewhere or gives it a motion, calls a builtin by name and reads
// the fields back. Position and motion carry over from one call to the next within a test, so the
// order of the calls matters.
class MovementTest : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        RegisterGameFamilies();
        // The description is copied into the list given to Start, so its size must be set before
        // that; the wrap and random tests count on exactly 200 by 100.
        RoomDesc room = RoomWith({Placed(0, 100001)});
        room.width = 200;
        room.height = 100;
        Start({ObjectNamed("a")}, {room});
        self = Instance_FindById(100001);
    }

    Val Move(const char* name, std::initializer_list<Val> args = {}) { return CallOn(self, self, name, args); }

    CInstance* self = nullptr;
};

TEST_F(MovementTest, MotionVectors)
{
    Move("motion_add", {Real(0), Real(4)});
    EXPECT_FLOAT_EQ(self->hspeed, 4);
    EXPECT_NEAR(self->vspeed, 0, 1e-6);
    EXPECT_NEAR(self->direction, 0, 1e-4);
    // Angles turn counterclockwise while y grows downwards, so 90 degrees is up and gives vspeed
    // -3. Added to the 4 to the right, the speed is sqrt(16 + 9) = 5.
    Move("motion_add", {Real(90), Real(3)});
    EXPECT_NEAR(self->vspeed, -3, 1e-5);
    EXPECT_NEAR(self->speed, 5, 1e-5);

    // Setting replaces the motion (4, -3) left from above instead of adding to it, so only 2 to
    // the left remains.
    Move("motion_set", {Real(180), Real(2)});
    EXPECT_NEAR(self->hspeed, -2, 1e-5);
    EXPECT_NEAR(self->vspeed, 0, 1e-5);

    self->SetPosition(10, 10);
    // The way from (10, 10) to (13, 14) is (3, 4), of length 5; speed 10 doubles it to (6, 8).
    Move("move_towards_point", {Real(13), Real(14), Real(10)});
    EXPECT_NEAR(self->hspeed, 6, 1e-4);
    EXPECT_NEAR(self->vspeed, 8, 1e-4);
}

TEST_F(MovementTest, WrappingAroundTheRoom)
{
    struct Case {
        float x, y;
        bool hor, vert;
        float margin, ex, ey;
    };
    // A wrap adds or takes off the room's size plus twice the margin: -1 + 200 = 199, and with
    // margin 10, -11 + 200 + 20 = 209. At -5 the instance is still within that margin and stays.
    // An axis whose flag is off keeps its value, as x = -1 does in the third case.
    const Case cases[] = {
        {-1, 50, true, false, 0, 199, 50}, {201, 50, true, false, 0, 1, 50},    {-1, -1, false, true, 0, -1, 99},
        {-5, 50, true, false, 10, -5, 50}, {-11, 50, true, false, 10, 209, 50}, {100, 101, true, true, 0, 100, 1},
    };
    for (const Case& c : cases) {
        self->SetPosition(c.x, c.y);
        Move("move_wrap", {Bool(c.hor), Bool(c.vert), Real(c.margin)});
        EXPECT_FLOAT_EQ(self->x, c.ex) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(self->y, c.ey) << c.x << "," << c.y;
    }
}

TEST_F(MovementTest, SnappingAndAlignment)
{
    struct Case {
        float x, y;
        double hsnap, vsnap, aligned;
    };
    // A snap of zero or less leaves its axis out of the check, so 33 passes with hsnap 0 and 65
    // with vsnap -1. The 32.0005 case needs a small tolerance; 33 against 32 is beyond it.
    const Case cases[] = {{33, 7, 0, 0, 1},    {32, 64, 32, 32, 1}, {32.0005f, 64, 32, 32, 1},
                          {33, 64, 32, 32, 0}, {33, 64, 0, 32, 1},  {32, 65, 32, -1, 1}};
    for (const Case& c : cases) {
        self->SetPosition(c.x, c.y);
        EXPECT_EQ(Number(Move("place_snapped", {Real(c.hsnap), Real(c.vsnap)})), c.aligned) << c.x << "," << c.y;
    }
    self->SetPosition(47, 17);
    // 47 / 32 is about 1.47 and rounds to one step, 32; the vertical snap of 0 leaves y at 17.
    Move("move_snap", {Real(32), Real(0)});
    EXPECT_EQ(self->x, 32);
    EXPECT_EQ(self->y, 17);
}

TEST_F(MovementTest, SnapsAreReadAsSinglePrecision)
{
    // 1.85f / 0.1f, 3.45f / 0.1f and 0.05f / 0.1f are the ties 18.5, 34.5
    // and 0.5 in single precision, which round to even; read as doubles the
    // quotients lie just above the ties and round up a whole step.
    const struct {
        float c, snapped;
    } ties[] = {{1.85f, 1.8f}, {3.45f, 3.4f}, {0.05f, 0}};
    for (const auto& t : ties) {
        self->SetPosition(t.c, t.c);
        // The snap arrives as a double and has to be narrowed before the division for the tie to
        // arise: 1.85 then gives 18 steps, 1.8, where rounding up would give 1.9.
        Move("move_snap", {Real(0.1), Real(0.1)});
        EXPECT_FLOAT_EQ(self->x, t.snapped) << t.c;
        EXPECT_FLOAT_EQ(self->y, t.snapped) << t.c;
    }
}

TEST_F(MovementTest, RandomPlacesSnapInSinglePrecision)
{
    // In a room 10 wide the places drawn are 0 to 9; 9 / 0.3f lies just under
    // 30, so 9 snaps down to 29 steps of 0.3f and 9 itself is never chosen.
    const int32_t width = Room_Current->width;
    Room_Current->width = 10;
    Call("random_set_seed", {Real(5)});
    float highest = 0;
    for (int i = 0; i < 200; ++i) {
        // Only a draw of 9 can give 8.7, since 8 / 0.3 is about 26.7 and reaches 8.1 at most. With
        // ten places and 200 draws a 9 is all but certain, and the fixed seed makes the run
        // repeatable.
        Move("move_random", {Real(0.3), Real(0)});
        highest = std::max(highest, self->x);
    }
    Room_Current->width = width;
    EXPECT_FLOAT_EQ(highest, 8.7f);

    // No steps of an infinite snap is 0.
    Move("move_random", {Real(INFINITY), Real(INFINITY)});
    EXPECT_EQ(self->x, 0);
    EXPECT_EQ(self->y, 0);

    // A snap so fine that the steps pass the float range keeps the place drawn.
    bool inRoom = true;
    // The loop stops at the first place outside the room, so the message below shows that place
    // and not a later one.
    for (int i = 0; i < 20 && inRoom; ++i) {
        Move("move_random", {Real(1e-40), Real(1e-40)});
        inRoom = self->x >= 0 && self->x < Room_Current->width && self->y >= 0 && self->y < Room_Current->height;
    }
    EXPECT_TRUE(inRoom) << self->x << ", " << self->y;
}

TEST_F(MovementTest, PathsThatDoNotExistEndTheRunningPath)
{
    Move("path_start", {Real(3), Real(2), Real(0), Bool(true)});
    // No path running can show in two ways, as no path state at all or as one with a negative
    // index, and both are accepted.
    EXPECT_TRUE(!self->pathState || self->pathState->pathIndex < 0);
    Move("path_end");
    EXPECT_TRUE(!self->pathState || self->pathState->pathIndex < 0);
}

TEST_F(MovementTest, RandomPlacesStayInTheRoomOnTheSnapGrid)
{
    Call("random_set_seed", {Real(11)});
    std::set<std::pair<int, int>> seen;
    for (int i = 0; i < 50; ++i) {
        Move("move_random", {Real(32), Real(20)});
        EXPECT_EQ(int(self->x) % 32, 0) << self->x;
        EXPECT_EQ(int(self->y) % 20, 0) << self->y;
        EXPECT_GE(self->x, 0);
        EXPECT_LT(self->x, 200);
        EXPECT_GE(self->y, 0);
        EXPECT_LT(self->y, 100);
        seen.insert({int(self->x), int(self->y)});
    }
    // The grid has 7 columns (0 to 192) and 5 rows (0 to 80), 35 places in all; more than ten
    // distinct ones show that the draws really vary.
    EXPECT_GT(seen.size(), 10u);
}

TEST_F(MovementTest, ContactAndOutsideMovesInAnEmptyRoom)
{
    // Nothing is in the way: the contact move takes every step, the outside move none.
    self->SetPosition(50, 50);
    Move("move_contact_solid", {Real(0), Real(10)});
    EXPECT_FLOAT_EQ(self->x, 60);
    Move("move_contact_all", {Real(90), Real(5)});
    EXPECT_FLOAT_EQ(self->y, 45);
    Move("move_outside_solid", {Real(180), Real(10)});
    Move("move_outside_all", {Real(180), Real(10)});
    EXPECT_FLOAT_EQ(self->x, 60);
    EXPECT_FLOAT_EQ(self->y, 45);
    Move("motion_set", {Real(0), Real(3)});
    // With nothing to hit, neither bounce may turn the motion round, so hspeed keeps its 3.
    Move("move_bounce_solid", {Bool(false)});
    Move("move_bounce_all", {Bool(true)});
    EXPECT_NEAR(self->hspeed, 3, 1e-5);
}

TEST_F(MovementTest, WithoutAnInstanceAsSelf)
{
    Call("motion_set", {Real(0), Real(1)});
    // motion_set reports the missing instance as an error, while place_snapped simply answers 0.
    EXPECT_EQ(errors.Last(), "current self is not an instance");
    EXPECT_EQ(Number(Call("place_snapped", {Real(1), Real(1)})), 0);
}

}  // namespace
