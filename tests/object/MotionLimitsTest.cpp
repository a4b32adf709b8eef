// Motion at the edges of the floats: the motion variables given values that
// are not numbers, speeds and wraps whose results pass the floats, and
// contact walks with nothing ahead for as far as a float goes; self stays at
// a finite place, and ordinary values act as they always did.
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Files/Collision/Collision_Query.h"
#include "Files/Object/Instance_Commands.h"
#include "Files/Object/Instance_Lists.h"
#include "Files/Run/Run_Step.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Lumbrix/FrameState.h"
#include "tests/support/GameFnsTestSupport.h"
#include "tests/support/VariablesTestSupport.h"

namespace {

using namespace lxdata;

// A walk that could run for seconds runs in a child process, which this
// ends.
constexpr unsigned kContactTimeLimit = 30;

// Object 0 self, 1 a solid wall, 2 a post that is not solid; in a 640 x 480
// room, each a 4 x 4 block.
class MotionLimits : public VariablesTest {
protected:
    void SetUp() override
    {
        VariablesTest::SetUp();
        RegisterGameFamilies();
    }

    void TearDown() override
    {
        VariablesTest::TearDown();
        Sprite_FreeAll();
    }

    CInstance* StartAt(float x, float y, std::vector<RoomInstanceDesc> others = {})
    {
        ObjectDesc wall = ObjectNamed("wall");
        wall.solid = true;
        others.insert(others.begin(), Placed(0, 100001));
        Start({ObjectNamed("self"), wall, ObjectNamed("post")}, {RoomWith(others)});
        std::vector<uint32_t> pixels(16, 0xFF0000FFu);
        block = Sprite_AddEmpty();
        Sprite_Get(block)->LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), 4, 4, 1, false, true, false,
                                          0, 0, true);
        for (CInstance* i = Room_Current->activeHead; i; i = i->nextInstance)
            i->SetSpriteIndex(block);
        self = Instance_FindById(100001);
        self->SetPosition(x, y);
        return self;
    }

    // Instances of an object placed where the walks never go: left of and
    // below x 0, y 100.
    void Crowd(int32_t object, int32_t count)
    {
        for (int32_t i = 0; i < count; ++i) {
            CInstance* made = Command_CreateInstanceDepth(object, float(-100 - (i % 40) * 120),
                                                          float(100 + (i / 40) * 120), 0, nullptr, nullptr);
            made->SetSpriteIndex(block);
        }
    }

    bool Finite() const
    {
        return std::isfinite(self->x) && std::isfinite(self->y) && std::isfinite(self->hspeed) &&
            std::isfinite(self->vspeed) && std::isfinite(self->speed) && std::isfinite(self->direction);
    }

    std::string Shown() const
    {
        return std::to_string(self->x) + "," + std::to_string(self->y) + " h" + std::to_string(self->hspeed) + " v" +
            std::to_string(self->vspeed) + " s" + std::to_string(self->speed) + " d" + std::to_string(self->direction);
    }

    int32_t block = -1;
    CInstance* self = nullptr;
};

const char* const kMotionVariables[] = {"hspeed",  "vspeed",           "speed", "direction", "friction",
                                        "gravity", "gravity_direction"};

// Every motion variable refuses a value that is not a number once a float
// (1e39 is one): self, moving right at speed 2, keeps its motion and moves
// on by it.
TEST_F(MotionLimits, MotionVariablesRefuseValuesThatAreNotFinite)
{
    StartAt(50, 10);
    WriteReal(self, "speed", 2);
    Run_Step();
    Run_Step();
    EXPECT_EQ(self->x, 54.0f) << "speed 2 moves self 4 pixels in two steps";
    EXPECT_EQ(self->y, 10.0f);
    for (const char* name : kMotionVariables) {
        for (const double value : {double(NAN), double(INFINITY), -double(INFINITY), 1e39}) {
            SCOPED_TRACE(std::string(name) + " = " + std::to_string(value));
            self->SetPosition(50, 10);
            self->SetDirection(0);
            self->SetSpeed(2);
            self->friction = self->gravity = 0;
            self->gravityDirection = 270;
            WriteReal(self, name, value);
            Run_Step();
            Run_Step();
            EXPECT_TRUE(Finite()) << Shown();
            EXPECT_EQ(self->x, 54.0f) << Shown();
            EXPECT_EQ(self->y, 10.0f);
            EXPECT_EQ(self->speed, 2.0f);
        }
    }
    // Speeds that are not numbers, as a loaded state may hold them, are
    // mended by finite ones.
    self->hspeed = self->vspeed = NAN;
    WriteReal(self, "hspeed", 0);
    WriteReal(self, "vspeed", 1);
    EXPECT_TRUE(Finite()) << Shown();
    EXPECT_EQ(self->speed, 1.0f);
    EXPECT_TRUE(errors.Messages().empty());
}

