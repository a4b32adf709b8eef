// One step of the particles: gravity, the neighbours
// (PhysicsParticleSystem_Contacts.cpp), pressure, damping and viscosity
// between them, and the move that keeps particles out of fixtures.
// PhysicsParticleSystem.md has the model.
#include <algorithm>
#include <cmath>

#include "Files/Physics/PhysicsParticleSystem.h"

namespace {

// Shares of the critical pressure (density x (diameter / dt)^2).
constexpr float kParticlePressureStrength = 0.05f;
constexpr float kParticleMaxPressure = 0.25f;
// Neighbour weight at which a particle starts to feel pressure: four
// neighbours on the grid the groups are filled on.
constexpr float kParticleMinWeight = 1.0f;
constexpr float kParticleViscousStrength = 0.25f;
constexpr float kParticleMaxDamping = 0.5f;
// A point's box for the fixture query, in metres.
constexpr float kParticlePointBox = 1.0e-4f;

void PhysicsParticleSystem_Gravity(PhysicsParticleSystem* system, b2Vec2 gravity, float dt)
{
    const b2Vec2 dv = (dt * system->gravityScale) * gravity;
    for (b2Vec2& v : system->velocities)
        v += dv;
}

// Each particle's pressure from how crowded it is, pushing neighbours apart.
void PhysicsParticleSystem_Pressure(PhysicsParticleSystem* system, float dt)
{
    if (!(system->density > 0.0f))
        return;
    const float diameter = 2.0f * system->radius;
    const float criticalVelocity = diameter / dt;
    const float criticalPressure = system->density * criticalVelocity * criticalVelocity;
    std::vector<float>& weights = system->weights;
    weights.assign(system->positions.size(), 0.0f);
    for (const PhysicsParticleContact& c : system->contacts) {
        weights[size_t(c.a)] += c.weight;
        weights[size_t(c.b)] += c.weight;
    }
    for (float& w : weights)
        w = std::min(kParticlePressureStrength * criticalPressure * std::max(0.0f, w - kParticleMinWeight),
                     kParticleMaxPressure * criticalPressure);
    const float velocityPerPressure = dt / (system->density * diameter);
    for (const PhysicsParticleContact& c : system->contacts) {
        const float h = weights[size_t(c.a)] + weights[size_t(c.b)];
        const b2Vec2 f = (velocityPerPressure * c.weight * h) * c.normal;
        system->velocities[size_t(c.a)] -= f;
        system->velocities[size_t(c.b)] += f;
    }
}

// Neighbours that close in on each other lose part of that speed; all
// neighbours share part of their relative velocity.
void PhysicsParticleSystem_DampingAndViscosity(PhysicsParticleSystem* system, float dt)
{
    const float inverseCriticalVelocity = dt / (2.0f * system->radius);
    for (const PhysicsParticleContact& c : system->contacts) {
        b2Vec2& va = system->velocities[size_t(c.a)];
        b2Vec2& vb = system->velocities[size_t(c.b)];
        const b2Vec2 relative = vb - va;
        const float closing = b2Dot(relative, c.normal);
        b2Vec2 change = (kParticleViscousStrength * c.weight) * relative;
        if (closing < 0.0f) {
            // At most all of it each, which turns the closing round but never makes it faster.
            const float damping = std::min(
                std::max(system->damping * c.weight, std::min(-closing * inverseCriticalVelocity, kParticleMaxDamping)),
                1.0f);
            change += (damping * closing) * c.normal;
        }
        va += change;
        vb -= change;
    }
}

// No particle moves more than a diameter a step.
void PhysicsParticleSystem_LimitVelocity(PhysicsParticleSystem* system, float dt)
{
    const float limit = 2.0f * system->radius / dt;
    for (b2Vec2& v : system->velocities) {
        const float speedSquared = b2Dot(v, v);
        if (speedSquared > limit * limit)
            v *= limit / std::sqrt(speedSquared);
    }
}

// The first fixture that the move from `from` to `to` enters.
class PhysicsParticleEntry : public b2QueryCallback {
public:
    PhysicsParticleEntry(b2Vec2 from, b2Vec2 to) : from_(from), to_(to) { }
    bool ReportFixture(b2Fixture* fixture) override
    {
        if (fixture->IsSensor() || !fixture->TestPoint(to_) || fixture->TestPoint(from_))
            return true;
        entered = fixture;
        return false;
    }
    b2Fixture* entered = nullptr;

private:
    b2Vec2 from_, to_;
};

// The outward normal where the move crosses the fixture's surface; no ray
// of zero length is cast.
bool PhysicsParticle_SurfaceNormal(b2Fixture* fixture, b2Vec2 from, b2Vec2 to, b2Vec2* normal)
{
    if (from == to)
        return false;
    b2RayCastInput input;
    input.p1 = from;
    input.p2 = to;
    input.maxFraction = 1.0f;
    b2RayCastOutput output;
    for (int32_t child = 0; child < fixture->GetShape()->GetChildCount(); ++child) {
        if (fixture->RayCast(&output, input, child)) {
            *normal = output.normal;
            return true;
        }
    }
    return false;
}

// The fixture the move from `from` to `to` enters, or null.
b2Fixture* PhysicsParticle_Entered(b2World* world, b2Vec2 from, b2Vec2 to)
{
    PhysicsParticleEntry entry(from, to);
    b2AABB box;
    box.lowerBound = to - b2Vec2(kParticlePointBox, kParticlePointBox);
    box.upperBound = to + b2Vec2(kParticlePointBox, kParticlePointBox);
    world->QueryAABB(&entry, box);
    return entry.entered;
}

// A particle that would enter a fixture stays where it came from and loses
// its velocity into the surface, and the fixture's friction share of the
// rest; what is left of the move (along the surface) is made when it
// enters nothing.
void PhysicsParticleSystem_Move(PhysicsParticleSystem* system, b2World* world, float dt)
{
    const int32_t count = PhysicsParticleSystem_Count(system);
    for (int32_t i = 0; i < count; ++i) {
        b2Vec2& p = system->positions[size_t(i)];
        b2Vec2& v = system->velocities[size_t(i)];
        const b2Vec2 to = p + dt * v;
        b2Fixture* entered = PhysicsParticle_Entered(world, p, to);
        if (!entered) {
            p = to;
            continue;
        }
        b2Vec2 normal;
        if (!PhysicsParticle_SurfaceNormal(entered, p, to, &normal)) {
            v.SetZero();
            continue;
        }
        const float into = b2Dot(v, normal);
        if (into < 0.0f)
            v -= into * normal;
        v *= 1.0f - std::clamp(entered->GetFriction(), 0.0f, 1.0f);
        const b2Vec2 along = p + dt * v;
        if (!PhysicsParticle_Entered(world, p, along))
            p = along;
    }
}

}  // namespace

void PhysicsParticleSystem_Step(PhysicsParticleSystem* system, b2World* world, float dt)
{
    PhysicsParticleSystem_RemoveDoomed(system);
    if (system->positions.empty() || !(dt > 0.0f) || !(system->radius > 0.0f))
        return;
    PhysicsParticleSystem_Gravity(system, world->GetGravity(), dt);
    PhysicsParticleSystem_FindContacts(system);
    PhysicsParticleSystem_Pressure(system, dt);
    PhysicsParticleSystem_DampingAndViscosity(system, dt);
    PhysicsParticleSystem_LimitVelocity(system, dt);
    PhysicsParticleSystem_Move(system, world, dt);
}
