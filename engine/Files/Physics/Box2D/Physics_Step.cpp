// A library step that leaves every body finite. The solver carries each
// joint's impulses from one step into the next; in a loop of joints that
// fight over a light body they grow from step to step until the velocities
// they make pass the float range and the NaN goes on to everything the
// bodies touch. A joint that carries more than its bodies take
// (Physics_CarriedImpulseTaken) therefore starts the step cold with its
// island: every joint and contact the solver meets together with it solves
// from no impulse, as in the library's own first step. Other islands keep
// theirs: a stack elsewhere stands as it would without the joint.
// Whatever still turns a body's position, angle or velocity to NaN or an
// infinity (and, through a contact, the bodies beside it in the same step)
// is undone after the step: each such body goes back to where it was
// before the step, at rest and awake, and its island starts the next step
// cold, which clears what its joints and contacts hold; the others keep
// their step, and every contact stays (a sensor's begins only once). That
// is reported through the assertion hook.
#include <cmath>
#include <vector>

#include "Files/Physics/Box2D/Physics_Assert.h"
#include "Files/Physics/Box2D/Physics_Joint.h"
#include "Files/Physics/Box2D/Physics_Library.h"
#include "Files/Physics/Box2D/Physics_SolverState.h"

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
PhysicsIslands g_PhysicsStepIslands;

// A joint the step solves: none of its bodies is disabled and one is awake.
bool PhysicsStep_Solves(b2Joint* joint)
{
    const b2Body* a = joint->GetBodyA();
    const b2Body* b = joint->GetBodyB();
    return a->IsEnabled() && b->IsEnabled() && (a->IsAwake() || b->IsAwake());
}

// The islands of the joints that carry more than their bodies take start
// cold.
void PhysicsStep_DropOversizedCarries(b2World* world)
{
    for (b2Joint* joint = world->GetJointList(); joint; joint = joint->GetNext()) {
        if (PhysicsStep_Solves(joint) && !Physics_CarriedImpulseTaken(joint)) {
            Physics_DropIsland(&g_PhysicsStepIslands, joint->GetBodyA());
            Physics_DropIsland(&g_PhysicsStepIslands, joint->GetBodyB());
        }
    }
    Physics_ClearIslands(&g_PhysicsStepIslands);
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
// not be finite), at rest, its contacts kept. A kinematic body keeps the
// velocity the game gave it. A static body's velocity has no setter: a
// contact's impulse that was not finite made it so, as it made its place
// (the solver moves each body by such an impulse times its inverse mass,
// which is 0).
void PhysicsStep_Restore(b2Body* body, const PhysicsBodyState& state)
{
    const bool placed = PhysicsStep_Finite(state.position, state.angle, b2Vec2_zero, 0.0f);
    const b2Vec2 position = placed ? state.position : b2Vec2_zero;
    const float angle = placed ? state.angle : 0.0f;
    // A body still in its place keeps its proxies where they are.
    if (!(body->GetPosition() == position && body->GetAngle() == angle))
        body->SetTransform(position, angle);
    switch (body->GetType()) {
    case b2_staticBody:
        Physics_StopStaticBody(body);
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

// False when a body had to be brought back; its island then starts the
// next step cold.
bool PhysicsStep_Contain(b2World* world)
{
    bool finite = true;
    size_t index = 0;
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext(), ++index) {
        if (PhysicsStep_BodyFinite(body))
            continue;
        finite = false;
        PhysicsStep_Restore(body, g_PhysicsBodyStates[index]);
        Physics_DropIsland(&g_PhysicsStepIslands, body);
    }
    Physics_ClearIslands(&g_PhysicsStepIslands);
    return finite;
}

}  // namespace

void Physics_Step(b2World* world, float timeStep, int32_t iterations)
{
    if (g_PhysicsStepObserver)
        g_PhysicsStepObserver(world, timeStep);
    if (world->GetWarmStarting())
        PhysicsStep_DropOversizedCarries(world);
    PhysicsStep_Save(world);
    world->Step(timeStep, iterations, iterations);
    Physics_Check(PhysicsStep_Contain(world), L"b2IsValid(body position, angle and velocity)");
}