// Finite values near the floats' end: what a motion value, a motion builtin
// or a step would take past the floats is refused or stays where it was;
// self stays finite after the call and two steps.
TEST_F(MotionLimits, ExtremeFiniteValuesLeaveSelfFinite)
{
    struct Case {
        const char* what;
        std::vector<double> args;  // a builtin's arguments; empty for a variable
        double value;
    };
    const Case cases[] = {
        {"move_wrap", {1, 1, -2e38}, 0},
        {"move_wrap", {1, 1, 3e38}, 0},
        {"motion_add", {0, 3e38}, 0},
        {"motion_add", {45, FLT_MAX}, 0},
        {"motion_set", {45, 3e38}, 0},
        {"motion_set", {0, -FLT_MAX}, 0},
        {"move_towards_point", {-3e38, 0, 3e38}, 0},
        {"move_towards_point", {3e38, 3e38, 1}, 0},
        {"hspeed", {}, 3e38},
        {"vspeed", {}, -3e38},
        {"speed", {}, FLT_MAX},
        {"direction", {}, 3e38},
        {"friction", {}, -3e38},
        {"gravity", {}, 3e38},
        {"gravity_direction", {}, -3e38},
    };
    StartAt(10, 10);
    for (const Case& c : cases) {
        for (const float x : {10.0f, 3e38f, -3e38f}) {
            SCOPED_TRACE(std::string(c.what) + " from x " + std::to_string(x));
            self->SetPosition(x, 10);
            self->friction = self->gravity = 0;
            self->gravityDirection = 270;
            CallOn(self, self, "motion_set", {::Real(0), ::Real(2)});
            if (c.args.empty()) {
                WriteReal(self, c.what, c.value);
            } else {
                std::vector<Val> args;
                for (const double a : c.args)
                    args.push_back(::Real(a));
                CallOn(self, self, c.what, args);
            }
            EXPECT_TRUE(Finite()) << Shown();
            Run_Step();
            Run_Step();
            EXPECT_TRUE(Finite()) << Shown();
        }
    }
    self->SetPosition(10, 10);
    CallOn(self, self, "move_wrap", {::Real(1), ::Real(1), ::Real(-60)});
    EXPECT_EQ(self->x, 530.0f);
    EXPECT_EQ(self->y, 370.0f);
    // A vector whose parts pass what a float's square holds keeps its length.
    CallOn(self, self, "motion_set", {::Real(0), ::Real(0)});
    WriteReal(self, "hspeed", 3e19);
    EXPECT_FLOAT_EQ(self->speed, 3e19f);
    WriteReal(self, "vspeed", 4e19);
    EXPECT_FLOAT_EQ(self->speed, 5e19f);
    // One longer than the floats is refused.
    WriteReal(self, "hspeed", 3e38);
    WriteReal(self, "vspeed", 3e38);
    EXPECT_FLOAT_EQ(self->hspeed, 3e38f);
    EXPECT_FLOAT_EQ(self->vspeed, 4e19f);
}

