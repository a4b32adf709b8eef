// The motion builtins, the planners' steps and the path point setters
// refuse a value that is not finite once read as a float: self stays where
// it was with the motion it had, also after a step, and a path it follows
// keeps giving it numbers.
#include <cmath>
#include <string>
#include <vector>

#include "Files/Function/Resource/Resource_Register.h"
#include "Files/Path/Path_Load.h"
#include "Files/Path/Path_Table.h"
#include "Files/Run/Run_Step.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "tests/support/GameFnsTestSupport.h"
#include "tests/support/InstancesTestSupport.h"
#include "tests/support/PathTestSupport.h"

namespace {

using namespace lxdata;

// Position, speeds and direction of self.
struct MotionState {
    float x, y, hspeed, vspeed, speed, direction;

    bool operator==(const MotionState&) const = default;
};

std::string Shown(const MotionState& s)
{
    return std::to_string(s.x) + "," + std::to_string(s.y) + " h" + std::to_string(s.hspeed) + " v" +
        std::to_string(s.vspeed) + " s" + std::to_string(s.speed) + " d" + std::to_string(s.direction);
}

struct NonFiniteCall {
    const char* builtin;
    std::vector<double> args;
    bool following;  // self follows path 0 from (50, 10) to (150, 10)
};

class NonFiniteMotion : public PathFamilyTest {
protected:
    void TearDown() override
    {
        PathFamilyTest::TearDown();
        Sprite_FreeAll();
    }

    // Self at (50, 10), a 4 x 4 block moving right at speed 2, or along the
    // path at speed 2; the call (none when null) and the steps after it.
    MotionState After(const NonFiniteCall* call, const NonFiniteCall& shape)
    {
        if (started) {
            TearDown();
            SetUp();
        }
        started = true;
        Start({ObjectNamed("mover")}, {RoomWith({Placed(0, 100001, 50, 10)})});
        std::vector<uint32_t> pixels(16, 0xFF0000FFu);
        const int32_t block = Sprite_AddEmpty();
        Sprite_Get(block)->LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), 4, 4, 1, false, true, false,
                                          0, 0, true);
        CInstance* self = Instance_FindById(100001);
        self->SetSpriteIndex(block);
        Path_Init();
        const double path = Number(Call("path_add"));
        Call("path_set_closed", {Real(path), Real(0)});
        Call("path_add_point", {Real(path), Real(50), Real(10), Real(100)});
        Call("path_add_point", {Real(path), Real(150), Real(10), Real(100)});
        if (shape.following)
            CallOn(self, nullptr, "path_start", {Real(path), Real(2), Real(0), Real(1)});
        else
            CallOn(self, nullptr, "motion_set", {Real(0), Real(2)});
        if (call) {
            std::vector<Val> args;
            for (const double a : call->args)
                args.push_back(Real(a));
            CallOn(self, nullptr, call->builtin, args);
        }
        for (int32_t i = 0; i < (shape.following ? 20 : 1); ++i)
            Run_Step();
        return {self->x, self->y, self->hspeed, self->vspeed, self->speed, self->direction};
    }

    bool started = false;
};

TEST_F(NonFiniteMotion, SelfKeepsItsPlaceAndMotion)
{
    constexpr double inf = INFINITY;
    constexpr double nan = NAN;
    const NonFiniteCall cases[] = {
        {"motion_set", {inf, 1}, false},
        {"motion_set", {0, nan}, false},
        {"motion_set", {0, 1e300}, false},
        {"motion_add", {nan, 1}, false},
        {"motion_add", {0, -inf}, false},
        {"move_towards_point", {100, 0, 1e300}, false},
        {"move_towards_point", {nan, 0, 1}, false},
        {"move_towards_point", {0, inf, 1}, false},
        {"move_wrap", {1, 1, -inf}, false},
        {"move_wrap", {1, 1, nan}, false},
        {"move_contact_all", {nan, 10}, false},
        {"move_contact_solid", {inf, 10}, false},
        {"move_outside_all", {-inf, 10}, false},
        {"mp_linear_step", {inf, 0, 4, 0}, false},
        {"mp_linear_step", {80, 10, nan, 0}, false},
        {"mp_linear_step_object", {80, 1e300, 4, 0}, false},
        {"mp_potential_step", {nan, 0, 4, 0}, false},
        {"mp_potential_step", {80, 10, inf, 0}, false},
        {"mp_potential_step_object", {80, nan, 4, 0}, false},
        {"path_change_point", {0, 1, inf, 0, 100}, true},
        {"path_change_point", {0, 1, 150, 10, nan}, true},
        {"path_add_point", {0, nan, 0, 100}, true},
        {"path_insert_point", {0, 1, 100, -inf, 100}, true},
        {"path_shift", {0, inf, 0}, true},
        {"path_rotate", {0, nan}, true},
        {"path_rescale", {0, 1e300, 1}, true},
        {"path_rescale", {0, 1e37, 1}, true},
    };
    const MotionState moving = After(nullptr, {"", {}, false});
    const MotionState following = After(nullptr, {"", {}, true});
    for (const NonFiniteCall& c : cases) {
        std::string shown = c.builtin;
        for (const double a : c.args)
            shown += " " + std::to_string(a);
        SCOPED_TRACE(shown);
        const MotionState& before = c.following ? following : moving;
        const MotionState after = After(&c, c);
        EXPECT_EQ(after, before) << Shown(after) << " against " << Shown(before);
        EXPECT_TRUE(std::isfinite(after.x) && std::isfinite(after.y) && std::isfinite(after.speed) &&
                    std::isfinite(after.direction))
            << Shown(after);
    }
}

