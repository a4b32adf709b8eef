// Values a game or its data file can give, tried on one body or one pair of
// 20 balls resting on a static floor (0.1 m per pixel, gravity 10): the
// scene counts the bystanders (the floor and the balls the value was not
// given to) whose position, angle or velocity is not finite, from the
// library's own bodies, after 150 frames. However the solver would have
// spread a NaN, none may become one.
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Physics/Box2D/Physics_Assert.h"
#include "Files/Physics/Box2D/Physics_Joint.h"
#include "Files/Physics/PhysicsJoint.h"
#include "Files/Variable/Variable_GameState.h"
#include "Files/Variable/Variable_Rows.h"
#include "tests/physics/PhysicsTestSupport.h"
#include "tests/support/TestValues.h"

namespace physicsbystanders {

using physicstest::PhysicsObjectNamed;
using physicstest::PhysicsRoom;
using physicstest::PhysicsSprite;

constexpr int32_t kFloor = 100001;
constexpr int32_t kFirstBall = 100002;
constexpr int32_t kBalls = 20;
constexpr int32_t kActor = kFirstBall + kBalls;  // an instance of an object without physics
constexpr int32_t kRecord = kActor + 1;  // an instance of the object whose record a case sets
constexpr double kRestY = 292.0;  // a ball of radius 8 on the floor's top at 300
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr const char* kUndone = "b2IsValid(body position, angle and velocity) ";

int32_t Ball(int32_t i)
{
    return kFirstBall + i;
}

double BallX(int32_t i)
{
    return 40.0 + 16.0 * i;  // touching neighbours
}

class Bystanders;
struct Case;
void PrintTo(const Case& c, std::ostream* out);

struct Case {
    std::string name;
    // The record values of the object of instance kRecord: restitution, friction.
    double restitution = 0.1;
    double friction = 0.2;
    // What the case does once the balls rest; the ids it gave a value to.
    std::function<void(Bystanders&)> act;
    std::set<int32_t> own;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class Bystanders : public physicstest::PhysicsTest, public ::testing::WithParamInterface<Case> {
public:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        Function_FreeTable();
        Variable_BuiltIn_Init();
        Variable_InitGameState();
        startSprites = {PhysicsSprite()};
    }

    void TearDown() override
    {
        g_PhysicsAssertHook = savedHook;
        Variable_FreeGameState();
        Variable_BuiltIn_Free();
        PhysicsTest::TearDown();
    }

    // Collision events with objects 0 to 3, which give the object's
    // fixtures a category that collides with theirs.
    static void Collides(lxdata::ObjectDesc& object)
    {
        for (int32_t other = 0; other < 4; ++other)
            object.events.push_back(On(EVENT_COLLISION, other, [](CInstance*, VXObjectBase*) {}));
    }

    // The floor, the balls resting on it, the actor above the floor's right
    // end, and the record's instance beside it; all collide with each other.
    void StartScene(const Case& c)
    {
        lxdata::ObjectDesc floor = PhysicsObjectNamed(
            "floor", 1, {{0.0f, 0.0f}, {640.0f, 0.0f}, {640.0f, 16.0f}, {0.0f, 16.0f}}, 0.0f);
        lxdata::ObjectDesc ball = PhysicsObjectNamed("ball", 0, {{0.0f, 0.0f}, {8.0f, 0.0f}});
        lxdata::ObjectDesc actor = ObjectNamed("actor");
        lxdata::ObjectDesc record = PhysicsObjectNamed("record", 0, {{0.0f, 0.0f}, {8.0f, 0.0f}});
        record.restitution = float(c.restitution);
        record.friction = float(c.friction);
        for (lxdata::ObjectDesc* object : {&floor, &ball, &actor, &record})
            Collides(*object);
        std::vector<lxdata::RoomInstanceDesc> placed = {Placed(0, kFloor, 0, 300)};
        for (int32_t i = 0; i < kBalls; ++i)
            placed.push_back(Placed(1, Ball(i), int32_t(BallX(i)), int32_t(kRestY)));
        placed.push_back(Placed(2, kActor, 540, 200));
        placed.push_back(Placed(3, kRecord, 580, 200));
        lxdata::RoomDesc room = PhysicsRoom(std::move(placed));
        room.gravityY = 10.0f;
        Start({floor, ball, actor, record}, {room});
        Physics_SetAssertHandler();
        Step(30);
    }

    // The balls are kept awake, as balls that roll would be: a sleeping
    // body is not solved, and a NaN would wait on its neighbours.
    void Step(int frames)
    {
        for (int frame = 0; frame < frames; ++frame) {
            for (b2Body* body = World()->world->GetBodyList(); body; body = body->GetNext()) {
                if (body->GetType() == b2_dynamicBody)
                    body->SetAwake(true);
            }
            PhysicsWorldUpdate(World(), 60, false);
        }
    }