// Contact walks with nothing ahead, for as far as the maximum lets them:
// self ends a million pixels away or more, finite, at once, also among a
// thousand instances elsewhere.
TEST_F(MotionLimits, ContactWalksWithNothingAheadEndAtOnce)
{
    const struct {
        const char* builtin;
        double direction, distance;
    } walks[] = {
        {"move_contact_all", 0, 3e9},   {"move_contact_all", 0, 1e12},     {"move_contact_all", 90, 1e12},
        {"move_contact_all", 45, 1e12}, {"move_contact_all", 0, INFINITY}, {"move_contact_solid", 0, 1e12},
    };
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(kContactTimeLimit);
            StartAt(0, 0);
            for (const int32_t crowd : {0, 1000}) {
                Crowd(1, crowd / 2);
                Crowd(2, crowd / 2);
                for (const auto& w : walks) {
                    self->SetPosition(0, 0);
                    CallOn(self, self, w.builtin, {::Real(w.direction), ::Real(w.distance)});
                    const double away = std::hypot(double(self->x), double(self->y));
                    fprintf(stderr, "%d %s %g: %s\n", crowd, w.builtin, w.direction,
                            Finite() && away >= 1e6 ? "far" : Shown().c_str());
                }
            }
            _exit(0);
        },
        ::testing::ExitedWithCode(0),
        "0 move_contact_all 0: far\n.*0: far\n.*90: far\n.*45: far\n.*0: far\n0 move_contact_solid 0: far\n"
        "1000 move_contact_all 0: far\n.*0: far\n.*90: far\n.*45: far\n.*0: far\n1000 move_contact_solid 0: far");
    GTEST_FLAG_SET(death_test_style, style);
}

// Where the walk one pixel at a time stops: the place tests step by step.
struct ContactReference {
    float x, y;
};

ContactReference WalkedByHand(CInstance* self, double direction, double distance, bool againstAll)
{
    const float a = float(direction) * (3.1415927f / 180.0f);
    const float dx = std::cos(a), dy = -std::sin(a);
    const int64_t steps = distance <= 0 ? 1000 : int64_t(std::min(std::nearbyint(distance), 2147483647.0));
    float x = self->x, y = self->y;
    for (int64_t i = 0; i < steps && (x + dx != x || y + dy != y); ++i) {
        const bool free = againstAll ? Command_PlaceEmpty(self, x + dx, y + dy, TARGET_ALL)
                                     : Command_PlaceFree(self, x + dx, y + dy);
        if (!free)
            break;
        x += dx;
        y += dy;
    }
    return {x, y};
}

// Walks that meet something stop where the walk one pixel at a time stops:
// long walks to a wall, past a post for the solid walk, past a box beside
// the line, diagonally, and short ones.
TEST_F(MotionLimits, ContactWalksStopAtWhatTheyMeet)
{
    const struct {
        const char* builtin;
        int32_t object;  // in the way: 1 wall, 2 post
        float wallX, wallY;
        double direction, distance;
        float x, y;  // about where self stops
    } walks[] = {
        {"move_contact_solid", 1, 10004, 0, 0, 20000, 10000, 0},
        {"move_contact_all", 1, 10004, 0, 0, INFINITY, 10000, 0},
        {"move_contact_all", 2, 1504, 0, 0, 1e12, 1500, 0},
        {"move_contact_all", 1, -1504, 0, 180, 0, -1000, 0},
        {"move_contact_all", 1, 0, -5004, 90, 1e12, 0, -5000},
        {"move_contact_all", 1, 0, 5004, 270, 1e12, 0, 5000},
        {"move_contact_solid", 2, 5004, 0, 0, 6000, 6000, 0},
        {"move_contact_solid", 1, 3000, -3000, 45, 1e12, 2996, -2996},
        {"move_contact_all", 1, -2000, 1000, 206.57, 1e12, -1996, 998},
        // A box beside the line, past which the walk ends.
        {"move_contact_all", 1, 3000, 10, 0, 5000, 5000, 0},
        // Far along a diagonal, past many stretches that look ahead.
        {"move_contact_solid", 1, 50004, -50004, 45, INFINITY, 50000, -50000},
    };
    // The wall and the post; the one not in the way waits beside every walk.
    StartAt(0, 0, {Placed(1, 100002), Placed(2, 100003)});
    for (const auto& w : walks) {
        SCOPED_TRACE(std::string(w.builtin) + " " + std::to_string(w.direction) + " to " + std::to_string(w.wallX) +
                     "," + std::to_string(w.wallY));
        self->SetPosition(0, 0);
        Instance_FindById(100002)->SetPosition(w.object == 1 ? w.wallX : 1e7f, w.object == 1 ? w.wallY : 1e7f);
        Instance_FindById(100003)->SetPosition(w.object == 2 ? w.wallX : 1e7f, w.object == 2 ? w.wallY : 1e7f);
        const bool againstAll = std::string(w.builtin) == "move_contact_all";
        const ContactReference expected = WalkedByHand(self, w.direction, w.distance, againstAll);
        CallOn(self, self, w.builtin, {::Real(w.direction), ::Real(w.distance)});
        EXPECT_EQ(self->x, expected.x);
        EXPECT_EQ(self->y, expected.y);
        EXPECT_NEAR(self->x, w.x, 4);
        EXPECT_NEAR(self->y, w.y, 4);
    }
}

