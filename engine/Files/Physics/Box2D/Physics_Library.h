// The layer between the engine and Box2D, the only code that includes the
// library's headers. It adds what the library lacks: 32-bit collision
// category and mask bits kept with each fixture (in its user data) and
// applied by the world's contact filter, and the tests of the values the
// library's assertions would reject, made before each call (Physics_Assert.h).
// A call the layer refuses is told on the error console (Physics_Refuse).
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

class CInstance;

// The largest magnitude the layer lets the library hold in a coordinate, a
// velocity or its change, a force, a mass, an inverse mass or gravity
// (metres, kilograms, seconds). The solver multiplies and adds such numbers
// in pairs: larger ones, finite as they are, overflow there and the NaN
// spreads to every body that touches theirs.
constexpr float PHYSICS_LIMIT = 1e18f;

// Finite and within the limit.
inline bool Physics_Within(float value)
{
    return b2Abs(value) <= PHYSICS_LIMIT;
}
inline bool Physics_WithinVec(b2Vec2 value)
{
    return Physics_Within(value.x) && Physics_Within(value.y);
}

// A fixture's filter: 32-bit category and mask bits and the library's
// 16-bit group index. Two fixtures collide under the library's rule: a
// common non-zero group index decides (positive: always, negative: never),
// else each one's mask must share a bit with the other's category.
void Physics_SetFixtureFilter(b2Fixture* fixture, uint32_t category, uint32_t mask, int16_t group);
uint32_t Physics_FixtureCategoryBits(b2Fixture* fixture);
uint32_t Physics_FixtureMaskBits(b2Fixture* fixture);
bool Physics_ShouldCollide(b2Fixture* a, b2Fixture* b);
// The contact filter that applies Physics_ShouldCollide; one serves every world.
b2ContactFilter* Physics_ContactFilter();

// A body; each value of the definition that the library would reject is
// reported and replaced by the nearest value it takes (a NaN by 0, an
// infinity by the largest float, a negative damping by 0).
b2Body* Physics_CreateBody(b2World* world, const b2BodyDef& definition);
// A body's damping as the definition takes it: a negative one is reported
// and becomes 0 (a NaN 0, an infinity the largest float).
void Physics_SetLinearDamping(b2Body* body, float damping);
void Physics_SetAngularDamping(b2Body* body, float damping);
// A fixture from the definition (whose library filter gives the group
// index) with the 32-bit category and mask bits.
b2Fixture* Physics_CreateFixture(b2Body* body, const b2FixtureDef& definition, uint32_t category, uint32_t mask);

// A shape whose points and radius are finite and within 1e18 m of the
// origin and which, at the density, leaves the body's mass data (its other
// fixtures, `replaced` not counted, with this one) sound for the library: a
// polygon with an area, finite sums, a mass and its inverse within the
// limit, a positive inertia about the centre of mass whose inverse is (also
// for a body of fixed rotation, which may turn later), and a mass the body's
// joints take. Else reported: false.
bool Physics_CheckFixture(const b2Body* body, const b2Fixture* replaced, const b2Shape* shape, float density);
// Whether the mass the body is left with once the fixture goes is one its
// joints take (Physics_JointsTakeMass); else reported: false.
bool Physics_CheckDestroyFixture(const b2Body* body, const b2Fixture* fixture);
// The library's set-fixed-rotation, which makes the body's mass from its
// fixtures again, unless its joints cannot take that mass; then reported: false.
bool Physics_SetFixedRotation(b2Body* body, bool flag);
// A polygon from 3 to 8 points within 1e18 m whose hull has 3 or more
// corners after the library's welding and an area; a chain of 2 points or more (a loop 3) within 1e18 m
// whose neighbours lie further apart than the linear slop, built afresh. Anything else is
// reported and leaves the shape unchanged: false.
bool Physics_SetPolygon(b2PolygonShape* shape, const b2Vec2* points, int32_t count);
bool Physics_SetChain(b2ChainShape* shape, const b2Vec2* points, int32_t count, bool loop);
// Mass data of finite numbers whose mass, as the library takes it, and its
// inverse are within the limit, whose centre is, and whose inertia, when
// given, stays positive about the centre of mass with an inverse within the
// limit; a density that is a number, not negative, and that the fixture's
// body takes (Physics_CheckFixture). Else reported, unchanged; a density
// then false, and the body keeps its mass data.
void Physics_SetMassData(b2Body* body, const b2MassData& data);
bool Physics_SetFixtureDensity(b2Fixture* fixture, float density);

// A body's mass as the solver holds it: the inverse mass, the inverse
// inertia about the centre of mass (0 for a body of fixed rotation or one
// that is not dynamic), and the centre in the body's frame.
struct PhysicsBodyMass {
    float invMass;
    float invI;
    b2Vec2 localCenter;
};
inline PhysicsBodyMass Physics_BodyMass(const b2Body* body)
{
    const b2Vec2 centre = body->GetLocalCenter();
    if (body->GetType() != b2_dynamicBody)
        return {0.0f, 0.0f, centre};
    const float mass = body->GetMass();
    const float inertia = body->IsFixedRotation() ? 0.0f : body->GetInertia() - mass * b2Dot(centre, centre);
    return {mass > 0.0f ? 1.0f / mass : 0.0f, inertia > 0.0f ? 1.0f / inertia : 0.0f, centre};
}
// Whether every joint on the body, and every gear that drives one of them,
// keeps its solver's sums within range, and the impulses it carries into
// the next step (Physics_Joint.h), with the body's mass as given; else
// reported: false.
bool Physics_JointsTakeMass(const b2Body* body, const PhysicsBodyMass& mass);
// After the body's mass changed: the motors of its joints held again to
// what it takes (Physics_Joint.h), from the maxima their records keep.
void Physics_HoldMotors(const b2Body* body);

// An impulse or a force at a point of a dynamic body, world vectors: true
// when the velocity change it makes in a second (a force) or at once (an
// impulse), and the velocity after an impulse, stay within the limit, as do
// the vector and the point. Else reported: false, and it must not be applied.
bool Physics_CheckImpulse(const b2Body* body, b2Vec2 impulse, b2Vec2 point);
bool Physics_CheckForce(const b2Body* body, b2Vec2 force, b2Vec2 point);
// The same for a torque and an angular impulse, about the centre of mass.
bool Physics_CheckTorque(const b2Body* body, float torque);
bool Physics_CheckAngularImpulse(const b2Body* body, float impulse);

// Before a touching contact is solved in a step of at most `timeStep`: a
// restitution above 1 whose bounce would pass the limit (an impulse, a
// velocity change, its moment about either body) at the approach speed of
// the moment is held to the largest that does not.
void Physics_HoldRestitution(b2Contact* contact, float timeStep);

// One library step, the velocity and position iterations both `iterations`,
// that leaves every body finite: it starts without the impulses the joints
// carry when one carries more than its bodies take, and a body whose
// position, angle or velocity it left not finite goes back to its place
// before the step, at rest, with a report; the next step then starts
// without carried impulses too.
void Physics_Step(b2World* world, float timeStep, int32_t iterations);
// Sees every step the layer makes (diagnostics); null when unused.
using PhysicsStepObserver = void (*)(const b2World* world, float timeStep);
extern PhysicsStepObserver g_PhysicsStepObserver;

// The instance a body belongs to (its user data), null when none.
inline CInstance* Physics_BodyInstance(b2Body* body)
{
    return reinterpret_cast<CInstance*>(body->GetUserData().pointer);
}