    // The builtin called on an instance as self, with numbers.
    Val CallAs(int32_t id, const char* name, const std::vector<double>& args)
    {
        std::vector<Val> values;
        for (double arg : args)
            values.push_back(::Real(arg));
        CInstance* self = Instance_FindById(id);
        return CallOn(self, self, name, values);
    }

    double Number(const Val& value) { return value.v.real; }

    const std::vector<std::string>& Messages() const { return errors.Messages(); }

    // A phy_* variable written as script code writes it.
    bool Write(int32_t id, const char* name, double value)
    {
        RValue v{};
        RValue_SetReal(&v, value);
        return Variable_SetOnObject(Instance_FindById(id), Variable_BuiltIn_Find(name), ARRAY_INDEX_NO_INDEX, &v);
    }

    // A circle template of the balls' size bound to the actor as it falls.
    void DropActor(double restitution)
    {
        const double fixture = Number(Call("physics_fixture_create"));
        Call("physics_fixture_set_circle_shape", {::Real(fixture), ::Real(8)});
        Call("physics_fixture_set_density", {::Real(fixture), ::Real(0.5)});
        Call("physics_fixture_set_restitution", {::Real(fixture), ::Real(restitution)});
        Call("physics_fixture_bind", {::Real(fixture), ::Real(kActor)});
    }

    // Bodies the case did not touch whose state is not finite.
    int32_t NotFinite(const std::set<int32_t>& own) const
    {
        int32_t count = 0;
        for (b2Body* body = World()->world->GetBodyList(); body; body = body->GetNext()) {
            const int32_t id = Physics_BodyInstance(body)->id;
            if (id == kActor || id == kRecord || own.count(id))
                continue;
            const bool finite = body->GetPosition().IsValid() && std::isfinite(body->GetAngle()) &&
                body->GetLinearVelocity().IsValid() && std::isfinite(body->GetAngularVelocity());
            if (!finite)
                ++count;
        }
        return count;
    }

    b2Body* Bodies() const { return World()->world->GetBodyList(); }

    // The steps the layer had to undo a body's step in, as reported.
    int32_t Undone() const
    {
        int32_t count = 0;
        for (const std::string& message : Messages())
            count += message == kUndone ? 1 : 0;
        return count;
    }