// Past 2^23 a float step of 0.8 is 1: the walk's steps go further along x
// than its line does. A wall on the steps' way, beyond the line's reach,
// stops the long walks where stepping one pixel at a time stops.
TEST_F(MotionLimits, AWallWhereRoundedStepsGoStopsTheWalk)
{
    StartAt(9e6f, 0, {Placed(1, 100002)});
    const double direction = std::atan2(0.6, 0.8) * 180.0 / 3.14159265358979;
    const float a = float(direction) * (3.1415927f / 180.0f);
    float x = 9e6f, y = 0.0f;
    for (int32_t i = 0; i < 1900; ++i) {
        x += std::cos(a);
        y -= std::sin(a);
    }
    Instance_FindById(100002)->SetPosition(x + 4, y);
    for (const char* builtin : {"move_contact_solid", "move_contact_all"}) {
        SCOPED_TRACE(builtin);
        self->SetPosition(9e6f, 0);
        const ContactReference expected = WalkedByHand(self, direction, 5000,
                                                       std::string(builtin) == "move_contact_all");
        CallOn(self, self, builtin, {::Real(direction), ::Real(5000)});
        EXPECT_EQ(self->x, expected.x);
        EXPECT_EQ(self->y, expected.y);
        EXPECT_LE(self->x, x + 1);
    }
}

// A wall whose activation changes in the step that walks stays on its old
// list until the step ends. Brought back, it stops long walks as any wall
// does; sent away, it still stops the walk where the place test meets it,
// as the place free test of a rollback session does.
TEST_F(MotionLimits, AWallActivatedOrDeactivatedInTheWalksStepActsAsThePlaceTests)
{
    for (const bool rollback : {false, true}) {
        for (const char* builtin : {"move_contact_solid", "move_contact_all"}) {
            SCOPED_TRACE(std::string(builtin) + (rollback ? " in a rollback session" : ""));
            StartAt(0, 0, {Placed(1, 100002, 3004, 0)});
            Call("instance_deactivate_object", {::Real(1)});
            UpdateActiveLists();
            Call("instance_activate_object", {::Real(1)});
            CallOn(self, self, builtin, {::Real(0), ::Real(1e12)});
            EXPECT_EQ(self->x, 3000.0f);
            EXPECT_EQ(self->y, 0.0f);

            UpdateActiveLists();
            Run_SetRollbackActive(rollback);
            Call("instance_deactivate_object", {::Real(1)});
            self->SetPosition(0, 0);
            CallOn(self, self, builtin, {::Real(0), ::Real(1e12)});
            Run_SetRollbackActive(false);
            if (rollback && std::string(builtin) == "move_contact_solid")
                EXPECT_EQ(self->x, 3000.0f);
            else
                EXPECT_GT(self->x, 1e6f);
            EXPECT_EQ(self->y, 0.0f);
        }
    }
}

// Where a coordinate stands after steps of d, one at a time in floats.
float SteppedCoordinate(float c, float d, int64_t steps)
{
    for (int64_t i = 0; i < steps && c + d != c; ++i)
        c += d;
    return c;
}

