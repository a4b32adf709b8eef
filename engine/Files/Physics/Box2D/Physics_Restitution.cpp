// A contact's restitution as its solver can take it. The solver bounces a
// contact point that approaches faster than the restitution threshold with
// restitution x approach speed: an impulse of (1 + restitution) x speed
// over the point's effective inverse mass, which moves each body by it
// times its inverse mass and its inverse inertia times the lever arm, and
// which each side's lever arm carries (a static body multiplies it by 0).
// A restitution whose impulse would pass the layer's limit there is held to
// the largest that does not, at each step; the bodies, their speeds capped
// by the step's largest move, bounce away as with any restitution above it.
#include <algorithm>
#include <initializer_list>

#include "Files/Physics/Box2D/Physics_Library.h"

namespace {

// The largest restitution the point's impulse and what it moves stay
// within the limit with, for an approach speed of at most `speed`.
float PhysicsRestitution_AtPoint(const b2Body* a, const b2Body* b, const PhysicsBodyMass& ma, const PhysicsBodyMass& mb,
                                 b2Vec2 point, b2Vec2 normal, float speed)
{
    const b2Vec2 rA = point - a->GetWorldCenter();
    const b2Vec2 rB = point - b->GetWorldCenter();
    const float rnA = b2Cross(rA, normal);
    const float rnB = b2Cross(rB, normal);
    const float k = ma.invMass + mb.invMass + ma.invI * rnA * rnA + mb.invI * rnB * rnB;
    if (!(k > 0.0f))
        return 0.0f;
    const float armA = rA.Length();
    const float armB = rB.Length();
    const float reach = std::max({1.0f, armA, armB, ma.invMass, mb.invMass, ma.invI * armA, mb.invI * armB}) / k;
    return PHYSICS_LIMIT / (speed * reach) - 1.0f;
}

// The points' approach speed as the bodies move now, with what gravity adds
// over a step.
float PhysicsRestitution_Speed(const b2Contact* contact, const b2Body* a, const b2Body* b, b2Vec2 point, float timeStep)
{
    const b2Vec2 va = a->GetLinearVelocityFromWorldPoint(point);
    const b2Vec2 vb = b->GetLinearVelocityFromWorldPoint(point);
    const float fall = a->GetWorld()->GetGravity().Length() *
        (b2Abs(a->GetGravityScale()) + b2Abs(b->GetGravityScale())) * timeStep;
    return std::max((vb - va).Length() + fall, contact->GetRestitutionThreshold());
}

}  // namespace

void Physics_HoldRestitution(b2Contact* contact, float timeStep)
{
    const float restitution = contact->GetRestitution();
    // Up to 1 no bounce is faster than the approach.
    if (!(restitution > 1.0f))
        return;
    const b2Body* a = contact->GetFixtureA()->GetBody();
    const b2Body* b = contact->GetFixtureB()->GetBody();
    const PhysicsBodyMass ma = Physics_BodyMass(a);
    const PhysicsBodyMass mb = Physics_BodyMass(b);
    b2WorldManifold manifold;
    contact->GetWorldManifold(&manifold);
    float held = restitution;
    for (int32_t i = 0; i < contact->GetManifold()->pointCount; ++i) {
        const b2Vec2 point = manifold.points[i];
        const float speed = PhysicsRestitution_Speed(contact, a, b, point, timeStep);
        held = std::min(held, PhysicsRestitution_AtPoint(a, b, ma, mb, point, manifold.normal, speed));
    }
    if (held < restitution)
        contact->SetRestitution(std::max(held, 1.0f));
}