// Points far out, whose distances pass what a float's square (or a float)
// holds, and a rescale that makes them: self following the path, its length
// and its positions stay numbers; a point near by moves self as before.
TEST_F(NonFiniteMotion, FarPointsKeepTheFollowerAndThePathNumbers)
{
    const NonFiniteCall far[] = {
        {"path_add_point", {0, 2e19, 0, 100}, true},
        {"path_add_point", {0, 3e38, 0, 100}, true},
        {"path_add_point", {0, -3e38, 3e38, 100}, true},
        {"path_change_point", {0, 1, 2e19, 0, 100}, true},
        {"path_change_point", {0, 0, -3e38, -3e38, 100}, true},
        {"path_rescale", {0, 1e36, 1}, true},
    };
    for (const NonFiniteCall& c : far) {
        SCOPED_TRACE(std::string(c.builtin) + " " + std::to_string(c.args[1]));
        const MotionState after = After(&c, c);
        EXPECT_TRUE(std::isfinite(after.x) && std::isfinite(after.y) && std::isfinite(after.speed) &&
                    std::isfinite(after.direction))
            << Shown(after);
        for (const char* getter : {"path_get_x", "path_get_y"})
            for (const double t : {0.0, 0.3, 0.5, 1.0})
                EXPECT_TRUE(std::isfinite(Number(Call(getter, {Real(0), Real(t)})))) << getter << " " << t;
        EXPECT_TRUE(std::isfinite(Number(Call("path_get_length", {Real(0)}))));
    }

    // Points 2e10 apart rescaled a billion times along x.
    const double wide = Number(Call("path_add"));
    Call("path_add_point", {Real(wide), Real(-1e10), Real(0), Real(100)});
    Call("path_add_point", {Real(wide), Real(1e10), Real(0), Real(100)});
    Call("path_rescale", {Real(wide), Real(1e9), Real(1)});
    EXPECT_FLOAT_EQ(float(Number(Call("path_get_point_x", {Real(wide), Real(1)}))), 1e19f);
    EXPECT_FLOAT_EQ(float(Number(Call("path_get_length", {Real(wide)}))), 4e19f);
    EXPECT_FLOAT_EQ(float(Number(Call("path_get_x", {Real(wide), Real(0.5)}))), 1e19f);
    EXPECT_EQ(Number(Call("path_get_y", {Real(wide), Real(0.5)})), 0);

    // A near point: 20 steps at speed 2 along 40 pixels more of path.
    const NonFiniteCall near = {"path_add_point", {0, 190, 10, 100}, true};
    const MotionState before = After(nullptr, near);
    const MotionState after = After(&near, near);
    EXPECT_FLOAT_EQ(before.x, 90.0f);
    EXPECT_FLOAT_EQ(after.x, 90.0f) << "the path only grew ahead of self";
}

// The same builtins with finite values still move self or change the path it follows.
TEST_F(NonFiniteMotion, FiniteValuesStillAct)
{
    const NonFiniteCall cases[] = {
        {"motion_set", {90, 1}, false},
        {"motion_add", {90, 1}, false},
        {"move_towards_point", {50, 0, 1}, false},
        {"move_wrap", {1, 1, -60}, false},
        {"move_contact_all", {270, 10}, false},
        {"mp_linear_step", {50, 0, 4, 0}, false},
        {"mp_potential_step", {50, 40, 4, 0}, false},
        {"path_change_point", {0, 1, 150, 30, 100}, true},
        {"path_rotate", {0, 90}, true},
        {"path_rescale", {0, -1, 1}, true},
        {"path_insert_point", {0, 1, 100, 40, 100}, true},
    };
    const MotionState moving = After(nullptr, {"", {}, false});
    const MotionState following = After(nullptr, {"", {}, true});
    for (const NonFiniteCall& c : cases) {
        SCOPED_TRACE(c.builtin);
        EXPECT_NE(After(&c, c), c.following ? following : moving);
    }
}

}  // namespace
