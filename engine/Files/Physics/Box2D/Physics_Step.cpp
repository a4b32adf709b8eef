// A library step that leaves every body finite. The solver carries each
// joint's impulses from one step into the next; in a loop of joints that
// fight over a light body they grow from step to step until the velocities
// they make pass the float range and the NaN goes on to everything the
// bodies touch. A step in which a joint carries more than its bodies take
// (Physics_CarriedImpulseTaken) therefore starts cold: every joint and
// contact solves from no impulse, as the library's own first step does.
// Whatever still turns a body's position, angle or velocity to NaN or an
// infinity (and, through a contact, the bodies beside it in the same step)
// is undone after the step: each such body goes back to where it was
// before the step, at rest and awake, so that the next step, which starts
// cold too, clears what its joints and contacts hold; the others keep their
// step. That is reported through the assertion hook.
#include <cmath>
#include <vector>

#include "Files/Physics/Box2D/Physics_Assert.h"
#include "Files/Physics/Box2D/Physics_Joint.h"
#include "Files/Physics/Box2D/Physics_Library.h"

PhysicsStepObserver g_PhysicsStepObserver = nullptr;

namespace {

// A body's place and motion before the step, in body order.
struct PhysicsBodyState {
    b2Vec2 position;
    float angle;
    b2Vec2 velocity;
    float spin;
};

// Kept from step to step: a steady world allocates nothing.
std::vector<PhysicsBodyState> g_PhysicsBodyStates;

// A joint the step solves: none of its bodies is disabled and one is awake.
bool PhysicsStep_Solves(b2Joint* joint)
{
    const b2Body* a = joint->GetBodyA();
    const b2Body* b = joint->GetBodyB();
    return a->IsEnabled() && b->IsEnabled() && (a->IsAwake() || b->IsAwake());
}

bool PhysicsStep_CarriesTaken(b2World* world)
{
    for (b2Joint* joint = world->GetJointList(); joint; joint = joint->GetNext()) {
        if (PhysicsStep_Solves(joint) && !Physics_CarriedImpulseTaken(joint))
            return false;
    }
    return true;
}

void PhysicsStep_Save(b2World* world)
{
    g_PhysicsBodyStates.clear();
    for (const b2Body* body = world->GetBodyList(); body; body = body->GetNext())
        g_PhysicsBodyStates.push_back(
            {body->GetPosition(), body->GetAngle(), body->GetLinearVelocity(), body->GetAngularVelocity()});
}

// Each value times 0 is 0 only when all are finite.
bool PhysicsStep_Finite(b2Vec2 position, float angle, b2Vec2 velocity, float spin)
{
    return (position.x * 0.0f + position.y * 0.0f + angle * 0.0f + velocity.x * 0.0f + velocity.y * 0.0f +
            spin * 0.0f) == 0.0f;
}

bool PhysicsStep_BodyFinite(const b2Body* body)
{
    return PhysicsStep_Finite(body->GetPosition(), body->GetAngle(), body->GetLinearVelocity(),
                              body->GetAngularVelocity());
}

// A body back where it was before the step (the origin, should even that
// not be finite), at rest. A kinematic body keeps the velocity the game
// gave it; a static body's has no setter: a change of type and back sets
// it to 0.
void PhysicsStep_Restore(b2Body* body, const PhysicsBodyState& state)
{
    const bool placed = PhysicsStep_Finite(state.position, state.angle, b2Vec2_zero, 0.0f);
    body->SetTransform(placed ? state.position : b2Vec2_zero, placed ? state.angle : 0.0f);
    switch (body->GetType()) {
    case b2_staticBody:
        if (!PhysicsStep_Finite(b2Vec2_zero, 0.0f, body->GetLinearVelocity(), body->GetAngularVelocity())) {
            body->SetType(b2_kinematicBody);
            body->SetType(b2_staticBody);
        }
        return;
    case b2_kinematicBody: {
        const bool moving = PhysicsStep_Finite(b2Vec2_zero, 0.0f, state.velocity, state.spin);
        body->SetLinearVelocity(moving ? state.velocity : b2Vec2_zero);
        body->SetAngularVelocity(moving ? state.spin : 0.0f);
        return;
    }
    default:
        body->SetLinearVelocity(b2Vec2_zero);
        body->SetAngularVelocity(0.0f);
        body->SetAwake(true);
        return;
    }
}

// False when a body had to be brought back.
bool PhysicsStep_Contain(b2World* world)
{
    bool finite = true;
    size_t index = 0;
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext(), ++index) {
        if (PhysicsStep_BodyFinite(body))
            continue;
        finite = false;
        PhysicsStep_Restore(body, g_PhysicsBodyStates[index]);
    }
    return finite;
}

}  // namespace

void Physics_Step(b2World* world, float timeStep, int32_t iterations)
{
    if (g_PhysicsStepObserver)
        g_PhysicsStepObserver(world, timeStep);
    if (world->GetWarmStarting() && !PhysicsStep_CarriesTaken(world))
        world->SetWarmStarting(false);
    PhysicsStep_Save(world);
    world->Step(timeStep, iterations, iterations);
    const bool finite = PhysicsStep_Contain(world);
    world->SetWarmStarting(finite);
    Physics_Check(finite, L"b2IsValid(body position, angle and velocity)");
}