    PhysicsAssertHook savedHook = g_PhysicsAssertHook;
    // What the scene's start printed.
    std::vector<std::string> startMessages;
};

TEST_P(Bystanders, NoneBecomesNotFinite)
{
    const Case& c = GetParam();
    StartScene(c);
    ASSERT_EQ(World()->world->GetBodyCount(), 1 + kBalls + (Instance_FindById(kRecord)->physicsObject ? 1 : 0));
    startMessages = errors.Messages();
    errors.Clear();
    if (c.act)
        c.act(*this);
    Step(150);
    EXPECT_EQ(NotFinite(c.own), 0);
}

// Each joint kind with its anchor (a pulley: its first ground anchor) far
// off on the diagonal, between the first two balls: made and held, or
// refused with a report.
std::vector<Case> AnchorCases()
{
    struct Kind {
        const char* builtin;
        std::function<std::vector<double>(double far)> args;
    };
    const double y = kRestY;
    const double b0 = Ball(0), b1 = Ball(1);
    const double x1 = BallX(1);
    const std::vector<Kind> kinds = {
        {"physics_joint_distance_create", [=](double far) { return std::vector<double>{b0, b1, far, far, x1, y, 0}; }},
        {"physics_joint_rope_create", [=](double far) { return std::vector<double>{b0, b1, far, far, x1, y, 50, 0}; }},
        {"physics_joint_revolute_create",
         [=](double far) { return std::vector<double>{b0, b1, far, far, -45, 45, 1, 10, 1, 0, 0}; }},
        {"physics_joint_prismatic_create",
         [=](double far) { return std::vector<double>{b0, b1, far, far, 1, 0, -10, 10, 1, 10, 1, 0, 0}; }},
        {"physics_joint_pulley_create",
         [=](double far) { return std::vector<double>{b0, b1, far, far, x1, 200, 0, 0, 0, 0, 1, 0}; }},
        {"physics_joint_wheel_create",
         [=](double far) { return std::vector<double>{b0, b1, far, far, 0, 1, 0, 10, 1, 4, 0.7, 0}; }},
        {"physics_joint_weld_create", [=](double far) { return std::vector<double>{b0, b1, far, far, 0, 0, 0, 0}; }},
        {"physics_joint_friction_create", [=](double far) { return std::vector<double>{b0, b1, far, far, 10, 10, 0}; }},
    };
    std::vector<Case> cases;
    for (const Kind& kind : kinds) {
        for (double far : {1e10, 1e11, 1e18}) {
            Case c;
            c.name = std::string(kind.builtin) + "_" + std::to_string(int(std::log10(far)));
            c.act = [kind, far](Bystanders& t) {
                const double id = t.Number(t.CallAs(Ball(0), kind.builtin, kind.args(far)));
                if (id < 0) {
                    EXPECT_FALSE(t.Messages().empty()) << "a refused joint is reported";
                }
            };
            c.own = {Ball(0), Ball(1)};
            cases.push_back(c);
        }
    }
    return cases;
}

// The first two balls' inverse inertia set to 1e12, 1e13 or 1e17 and a weld
// or a revolute joint made between them a radius above their point of
// contact, in either order: refused with a report or held.
std::vector<Case> InertiaCases()
{
    std::vector<Case> cases;
    const double mid = (BallX(0) + BallX(1)) / 2.0;
    const double above = kRestY - 8.0;
    for (const char* kind : {"weld", "revolute"}) {
        for (double inverse : {1e12, 1e13, 1e17}) {
            for (bool jointFirst : {false, true}) {
                Case c;
                c.name = std::string(kind) + "_" + std::to_string(int(std::log10(inverse))) +
                    (jointFirst ? "_joint_first" : "_mass_first");
                c.act = [=](Bystanders& t) {
                    auto mass = [&] {
                        for (int32_t i : {0, 1})
                            t.CallAs(Ball(i), "physics_mass_properties", {1, 0, 0, 1.0 / inverse});
                    };
                    auto joint = [&] {
                        if (std::string(kind) == "weld")
                            t.CallAs(Ball(0), "physics_joint_weld_create",
                                     {double(Ball(0)), double(Ball(1)), mid, above, 0, 0, 0, 0});
                        else
                            t.CallAs(Ball(0), "physics_joint_revolute_create",
                                     {double(Ball(0)), double(Ball(1)), mid, above, 0, 0, 0, 0, 0, 0, 0});
                    };
                    if (jointFirst) {
                        joint();
                        mass();
                    } else {
                        mass();
                        joint();
                    }
                };
                c.own = {Ball(0), Ball(1)};
                cases.push_back(c);
            }
        }
    }
    return cases;
}

// A negative damping on the first ball through either variable: it takes
// 0, as a template's negative damping does.
std::vector<Case> DampingCases()
{
    std::vector<Case> cases;
    for (const char* variable : {"phy_linear_damping", "phy_angular_damping"}) {
        for (double damping : {-60.0, -30.0}) {
            Case c;
            c.name = std::string(variable) + "_" + std::to_string(int(-damping));
            c.act = [=](Bystanders& t) {
                t.Write(Ball(0), variable, damping);
                const b2Body* body = Instance_FindById(Ball(0))->physicsObject->body;
                EXPECT_EQ(std::string(variable) == "phy_linear_damping" ? body->GetLinearDamping()
                                                                        : body->GetAngularDamping(),
                          0.0f);
                t.CallAs(Ball(0), "physics_apply_impulse", {BallX(0), kRestY, 0, -3});
            };
            c.own = {Ball(0)};
            cases.push_back(c);
        }
    }
    return cases;
}

// Restitution on the actor's template as it falls beside the balls, and on
// a resting ball's fixture.
std::vector<Case> RestitutionCases()
{
    std::vector<Case> cases;
    for (double restitution : {1e30, 1e37, 3e38}) {
        const std::string exponent = std::to_string(int(std::log10(restitution)));
        Case dropped;
        dropped.name = "template_restitution_" + exponent;
        dropped.act = [=](Bystanders& t) {
            t.DropActor(restitution);
            EXPECT_TRUE(t.Messages().empty());
        };
        cases.push_back(dropped);
        Case resting;
        resting.name = "fixture_restitution_" + exponent;
        resting.act = [=](Bystanders& t) {
            t.CallAs(Ball(0), "physics_set_restitution", {0, restitution});
            t.CallAs(Ball(0), "physics_apply_impulse", {BallX(0), kRestY, 0, -3});
        };
        resting.own = {Ball(0)};
        cases.push_back(resting);
    }
    return cases;
}

// The record's restitution and friction: a value that is not finite leaves
// its instance without a body, with a message naming the object; a negative
// friction becomes 0; a large restitution is taken as the builtins take it.
std::vector<Case> RecordCases()
{
    struct Record {
        const char* name;
        double restitution, friction;
        bool body;
        double readFriction;
    };
    const Record records[] = {
        {"restitution_inf", kInf, 0.2, false, 0},   {"restitution_1e37", 1e37, 0.2, true, 0.2},
        {"restitution_100", 100, 0.2, true, 0.2},   {"friction_nan", 0.1, kNaN, false, 0},
        {"friction_inf", 0.1, kInf, false, 0},      {"friction_minus_5", 0.1, -5, true, 0},
        {"friction_minus_0_1", 0.1, -0.1, true, 0},
    };
    std::vector<Case> cases;
    for (const Record& r : records) {
        Case c;
        c.name = std::string("record_") + r.name;
        c.restitution = r.restitution;
        c.friction = r.friction;
        c.act = [r](Bystanders& t) {
            CInstance* instance = Instance_FindById(kRecord);
            ASSERT_EQ(instance->physicsObject != nullptr, r.body);
            if (!r.body) {
                EXPECT_EQ(t.startMessages,
                          std::vector<std::string>{
                              "Physics data for record holds a value that is not a finite number, ignoring\n"});
                return;
            }
            EXPECT_TRUE(t.startMessages.empty());
            EXPECT_FLOAT_EQ(float(t.Number(t.CallAs(kRecord, "physics_get_friction", {0}))), float(r.readFriction));
            EXPECT_FLOAT_EQ(float(t.Number(t.CallAs(kRecord, "physics_get_restitution", {0}))), float(r.restitution));
        };
        cases.push_back(c);
    }
    return cases;
}

// A prismatic joint whose limits meet holds its bodies with its 3 x 3
// matrix at every step, whatever the lever arms: anchors far off on the
// diagonal are refused for it too.
std::vector<Case> LockedPrismaticCases()
{
    Case c;
    c.name = "prismatic_locked_limits_far";
    c.act = [](Bystanders& t) {
        const double id = t.Number(t.CallAs(Ball(0), "physics_joint_prismatic_create",
                                            {double(Ball(0)), double(Ball(1)), 1e10, 1e10, 1, 0, 0, 0, 1, 0, 0, 0, 0}));
        EXPECT_EQ(id, -1);
        EXPECT_FALSE(t.Messages().empty());
    };
    c.own = {Ball(0), Ball(1)};
    return {c};
}

// Heavy bodies under a joint whose solver inverts the sum of their inverse
// inertias (a limit, the 2 x 2 of a prismatic joint, a gear) or the 3 x 3
// determinant of a weld or a prismatic joint at its limit, then spun: the
// inverse of a tiny sum is past the float range. The first three balls get
// the mass and inertia; made and held, or refused with a report. Inertias
// of 4e19 and 1e20 put the sum about the least the layer inverts, and
// those balls are spun at up to the fastest a body may turn.
std::vector<Case> HeavyCases()
{
    struct Heavy {
        std::string name;
        const char* builtin;
        std::vector<double> args;  // none: a gear of two revolute joints
        double mass, inertia;
        double spin = 1e6;  // degrees per second
    };
    const double b0 = Ball(0), b1 = Ball(1), b2 = Ball(2);
    const double mid = (BallX(0) + BallX(1)) / 2.0;
    const double above = kRestY - 8.0;
    const std::vector<double> weld = {b0, b1, mid, above, 0, 0, 0, 0};
    const std::vector<double> prismatic = {b0, b1, mid, above, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<double> limited = {b0, b1, mid, above, 1, 0, -1, 1, 1, 0, 0, 0, 0};
    std::vector<Heavy> heavies = {
        {"weld_mass_1e14_inertia_1e13", "physics_joint_weld_create", weld, 1e14, 1e13},
        {"weld_inertia_1e30", "physics_joint_weld_create", weld, 1e5, 1e30},
        {"prismatic_inertia_3e38", "physics_joint_prismatic_create", prismatic, 1, 3e38},
        {"prismatic_limits_inertia_3e38", "physics_joint_prismatic_create", limited, 20, 3e38},
        {"prismatic_limits_mass_1e14_inertia_1e13", "physics_joint_prismatic_create", limited, 1e14, 1e13},
        {"revolute_limits_inertia_3e38",
         "physics_joint_revolute_create",
         {b0, b1, mid, above, -1, 1, 1, 0, 0, 0, 0},
         1,
         3e38},
        {"gear_inertia_3e38", "physics_joint_gear_create", {}, 1, 3e38},
    };
    const std::vector<double> limits = {b0, b1, mid, above, -1, 1, 1, 0, 0, 0, 0};
    for (double inertia : {4e19, 1e20}) {
        for (double spin : {1e6, 5e19}) {
            const std::string edge = std::string("_inertia_") + (inertia < 1e20 ? "4e19" : "1e20") +
                (spin > 1e6 ? "_fastest" : "");
            heavies.push_back({"revolute_limits" + edge, "physics_joint_revolute_create", limits, 1, inertia, spin});
            heavies.push_back({"weld" + edge, "physics_joint_weld_create", weld, 1, inertia, spin});
            heavies.push_back({"prismatic_limits" + edge, "physics_joint_prismatic_create", limited, 1, inertia, spin});
            heavies.push_back({"gear" + edge, "physics_joint_gear_create", {}, 1, inertia, spin});
        }
    }
    std::vector<Case> cases;
    for (const Heavy& h : heavies) {
        Case c;
        c.name = "heavy_" + h.name;
        c.act = [=](Bystanders& t) {
            for (int32_t i : {0, 1, 2})
                t.CallAs(Ball(i), "physics_mass_properties", {h.mass, 0, 0, h.inertia});
            std::vector<double> args = h.args;
            if (args.empty()) {
                const double first = t.Number(
                    t.CallAs(Ball(0), "physics_joint_revolute_create", {b0, b1, mid, above, 0, 0, 0, 0, 0, 0, 0}));
                const double second = t.Number(t.CallAs(Ball(0), "physics_joint_revolute_create",
                                                        {b1, b2, BallX(2) - 8.0, above, 0, 0, 0, 0, 0, 0, 0}));
                args = {b0, b1, first, second, 1};
            }
            if (t.Number(t.CallAs(Ball(0), h.builtin, args)) < 0) {
                EXPECT_FALSE(t.Messages().empty()) << "a refused joint is reported";
            }
            t.Write(Ball(0), "phy_angular_velocity", h.spin);
            t.Write(Ball(1), "phy_angular_velocity", -h.spin);
        };
        c.own = {Ball(0), Ball(1), Ball(2)};
        cases.push_back(c);
    }
    return cases;
}

// A motor between the first two balls at its extremes, through each way
// in: its creation's arguments, a write of its values, switching it on,
// and the balls made light (inverse inertia 1e17) after it ran, also while
// it is off for a moment. Ordinary balls take it as they did. Held or
// reported; the game reads back the maximum the motor holds.
std::vector<Case> MotorCases()
{
    struct Kind {
        const char* name;
        const char* builtin;
        int32_t maxProperty;
        std::function<std::vector<double>(bool motor, double max, double speed)> args;
    };
    const double b0 = Ball(0), b1 = Ball(1);
    const double mid = (BallX(0) + BallX(1)) / 2.0;
    const double above = kRestY - 8.0;
    const std::vector<Kind> kinds = {
        {"revolute", "physics_joint_revolute_create", 10,
         [=](bool motor, double max, double speed) {
             return std::vector<double>{b0, b1, mid, above, 0, 0, 0, max, speed, double(motor), 0};
         }},
        {"prismatic", "physics_joint_prismatic_create", 14,
         [=](bool motor, double max, double speed) {
             return std::vector<double>{b0, b1, mid, above, 1, 0, 0, 0, 0, max, speed, double(motor), 0};
         }},
        {"wheel", "physics_joint_wheel_create", 10,
         [=](bool motor, double max, double speed) {
             return std::vector<double>{b0, b1, mid, above, 0, 1, double(motor), max, speed, 0, 0, 0};
         }},
    };
    enum Way { kCreated, kWritten, kEnabled, kLightAfter, kLightWhileOff, kLightAfterAStepOff, kOrdinary };
    struct Drive {
        const char* name;
        Way way;
        double max;
    };
    const Drive drives[] = {
        {"created_1e18", kCreated, 1e18},
        {"created_3e38", kCreated, 3e38},
        {"written_3e38", kWritten, 3e38},
        {"enabled_3e38", kEnabled, 3e38},
        {"light_after_3e38", kLightAfter, 3e38},
        {"light_while_off_3e38", kLightWhileOff, 3e38},
        {"light_after_a_step_off_3e38", kLightAfterAStepOff, 3e38},
        {"ordinary_3e38", kOrdinary, 3e38},
    };
    auto light = [](Bystanders& t) {
        for (int32_t i : {0, 1})
            t.CallAs(Ball(i), "physics_mass_properties", {1, 0, 0, 1e-17});
    };
    std::vector<Case> cases;
    for (const Kind& kind : kinds) {
        for (const Drive& d : drives) {
            Case c;
            c.name = std::string("motor_") + kind.name + "_" + d.name;
            c.act = [=](Bystanders& t) {
                const bool lightLater = d.way == kLightAfter || d.way == kLightWhileOff || d.way == kLightAfterAStepOff;
                if (!lightLater && d.way != kOrdinary)
                    light(t);
                const bool setLater = d.way == kWritten || d.way == kEnabled;
                const double id = t.Number(t.CallAs(
                    Ball(0), kind.builtin, kind.args(d.way != kEnabled, setLater ? 10 : d.max, setLater ? 1 : d.max)));
                ASSERT_GT(id, 0);
                if (setLater) {
                    t.CallAs(Ball(0), "physics_joint_set_value", {id, 7, d.max});
                    t.CallAs(Ball(0), "physics_joint_set_value", {id, double(kind.maxProperty), d.max});
                }
                if (d.way == kEnabled)
                    t.CallAs(Ball(0), "physics_joint_enable_motor", {id, 1});
                if (lightLater) {
                    t.Step(10);
                    const bool off = d.way != kLightAfter;
                    if (off)
                        t.CallAs(Ball(0), "physics_joint_enable_motor", {id, 0});
                    if (d.way == kLightAfterAStepOff)
                        t.Step(1);
                    light(t);
                    if (off)
                        t.CallAs(Ball(0), "physics_joint_enable_motor", {id, 1});
                }
                const float held = Physics_MaxMotor(PhysicsJoint_Find(int32_t(id))->joint);
                EXPECT_LT(held, float(d.max)) << "no ball takes " << d.max;
                EXPECT_EQ(float(t.Number(t.CallAs(Ball(0), "physics_joint_get_value", {id, double(kind.maxProperty)}))),
                          held);
            };
            c.own = {Ball(0), Ball(1)};
            cases.push_back(c);
        }
    }
    return cases;
}

// A negative damping ratio on a spring between the first two balls: the
// library gets no damping, with a report; the game reads back its value.
// At -4.8 a distance spring of 1 Hz and at -4.9 a weld's would soften the
// constraint to an inverse mass of nearly 0.
std::vector<Case> SpringDampingCases()
{
    struct Spring {
        const char* name;
        const char* builtin;
        std::vector<double> args;
        double frequency, ratio;
        bool written;  // a distance joint gets its spring through writes
    };
    const double b0 = Ball(0), b1 = Ball(1);
    const double mid = (BallX(0) + BallX(1)) / 2.0;
    const double above = kRestY - 8.0;
    const std::vector<double> distance = {b0, b1, BallX(0), kRestY, BallX(1), kRestY, 0};
    const std::vector<Spring> springs = {
        {"distance_minus_4_8", "physics_joint_distance_create", distance, 1, -4.8, true},
        {"wheel_minus_1", "physics_joint_wheel_create", {b0, b1, mid, above, 0, 1, 0, 0, 0, 1, -1, 0}, 1, -1, false},
        {"wheel_minus_3e38",
         "physics_joint_wheel_create",
         {b0, b1, mid, above, 0, 1, 0, 0, 0, 1, -3e38, 0},
         1,
         -3e38,
         false},
        {"weld_minus_4_9", "physics_joint_weld_create", {b0, b1, mid, above, 0, 1, -4.9, 0}, 1, -4.9, false},
    };
    std::vector<Case> cases;
    for (const Spring& s : springs) {
        Case c;
        c.name = std::string("spring_damping_") + s.name;
        c.act = [s](Bystanders& t) {
            const double id = t.Number(t.CallAs(Ball(0), s.builtin, s.args));
            ASSERT_GT(id, 0);
            if (s.written) {
                t.CallAs(Ball(0), "physics_joint_set_value", {id, 18, s.frequency});
                t.CallAs(Ball(0), "physics_joint_set_value", {id, 17, s.ratio});
            }
            EXPECT_FALSE(t.Messages().empty());
            EXPECT_FLOAT_EQ(float(t.Number(t.CallAs(Ball(0), "physics_joint_get_value", {id, 17}))), float(s.ratio));
            t.CallAs(Ball(0), "physics_apply_impulse", {BallX(0), kRestY, 0, -3});
        };
        c.own = {Ball(0), Ball(1)};
        cases.push_back(c);
    }
    return cases;
}

// Three balls made light (inverse inertia 1e17, the least inertia the layer
// takes, or 1e10) and joined in a loop, or in a chain under a gear, and
// driven each frame for a while: one of them by a torque, an angular
// impulse or an impulse off its centre, all three by torques, or gravity
// flipped about them; also made light only once the joints have run, with
// a ball's rotation fixed and freed each frame, and six such loops at once.
// The solver carries the joints' impulses from step to step, and as the
// joints fight over the light balls' spin those grow until a step of
// theirs is not finite; the bodies they reach are judged at each step's
// start instead. Nothing the layer must undo after a step comes of it (no
// report).
std::vector<Case> LoopCases()
{
    enum Drive { kTorque, kAngularImpulse, kImpulse, kTorqueAll, kGravityFlip, kFixedRotation };
    struct Loop {
        const char* name;
        std::vector<const char*> joints;  // revolute01, revolute12, revolute20, distance02, gear
        std::set<int32_t> light;
        double inverse;
        Drive drive;
        double amount;
        double gearRatio = 1;
        bool lightAfter = false;
        int32_t loops = 1;
    };
    const std::vector<const char*> rrd = {"revolute01", "revolute12", "distance02"};
    const std::vector<const char*> rrr = {"revolute01", "revolute12", "revolute20"};
    const std::vector<const char*> rrg = {"revolute01", "revolute12", "gear"};
    const std::vector<const char*> rrdg = {"revolute01", "revolute12", "distance02", "gear"};
    const std::set<int32_t> all = {0, 1, 2};
    const std::vector<Loop> loops = {
        {"revolute_revolute_distance", rrd, all, 1e17, kTorque, 10},
        {"three_revolutes", rrr, all, 1e17, kTorque, 10},
        {"two_revolutes_gear", rrg, all, 1e17, kTorque, 10},
        {"revolute_revolute_distance_1e10", rrd, all, 1e10, kTorque, 10},
        {"two_revolutes_gear_angular_impulse", rrg, all, 1e17, kAngularImpulse, 1},
        {"gear_one_light_torque_3e17_ratio_1e9", rrg, {2}, 1e17, kTorque, 3e17, 1e9},
        {"gear_one_light_torque_3e17_ratio_1e_30", rrg, {2}, 1e17, kTorque, 3e17, 1e-30},
        {"geared_loop_impulse", rrdg, all, 1e17, kImpulse, 10},
        {"geared_loop_torque_on_all", rrdg, all, 1e17, kTorqueAll, 10},
        {"geared_loop_gravity_flipped", rrdg, all, 1e17, kGravityFlip, 1e6},
        {"geared_loop_light_after", rrdg, all, 1e17, kTorque, 10, 1, true},
        {"geared_loop_rotation_fixed_and_freed", rrdg, all, 1e17, kFixedRotation, 10},
        {"six_geared_loops", rrdg, all, 1e17, kTorque, 10, 1, false, 6},
    };
    const double above = kRestY - 8.0;
    std::vector<Case> cases;
    for (const Loop& loop : loops) {
        Case c;
        c.name = std::string("loop_") + loop.name;
        c.act = [loop, above](Bystanders& t) {
            auto light = [&](int32_t first) {
                for (int32_t i : loop.light)
                    t.CallAs(Ball(first + i), "physics_mass_properties", {1, 0, 0, 1.0 / loop.inverse});
            };
            for (int32_t first = 0; first < 3 * loop.loops; first += 3) {
                if (!loop.lightAfter)
                    light(first);
                auto revolute = [&](int32_t a, int32_t b, double x) {
                    return t.Number(
                        t.CallAs(Ball(first), "physics_joint_revolute_create",
                                 {double(Ball(first + a)), double(Ball(first + b)), x, above, 0, 0, 0, 0, 0, 0, 0}));
                };
                std::vector<double> revolutes;
                for (const std::string joint : loop.joints) {
                    if (joint == "revolute01")
                        revolutes.push_back(revolute(0, 1, (BallX(first) + BallX(first + 1)) / 2.0));
                    else if (joint == "revolute12")
                        revolutes.push_back(revolute(1, 2, (BallX(first + 1) + BallX(first + 2)) / 2.0));
                    else if (joint == "revolute20")
                        revolutes.push_back(revolute(2, 0, BallX(first + 1)));
                    else if (joint == "distance02")
                        t.CallAs(Ball(first), "physics_joint_distance_create",
                                 {double(Ball(first)), double(Ball(first + 2)), BallX(first), kRestY, BallX(first + 2),
                                  kRestY, 0});
                    else
                        t.CallAs(Ball(first), "physics_joint_gear_create",
                                 {double(Ball(first + 1)), double(Ball(first + 2)), revolutes[0], revolutes[1],
                                  loop.gearRatio});
                }
            }
            if (loop.lightAfter) {
                t.Step(5);
                for (int32_t first = 0; first < 3 * loop.loops; first += 3)
                    light(first);
            }
            for (int frame = 0; frame < 30; ++frame) {
                const double sign = frame % 2 ? 1.0 : -1.0;
                for (int32_t first = 0; first < 3 * loop.loops; first += 3) {
                    const int32_t ball = Ball(first);
                    switch (loop.drive) {
                    case kTorque:
                        t.CallAs(ball, "physics_apply_torque", {loop.amount});
                        break;
                    case kAngularImpulse:
                        t.CallAs(ball, "physics_apply_angular_impulse", {loop.amount});
                        break;
                    case kImpulse:
                        t.CallAs(ball, "physics_apply_impulse", {BallX(first) + 8.0, kRestY, 0, loop.amount});
                        break;
                    case kTorqueAll:
                        for (int32_t i : {0, 1, 2})
                            t.CallAs(ball + i, "physics_apply_torque", {sign * loop.amount});
                        break;
                    case kGravityFlip:
                        t.CallAs(ball, "physics_world_gravity", {0, sign * loop.amount});
                        t.CallAs(ball, "physics_apply_torque", {10});
                        break;
                    case kFixedRotation:
                        t.Write(ball + 1, "phy_fixed_rotation", frame % 2);
                        t.CallAs(ball, "physics_apply_torque", {loop.amount});
                        break;
                    }
                }
                t.Step(1);
            }
            t.Step(150);
            EXPECT_EQ(t.Undone(), 0);
        };
        for (int32_t i = 0; i < 3 * loop.loops; ++i)
            c.own.insert(Ball(i));
        cases.push_back(c);
    }
    return cases;
}

// A body whose step went wrong however the solver got there, as a fault
// leaves it: a resting ball's velocity made NaN, infinite or past the float
// range through the library itself, alone or pinned to its neighbour. In
// the step after, the solver spreads it through the contacts to the balls
// beside it and the floor; the layer undoes those bodies' step, once, with
// a report: the ball is back where it was, at rest, the balls and the floor
// rest where they were, a kinematic neighbour keeps its velocity, and the
// next steps, which start from no carried impulse, leave the pin's reaction
// finite.
std::vector<Case> ContainedCases()
{
    struct Fault {
        const char* name;
        b2Vec2 velocity;
        float spin;
        bool pinned;
        // The neighbour it is pinned to made kinematic, moving slowly up.
        bool kinematic = false;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Fault faults[] = {
        {"spin_nan", b2Vec2(0.0f, 0.0f), nan, false},
        {"velocity_inf", b2Vec2(inf, 0.0f), 0.0f, false},
        {"velocity_3e38", b2Vec2(3e38f, 3e38f), 0.0f, false},
        {"pinned_spin_nan", b2Vec2(0.0f, 0.0f), nan, true},
        {"pinned_to_kinematic_spin_nan", b2Vec2(0.0f, 0.0f), nan, true, true},
    };
    std::vector<Case> cases;
    for (const Fault& fault : faults) {
        Case c;
        c.name = std::string("contained_") + fault.name;
        c.act = [fault](Bystanders& t) {
            double pin = -1;
            if (fault.pinned)
                pin = t.Number(
                    t.CallAs(Ball(5), "physics_joint_revolute_create",
                             {double(Ball(5)), double(Ball(6)), BallX(5) + 8.0, kRestY, 0, 0, 0, 0, 0, 0, 0}));
            b2Body* neighbour = Instance_FindById(Ball(6))->physicsObject->body;
            const b2Vec2 up(0.0f, -0.01f);
            if (fault.kinematic) {
                neighbour->SetType(b2_kinematicBody);
                neighbour->SetLinearVelocity(up);
            }
            t.Step(1);
            std::vector<b2Vec2> rest;
            for (b2Body* body = t.Bodies(); body; body = body->GetNext())
                rest.push_back(body->GetPosition());
            b2Body* ball = Instance_FindById(Ball(5))->physicsObject->body;
            const b2Vec2 place = ball->GetPosition();
            ball->SetLinearVelocity(fault.velocity);
            ball->SetAngularVelocity(fault.spin);
            t.Step(1);
            EXPECT_EQ(t.Undone(), 1);
            size_t index = 0;
            for (b2Body* body = t.Bodies(); body; body = body->GetNext(), ++index) {
                if (Physics_BodyInstance(body)->id == kRecord)
                    continue;  // it falls
                EXPECT_NEAR(body->GetPosition().x, rest[index].x, 0.05f);
                EXPECT_NEAR(body->GetPosition().y, rest[index].y, 0.05f);
            }
            EXPECT_EQ(ball->GetPosition(), place);
            EXPECT_EQ(ball->GetLinearVelocity(), b2Vec2_zero);
            EXPECT_EQ(ball->GetAngularVelocity(), 0.0f);
            if (fault.kinematic) {
                EXPECT_EQ(neighbour->GetLinearVelocity(), up);
            }
            t.Step(10);
            EXPECT_EQ(t.Undone(), 1);
            index = 0;
            for (b2Body* body = t.Bodies(); body; body = body->GetNext(), ++index) {
                const int32_t id = Physics_BodyInstance(body)->id;
                if (id == kRecord || (fault.kinematic && id == Ball(6)))
                    continue;
                EXPECT_NEAR(body->GetPosition().x, rest[index].x, 0.05f);
                EXPECT_NEAR(body->GetPosition().y, rest[index].y, 0.05f);
            }
            if (pin > 0) {
                for (int32_t reaction : {4, 5, 6})
                    EXPECT_TRUE(
                        std::isfinite(t.Number(t.CallAs(Ball(5), "physics_joint_get_value", {pin, double(reaction)}))));
            }
        };
        c.own = {Ball(5)};
        cases.push_back(c);
    }
    return cases;
}

std::vector<Case> AllCases()
{
    Case nothing;
    nothing.name = "nothing";
    std::vector<Case> cases = {nothing};
    for (auto make : {AnchorCases, InertiaCases, DampingCases, RestitutionCases, RecordCases, LockedPrismaticCases,
                      HeavyCases, MotorCases, SpringDampingCases, LoopCases, ContainedCases}) {
        const std::vector<Case> more = make();
        cases.insert(cases.end(), more.begin(), more.end());
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Values, Bystanders, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             std::string name = param.param.name;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             }
                             return name;
                         });

}  // namespace physicsbystanders
