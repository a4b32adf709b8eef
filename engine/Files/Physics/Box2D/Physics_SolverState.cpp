// The library keeps each joint kind's impulses, and the directions its
// reaction is read along, as protected members without setters: a class
// derived from the kind may name them to form member pointers, which then
// reach any joint of the kind. A body's velocity is private, and its
// setters pass a static body by; an explicit instantiation may name private
// members as its arguments.
#include "Files/Physics/Box2D/Physics_SolverState.h"

// Defined by the explicit instantiation below.
void Physics_StopStaticBody(b2Body* body);

// The two member pointers are template arguments, so this works only because access checks do not
// apply to the names in an explicit instantiation.
template <b2Vec2 b2Body::*Linear, float b2Body::*Angular>
struct PhysicsStaticBodyVelocity {
    // A friend defined inside a class template is an ordinary function of the enclosing namespace,
    // so this is the body of the function declared above, and callers never name the template.
    friend void Physics_StopStaticBody(b2Body* body)
    {
        (body->*Linear).SetZero();
        body->*Angular = 0.0f;
    }
};
// This instantiation produces the function's definition; without it the declaration above would
// have no body to link to.
template struct PhysicsStaticBodyVelocity<&b2Body::m_linearVelocity, &b2Body::m_angularVelocity>;

namespace {

// A value's zero; b2Vec2 and b2Vec3 have no zeroing default constructor.
void PhysicsState_Zero(float& value)
{
    // The three overloads must stay above PhysicsState_ZeroAll: its dependent call finds them by
    // lookup at the template's definition, and argument-dependent lookup does not reach into this
    // unnamed namespace.
    value = 0.0f;
}
void PhysicsState_Zero(b2Vec2& value)
{
    value.SetZero();
}
void PhysicsState_Zero(b2Vec3& value)
{
    value.SetZero();
}

// A pointer named through a derived struct still has the type of the library class that declares
// the member, so it applies to a plain Kind. The cast is unchecked: Kind must match the joint's
// GetType(). The fold takes floats and vectors in one call, picking the overload for each.
template <typename Kind, typename... Members>
void PhysicsState_ZeroAll(b2Joint* joint, Members... members)
{
    Kind* kind = static_cast<Kind*>(joint);
    (PhysicsState_Zero(kind->*members), ...);
}

// Each kind's impulses, and with `directions` what its reaction is read along.
struct PhysicsRevoluteState : b2RevoluteJoint {
    // The flag goes unused because this joint's reaction is read straight from its impulses, with
    // no stored direction.
    static void Zero(b2Joint* joint, bool)
    {
        PhysicsState_ZeroAll<b2RevoluteJoint>(
            joint, &PhysicsRevoluteState::m_impulse, &PhysicsRevoluteState::m_motorImpulse,
            &PhysicsRevoluteState::m_lowerImpulse, &PhysicsRevoluteState::m_upperImpulse);
    }
};

struct PhysicsPrismaticState : b2PrismaticJoint {
    static void Zero(b2Joint* joint, bool directions)
    {
        PhysicsState_ZeroAll<b2PrismaticJoint>(
            joint, &PhysicsPrismaticState::m_impulse, &PhysicsPrismaticState::m_motorImpulse,
            &PhysicsPrismaticState::m_lowerImpulse, &PhysicsPrismaticState::m_upperImpulse);
        // Zero impulses alone would not give a zero reaction on a joint not yet solved: 0 times an
        // unset direction that happens to hold a NaN is still NaN.
        if (directions)
            PhysicsState_ZeroAll<b2PrismaticJoint>(joint, &PhysicsPrismaticState::m_axis,
                                                   &PhysicsPrismaticState::m_perp);
    }
};

struct PhysicsDistanceState : b2DistanceJoint {
    static void Zero(b2Joint* joint, bool directions)
    {
        PhysicsState_ZeroAll<b2DistanceJoint>(joint, &PhysicsDistanceState::m_impulse,
                                              &PhysicsDistanceState::m_lowerImpulse,
                                              &PhysicsDistanceState::m_upperImpulse);
        if (directions)
            PhysicsState_ZeroAll<b2DistanceJoint>(joint, &PhysicsDistanceState::m_u);
    }
};

struct PhysicsPulleyState : b2PulleyJoint {
    static void Zero(b2Joint* joint, bool directions)
    {
        PhysicsState_ZeroAll<b2PulleyJoint>(joint, &PhysicsPulleyState::m_impulse);
        if (directions)
            PhysicsState_ZeroAll<b2PulleyJoint>(joint, &PhysicsPulleyState::m_uA, &PhysicsPulleyState::m_uB);
    }
};

struct PhysicsGearState : b2GearJoint {
    static void Zero(b2Joint* joint, bool directions)
    {
        PhysicsState_ZeroAll<b2GearJoint>(joint, &PhysicsGearState::m_impulse);
        // The Jv members are vectors and the Jw members floats; the reaction multiplies them by
        // the impulse.
        if (directions)
            PhysicsState_ZeroAll<b2GearJoint>(joint, &PhysicsGearState::m_JvAC, &PhysicsGearState::m_JvBD,
                                              &PhysicsGearState::m_JwA, &PhysicsGearState::m_JwB,
                                              &PhysicsGearState::m_JwC, &PhysicsGearState::m_JwD);
    }
};

struct PhysicsWheelState : b2WheelJoint {
    static void Zero(b2Joint* joint, bool directions)
    {
        PhysicsState_ZeroAll<b2WheelJoint>(joint, &PhysicsWheelState::m_impulse, &PhysicsWheelState::m_motorImpulse,
                                           &PhysicsWheelState::m_springImpulse, &PhysicsWheelState::m_lowerImpulse,
                                           &PhysicsWheelState::m_upperImpulse);
        if (directions)
            PhysicsState_ZeroAll<b2WheelJoint>(joint, &PhysicsWheelState::m_ax, &PhysicsWheelState::m_ay);
    }
};

struct PhysicsWeldState : b2WeldJoint {
    // One b2Vec3 holds both parts here: x and y the linear impulse, z the angular one.
    static void Zero(b2Joint* joint, bool) { PhysicsState_ZeroAll<b2WeldJoint>(joint, &PhysicsWeldState::m_impulse); }
};

struct PhysicsFrictionState : b2FrictionJoint {
    static void Zero(b2Joint* joint, bool)
    {
        PhysicsState_ZeroAll<b2FrictionJoint>(joint, &PhysicsFrictionState::m_linearImpulse,
                                              &PhysicsFrictionState::m_angularImpulse);
    }
};

void PhysicsState_ZeroJoint(b2Joint* joint, bool directions)
{
    switch (joint->GetType()) {
    case e_revoluteJoint:
        PhysicsRevoluteState::Zero(joint, directions);
        return;
    case e_prismaticJoint:
        PhysicsPrismaticState::Zero(joint, directions);
        return;
    case e_distanceJoint:
        PhysicsDistanceState::Zero(joint, directions);
        return;
    case e_pulleyJoint:
        PhysicsPulleyState::Zero(joint, directions);
        return;
    case e_gearJoint:
        PhysicsGearState::Zero(joint, directions);
        return;
    case e_wheelJoint:
        PhysicsWheelState::Zero(joint, directions);
        return;
    case e_weldJoint:
        PhysicsWeldState::Zero(joint, directions);
        return;
    case e_frictionJoint:
        PhysicsFrictionState::Zero(joint, directions);
        return;
    // A kind without a case above keeps its state; handling another takes a state struct and a
    // case.
    default:
        return;
    }
}

// A body's joints and contacts start the next step without their impulses.
void PhysicsState_DropBody(b2Body* body)
{
    // A joint between two bodies of the island is reached from both; zeroing it twice does no
    // harm.
    for (b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next)
        Physics_DropJointImpulses(edge->joint);
    for (b2ContactEdge* edge = body->GetContactList(); edge; edge = edge->next)
        Physics_DropContactImpulses(edge->contact);
}

// Whether the island goes on from a body to its neighbour, as the library's
// island gathering goes on.
bool PhysicsState_Joins(const b2Contact* contact)
{
    // This decides only where the walk goes on; PhysicsState_DropBody clears a body's contacts
    // whether they pass this test or not.
    return contact->IsEnabled() && contact->IsTouching() && !contact->GetFixtureA()->IsSensor() &&
        !contact->GetFixtureB()->IsSensor();
}

// The insert both tests and marks: its second is true only on the first visit, so a loop of joints
// ends and a body is stacked at most once in a pass. Static and disabled bodies are turned away
// before they are marked.
void PhysicsState_Reach(PhysicsIslands* islands, b2Body* body)
{
    if (body->GetType() == b2_staticBody || !body->IsEnabled() || !islands->dropped.insert(body).second)
        return;
    islands->stack.push_back(body);
}

}  // namespace

