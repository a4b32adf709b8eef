// The library layer: 32-bit filters under the library's rule, and values
// the library's assertions would reject, reported and replaced.
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "Files/Physics/Box2D/Physics_Assert.h"
#include "tests/physics/PhysicsTestSupport.h"

namespace physicstest {
namespace {

// Needs only a bare library world, with no room or instances. The hook is saved when the fixture
// is constructed and put back after each test, because tests here replace it.
class LibraryLayer : public ::testing::Test {
protected:
    void TearDown() override { g_PhysicsAssertHook = savedHook; }

    // Filters start as zero and are set by the test. The fixtures all sit at the origin, which
    // does not matter as no contact is computed: only the filter's answer is asked for.
    b2Fixture* Fixture()
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        b2PolygonShape box;
        box.SetAsBox(1.0f, 1.0f);
        b2FixtureDef fixture;
        fixture.shape = &box;
        return Physics_CreateFixture(world.CreateBody(&def), fixture, 0, 0);
    }

    b2World world{b2Vec2(0.0f, 10.0f)};
    PhysicsAssertHook savedHook = g_PhysicsAssertHook;
    ErrorCapture errors;
};

TEST_F(LibraryLayer, FixturesCollideByTheirThirtyTwoBitBitsUnlessACommonGroupDecides)
{
    struct Side {
        uint32_t category, mask;
        int16_t group;
    };
    struct Case {
        Side a, b;
        bool collide;
    };
    // An equal group other than 0 decides by its sign, even with empty masks. Otherwise each mask
    // must hold the other's category: in the second case 0x2 passes, but mask 0x4 lacks 0x1. Bits
    // 20 and 31 would be lost in the library's own 16-bit filters, and groups -3 and 2 differ, so
    // masks decide.
    const Case cases[] = {
        {{0x1, 0x2, 0}, {0x2, 0x1, 0}, true},
        {{0x1, 0x2, 0}, {0x2, 0x4, 0}, false},
        {{1u << 20, 1u << 31, 0}, {1u << 31, 1u << 20, 0}, true},
        {{0x1, 0x0, 3}, {0x1, 0x0, 3}, true},
        {{0x1, 0x1, -3}, {0x1, 0x1, -3}, false},
        {{0x1, 0x1, -3}, {0x1, 0x1, 2}, true},
        {{0x1, 0x0, -3}, {0x1, 0x1, 2}, false},
    };
    b2Fixture* a = Fixture();
    b2Fixture* b = Fixture();
    for (const Case& c : cases) {
        Physics_SetFixtureFilter(a, c.a.category, c.a.mask, c.a.group);
        Physics_SetFixtureFilter(b, c.b.category, c.b.mask, c.b.group);
        EXPECT_EQ(Physics_ShouldCollide(a, b), c.collide) << c.a.category << "/" << c.a.mask << "/" << c.a.group;
        // Asked the other way round and through the filter object, the answer must be the same.
        EXPECT_EQ(Physics_ContactFilter()->ShouldCollide(b, a), c.collide);
    }
    // The getters give back what the last case of the table set.
    EXPECT_EQ(Physics_FixtureCategoryBits(a), 0x1u);
    EXPECT_EQ(Physics_FixtureMaskBits(b), 0x1u);
}

TEST_F(LibraryLayer, RejectedBodyValuesReachTheHookAndTheNearestAcceptedValueIsUsed)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Each case spoils one field of a body definition and reads the same field from the finished
    // body. The lambdas capture nothing, so plain function pointers can hold them.
    struct Case {
        const char* expression;
        void (*spoil)(b2BodyDef* def, float bad);
        float bad;
        float (*read)(b2Body* body);
        float expected;
    };
    // Not a number becomes 0, an infinity becomes the largest finite value with its sign kept, and
    // a negative damping becomes 0.
    const Case cases[] = {
        {"bd->position.IsValid()", [](b2BodyDef* d, float v) { d->position.x = v; }, nan,
         [](b2Body* b) { return b->GetPosition().x; }, 0.0f},
        {"bd->position.IsValid()", [](b2BodyDef* d, float v) { d->position.y = v; }, infinity,
         [](b2Body* b) { return b->GetPosition().y; }, FLT_MAX},
        {"bd->linearVelocity.IsValid()", [](b2BodyDef* d, float v) { d->linearVelocity.x = v; }, nan,
         [](b2Body* b) { return b->GetLinearVelocity().x; }, 0.0f},
        {"b2IsValid(bd->angle)", [](b2BodyDef* d, float v) { d->angle = v; }, -infinity,
         [](b2Body* b) { return b->GetAngle(); }, -FLT_MAX},
        {"b2IsValid(bd->angularVelocity)", [](b2BodyDef* d, float v) { d->angularVelocity = v; }, nan,
         [](b2Body* b) { return b->GetAngularVelocity(); }, 0.0f},
        {"b2IsValid(bd->angularDamping) && bd->angularDamping >= 0.0f",
         [](b2BodyDef* d, float v) { d->angularDamping = v; }, -0.5f, [](b2Body* b) { return b->GetAngularDamping(); },
         0.0f},
        {"b2IsValid(bd->linearDamping) && bd->linearDamping >= 0.0f",
         [](b2BodyDef* d, float v) { d->linearDamping = v; }, nan, [](b2Body* b) { return b->GetLinearDamping(); },
         0.0f},
    };
    Physics_SetAssertHandler();
    for (const Case& c : cases) {
        errors.Clear();
        b2BodyDef def;
        def.type = b2_dynamicBody;
        c.spoil(&def, c.bad);
        b2Body* body = Physics_CreateBody(&world, def);
        ASSERT_NE(body, nullptr) << c.expression;
        // Exactly one message shows that the other fields, left at their defaults, raise none.
        EXPECT_EQ(errors.Messages(), std::vector<std::string>{std::string(c.expression) + " "});
        EXPECT_EQ(c.read(body), c.expected) << c.expression;
    }
    // The bodies made above share this world, one of them at a height of FLT_MAX, and a step has
    // to get through with them.
    world.Step(1.0f / 60.0f, 10, 10);
}

TEST_F(LibraryLayer, WithoutTheHandlerRejectedValuesAreReplacedSilently)
{
    // A hook that does nothing shows that the replacement is not the handler's work: damping -1
    // still becomes 0, only without a message.
    g_PhysicsAssertHook = [](bool, const wchar_t*) {};
    b2BodyDef def;
    def.linearDamping = -1.0f;
    b2Body* body = Physics_CreateBody(&world, def);
    EXPECT_EQ(body->GetLinearDamping(), 0.0f);
    EXPECT_TRUE(errors.Messages().empty());
}

TEST_F(LibraryLayer, TheHandlerPrintsTheExpressionAndTheEmptyContextOnlyForAFalseCondition)
{
    // The hook is called with the condition's result, true as well as false, so the handler itself
    // has to keep quiet when it holds.
    Physics_AssertHandler(true, L"lower <= upper");
    EXPECT_TRUE(errors.Messages().empty());
    Physics_AssertHandler(false, L"lower <= upper");
    EXPECT_EQ(errors.Last(), "lower <= upper ");
}

}  // namespace
}  // namespace physicstest
