// Bodies bound from templates: the setters, forces on bodies of each type,
// the overlap test, templates deleted after binding, and the filters of
// earlier fixtures widened by a later body.
#include "Files/Code/Value/ScriptRef.h"
#include "tests/physics/PhysicsTestSupport.h"

namespace physicstest {
namespace {

// Binds circle templates to instances and reads the results back from the Box2D bodies behind
// them. Tests that use StartTwo get two bodiless instances, and each Bind then gives one of them a
// body, so a test can also check what happens before a body exists. The engine's calls go through
// the instance's physicsObject, while the expectations mostly look at its body directly. Positions
// passed to the physics calls are in metres at 0.1 m per pixel, and angles are in degrees where
// the body holds radians.
class Bodies : public PhysicsTest {
protected:
    // Instances 100001 and 100002 of "thing" at (100, 50) and (300, 50).
    void StartTwo()
    {
        // Pixel positions: at 0.1 m per pixel the bodies bound later sit at (10, 5) and (30, 5)
        // metres.
        Start({ObjectNamed("thing")}, {PhysicsRoom({Placed(0, 100001, 100, 50), Placed(0, 100002, 300, 50)})});
        first = Instance_FindById(100001);
        second = Instance_FindById(100002);
    }

    // Both stay null in a test that starts its own room instead of calling StartTwo.
    CInstance* first = nullptr;
    CInstance* second = nullptr;
};

TEST_F(Bodies, AVelocityMakesAStaticBodyKinematicAndForcesMoveOnlyDynamicBodies)
{
    StartTwo();
    // Density 0 is what makes this body static; the other templates here have a density above 0.
    ASSERT_EQ(Bind(CircleTemplate(1.0f, 0.0f), first), 0);
    CPhysicsObject* still = first->physicsObject;
    CPhysicsObject_SetAngularVelocity(still, 90.0f);
    EXPECT_EQ(still->body->GetAngularVelocity(), 0.0f) << "a static body does not turn";
    CPhysicsObject_SetLinearVelocity(still, 0.0f, 0.0f);
    EXPECT_EQ(still->body->GetType(), b2_staticBody) << "no motion, no change";
    // The points given are the body's own centre, in world coordinates for the first two calls and
    // in body coordinates for the local ones.
    CPhysicsObject_ApplyForce(still, 10.0f, 5.0f, 100.0f, 0.0f);
    CPhysicsObject_ApplyImpulse(still, 10.0f, 5.0f, 100.0f, 0.0f);
    CPhysicsObject_ApplyLocalForce(still, 0.0f, 0.0f, 100.0f, 0.0f);
    CPhysicsObject_ApplyLocalImpulse(still, 0.0f, 0.0f, 100.0f, 0.0f);
    CPhysicsObject_ApplyTorque(still, 100.0f);
    CPhysicsObject_ApplyAngularImpulse(still, 100.0f);
    // Box2D gathers forces and torques until the next step, so the body has to be stepped before
    // its unchanged place proves anything.
    PhysicsWorldUpdate(World(), 60, false);
    EXPECT_EQ(still->body->GetPosition(), b2Vec2(10.0f, 5.0f));
    EXPECT_EQ(still->body->GetAngle(), 0.0f);

    CPhysicsObject_SetLinearVelocity(still, 6.0f, 0.0f);
    EXPECT_EQ(still->body->GetType(), b2_kinematicBody);
    PhysicsWorldUpdate(World(), 60, false);
    // 6 m/s for one step of 1/60 s is 0.1 m, from 10 to 10.1, which is 1 pixel for the instance.
    EXPECT_FLOAT_EQ(still->body->GetPosition().x, 10.1f);
    EXPECT_FLOAT_EQ(first->x, 101.0f) << "the instance follows";

    ASSERT_EQ(Bind(CircleTemplate(1.0f, 1.0f), second), 0);
    CPhysicsObject* moving = second->physicsObject;
    // Put to sleep first, so that the impulse itself has to wake it.
    moving->body->SetAwake(false);
    // An impulse of twice the mass gives 2 m/s; applied at the centre (30, 5), it adds no spin.
    CPhysicsObject_ApplyImpulse(moving, 30.0f, 5.0f, moving->body->GetMass() * 2.0f, 0.0f);
    EXPECT_TRUE(moving->body->IsAwake());
    EXPECT_FLOAT_EQ(moving->body->GetLinearVelocity().x, 2.0f);
    // No step has run and the angle is still 0, so the body's y axis is the world's. After the
    // rotation below, the same call would push along another axis.
    CPhysicsObject_ApplyLocalImpulse(moving, 0.0f, 0.0f, 0.0f, moving->body->GetMass());
    EXPECT_FLOAT_EQ(moving->body->GetLinearVelocity().y, 1.0f);
    CPhysicsObject_ApplyAngularImpulse(moving, moving->body->GetInertia());
    EXPECT_FLOAT_EQ(moving->body->GetAngularVelocity(), 1.0f);
    CPhysicsObject_SetRotation(moving, 90.0f);
    EXPECT_FLOAT_EQ(moving->body->GetAngle(), PHYSICS_PI / 2.0f);
    CPhysicsObject_SetAngularVelocity(moving, 180.0f);
    EXPECT_FLOAT_EQ(moving->body->GetAngularVelocity(), PHYSICS_PI);
}

TEST_F(Bodies, MassPropertiesTheLibraryWouldRejectLeaveTheBodyAsItWas)
{
    StartTwo();
    ASSERT_EQ(Bind(CircleTemplate(1.0f, 1.0f), first), 0);
    CPhysicsObject* object = first->physicsObject;
    // Box2D takes the inertia about the body's origin and needs it above mass x centre squared: 4
    // x 0.5² = 1, below 3, so this is accepted.
    CPhysicsObject_SetMassProperties(object, 4.0f, 0.5f, 0.0f, 3.0f);
    EXPECT_FLOAT_EQ(object->body->GetMass(), 4.0f);
    EXPECT_FLOAT_EQ(object->body->GetInertia(), 3.0f);
    EXPECT_FLOAT_EQ(object->body->GetLocalCenter().x, 0.5f);
    // Now 4 x 1² = 4 exceeds 3, which would leave a negative inertia about the centre.
    CPhysicsObject_SetMassProperties(object, 4.0f, 1.0f, 0.0f, 3.0f);
    EXPECT_FLOAT_EQ(object->body->GetInertia(), 3.0f) << "an inertia below mass x centre squared";
    object->SetFixtureDensity(0, -1.0f);
    EXPECT_FLOAT_EQ(object->GetFixtureDensity(0), 1.0f);
    // Recomputing from the fixture would have given pi, the area of radius 1 at density 1.
    EXPECT_FLOAT_EQ(object->body->GetMass(), 4.0f) << "a refused density keeps the mass as set";
    EXPECT_FLOAT_EQ(object->body->GetInertia(), 3.0f);
    object->SetFixtureDensity(0, 2.0f);
    EXPECT_FLOAT_EQ(object->GetFixtureDensity(0), 2.0f);
    EXPECT_FLOAT_EQ(object->body->GetMass(), 2.0f * PHYSICS_PI) << "the mass follows the density";
    object->SetFixtureFriction(0, 0.7f);
    object->SetFixtureRestitution(0, 0.3f);
    EXPECT_FLOAT_EQ(object->GetFixtureFriction(0), 0.7f);
    EXPECT_FLOAT_EQ(object->GetFixtureRestitution(0), 0.3f);
    EXPECT_EQ(object->GetFixtureFriction(5), 0.0f) << "no such fixture";
}

TEST_F(Bodies, TheOverlapTestPlacesTheFirstBodyAndNeedsBothBodies)
{
    StartTwo();
    ASSERT_EQ(Bind(CircleTemplate(1.0f, 1.0f), first), 0);
    // The point is the second instance's own place, so only the missing body can make this false.
    EXPECT_FALSE(CPhysicsObject_TestOverlap(first, second, 30.0f, 5.0f, 0.0f)) << "the second has no body";
    EXPECT_FALSE(CPhysicsObject_TestOverlap(second, first, 10.0f, 5.0f, 0.0f));
    ASSERT_EQ(Bind(CircleTemplate(1.0f, 1.0f), second), 0);
    // The second body stays at (30, 5). The first, tried at x 29, is 1 m away, less than the
    // radii's sum of 2; at x 20 the gap is 10 m.
    EXPECT_TRUE(CPhysicsObject_TestOverlap(first, second, 29.0f, 5.0f, 0.0f));
    EXPECT_FALSE(CPhysicsObject_TestOverlap(first, second, 20.0f, 5.0f, 0.0f));
    EXPECT_FALSE(CPhysicsObject_TestOverlap(first, second, 10.0f, 5.0f, 0.0f)) << "where the first body is";
}

TEST_F(Bodies, ATemplateDeletedAfterBindingLeavesTheBody)
{
    StartTwo();
    CPhysicsFixture* fixture = CircleTemplate(1.5f, 1.0f);
    ASSERT_EQ(Bind(fixture, first), 0);
    EXPECT_TRUE(PhysicsFixture_Delete(fixture->id));
    // Looked up after the deletion: Box2D clones the shape when it creates a fixture, so the
    // radius does not depend on the template.
    const b2Fixture* bound = FixtureOf(first);
    ASSERT_NE(bound, nullptr);
    EXPECT_FLOAT_EQ(bound->GetShape()->m_radius, 1.5f);
    PhysicsWorldUpdate(World(), 60, false);
    EXPECT_EQ(first->physicsObject->fixtures.Find(0), bound);
}

TEST_F(Bodies, ALaterBodyWidensTheMaskOfAnEarlierFixture)
{
    // a collides with b.
    Start({ObjectNamed("a", {On(EVENT_COLLISION, 1, nullptr)}), ObjectNamed("b")},
          {PhysicsRoom({Placed(0, 100001, 0, 0), Placed(1, 100002, 100, 0)})});
    CInstance* a = Instance_FindById(100001);
    CInstance* b = Instance_FindById(100002);
    ASSERT_EQ(Bind(CircleTemplate(1.0f, 1.0f), a), 0);
    // Categories are one bit per slot: a holds slot 0, giving 0x1, and b will get slot 1, giving
    // 0x2.
    EXPECT_EQ(Physics_FixtureCategoryBits(FixtureOf(a)), 0x1u);
    EXPECT_EQ(Physics_FixtureMaskBits(FixtureOf(a)), 0u) << "b owns no slot yet";
    CPhysicsFixture* grouped = CircleTemplate(1.0f, 1.0f);
    // Set on the template before binding; the category and mask bits are worked out for the body,
    // but this value has to come through unchanged.
    grouped->definition.filter.groupIndex = -3;
    ASSERT_EQ(Bind(grouped, b), 0);
    EXPECT_EQ(Physics_FixtureMaskBits(FixtureOf(a)), 0x2u) << "the refresh after b's new body";
    EXPECT_EQ(Physics_FixtureCategoryBits(FixtureOf(b)), 0x2u);
    // Only a has the collision event, yet b's mask names a as well: Box2D lets a pair collide only
    // if each mask accepts the other's category.
    EXPECT_EQ(Physics_FixtureMaskBits(FixtureOf(b)), 0x1u);
    EXPECT_EQ(FixtureOf(b)->GetFilterData().groupIndex, -3) << "the group index survives";
    EXPECT_EQ(b->physicsObject->categorySlot, 1);
}

TEST_F(Bodies, AnInstanceLeavingTheRootsLosesItsBody)
{
    StartTwo();
    ASSERT_EQ(Bind(CircleTemplate(1.0f, 1.0f), first), 0);
    ASSERT_EQ(World()->world->GetBodyCount(), 1);
    // Leaving the roots must destroy the body in the world too, not just clear the instance's
    // pointer, hence the body count below.
    GC_RemoveRoot(first);
    EXPECT_EQ(first->physicsObject, nullptr);
    EXPECT_EQ(World()->world->GetBodyCount(), 0);
    // Puts the instance back among the roots, as StartTwo left it, before the fixture is torn
    // down.
    GC_AddRoot(first);
}

}  // namespace
}  // namespace physicstest