void Physics_ClearJointState(b2Joint* joint)
{
    PhysicsState_ZeroJoint(joint, true);
}

void Physics_DropJointImpulses(b2Joint* joint)
{
    PhysicsState_ZeroJoint(joint, false);
}

// When a contact is updated, the library copies impulses from old points to new ones with the same
// id, so zeros written here carry over as zeros.
void Physics_DropContactImpulses(b2Contact* contact)
{
    b2Manifold* manifold = contact->GetManifold();
    for (int32_t i = 0; i < manifold->pointCount; ++i) {
        manifold->points[i].normalImpulse = 0.0f;
        manifold->points[i].tangentImpulse = 0.0f;
    }
}

// Seed A jointed to B, with B touching C and static ground G: A is popped and stacks B, B stacks C
// and is refused G and A, then C is popped and the stack is empty. C's contact with G is still
// cleared, from C's side. A static seed does nothing.
void Physics_DropIsland(PhysicsIslands* islands, b2Body* seed)
{
    PhysicsState_Reach(islands, seed);
    while (!islands->stack.empty()) {
        b2Body* body = islands->stack.back();
        islands->stack.pop_back();
        PhysicsState_DropBody(body);
        for (b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next)
            PhysicsState_Reach(islands, edge->other);
        for (b2ContactEdge* edge = body->GetContactList(); edge; edge = edge->next) {
            if (PhysicsState_Joins(edge->contact))
                PhysicsState_Reach(islands, edge->other);
        }
    }
}

// A body left marked would make the next pass skip its island. The stack needs no clearing, since
// Physics_DropIsland returns only once it is empty.
void Physics_ClearIslands(PhysicsIslands* islands)
{
    // clear() zeroes every bucket, even those of an empty set.
    if (!islands->dropped.empty())
        islands->dropped.clear();
}