// Straight up, left and down with nothing ahead, as far as the maximum lets
// them: self keeps the line its steps take, whatever the maximum, and ends a
// million pixels along it or more. From a row or column near 0, where the
// rounding of the right angle still moves the steps, it ends where they
// leave that coordinate.
TEST_F(MotionLimits, ContactWalksWithNothingAheadKeepTheLineOfTheirSteps)
{
    StartAt(100, 10);
    for (const double direction : {90.0, 180.0, 270.0}) {
        for (const double distance : {2e6, 1e9, double(INFINITY)}) {
            SCOPED_TRACE(std::to_string(direction) + " for " + std::to_string(distance));
            self->SetPosition(100, 10);
            CallOn(self, self, "move_contact_all", {::Real(direction), ::Real(distance)});
            const bool across = direction == 180.0;
            EXPECT_NEAR(across ? self->y : self->x, across ? 10 : 100, 0.5);
            EXPECT_GE(std::fabs(across ? 100 - double(self->x) : 10 - double(self->y)), 1e6);
            EXPECT_TRUE(Finite()) << Shown();
        }
    }
    const float a = 180.0f * (3.1415927f / 180.0f);
    const float dy = -std::sin(a);
    for (const double distance : {2e6, double(INFINITY)}) {
        self->SetPosition(100, 0);
        CallOn(self, self, "move_contact_all", {::Real(180), ::Real(distance)});
        EXPECT_EQ(self->y, SteppedCoordinate(0, dy, int64_t(std::min(distance, 2147483647.0)))) << distance;
        EXPECT_LT(self->x, -1e6f);
    }
}

// Free walks longer than the first thousand steps, in any direction from
// anywhere, end exactly where stepping one pixel at a time in floats ends.
TEST_F(MotionLimits, FreeWalksEndWhereTheirStepsWould)
{
    StartAt(0, 0);
    std::mt19937 random(42);
    std::uniform_real_distribution<float> angle(0.0f, 360.0f);
    std::uniform_real_distribution<float> place(-1e4f, 1e4f);
    std::uniform_real_distribution<float> nearZero(-3.0f, 3.0f);
    std::uniform_int_distribution<int32_t> distance(1001, 100000);
    for (int32_t i = 0; i < 100; ++i) {
        const float direction = i % 5 == 0 ? float((i / 5) % 9) * 45.0f : angle(random);
        const float x0 = i % 3 == 0 ? nearZero(random) : place(random);
        const float y0 = i % 4 == 0 ? nearZero(random) : place(random);
        const int32_t steps = distance(random);
        self->SetPosition(x0, y0);
        CallOn(self, self, "move_contact_all", {::Real(direction), ::Real(steps)});
        const float a = direction * (3.1415927f / 180.0f);
        EXPECT_EQ(self->x, SteppedCoordinate(x0, std::cos(a), steps)) << direction << " from " << x0 << "," << y0;
        EXPECT_EQ(self->y, SteppedCoordinate(y0, -std::sin(a), steps)) << direction << " from " << x0 << "," << y0;
    }
}

// A fall onto a solid floor beside a crowd far to the left, active or
// deactivated: both falls reach the floor, and the longer one, which looks
// ahead, costs about what its length asks, not what the crowd does.
TEST_F(MotionLimits, ALongFallBesideAFarCrowdCostsWhatItsLengthAsks)
{
    StartAt(0, 0, {Placed(1, 100002)});
    // Posts without a sprite, far to the left: no place test meets them.
    for (int32_t i = 0; i < 30000; ++i)
        Command_CreateInstanceDepth(2, float(-100000 - (i % 200) * 10), float((i / 200) * 10), 0, nullptr, nullptr);
    CInstance* floor = Instance_FindById(100002);
    const auto fall = [&](float floorY) {
        floor->SetPosition(0, floorY);
        self->SetPosition(0, 0);
        const auto start = std::chrono::steady_clock::now();
        CallOn(self, self, "move_contact_solid", {::Real(270), ::Real(2000)});
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(self->y, floorY - 4);
        return took.count();
    };
    for (const bool deactivated : {false, true}) {
        SCOPED_TRACE(deactivated ? "deactivated" : "active");
        if (deactivated) {
            Call("instance_deactivate_object", {::Real(2)});
            UpdateActiveLists();
        }
        double longest = 1e9, shortest = 1e9;
        for (int32_t round = 0; round < 5; ++round) {
            longest = std::min(longest, fall(1500));
            shortest = std::min(shortest, fall(900));
        }
        EXPECT_LT(longest, 5 * shortest) << longest << " s against " << shortest << " s";
    }
}

}  // namespace
