// One step of the particles: gravity, the neighbours
// (PhysicsParticleSystem_Contacts.cpp), pressure, damping and viscosity
// between them, and the move that keeps particles out of fixtures.
// PhysicsParticleSystem.md has the model.
#include <algorithm>
#include <cfloat>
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
// Bytes of one scratch array that are kept however little of it a step uses.
constexpr size_t kParticleScratchKept = 64 * 1024;

void PhysicsParticleSystem_Gravity(PhysicsParticleSystem* system, b2Vec2 gravity, float dt)
{
    const b2Vec2 dv = (dt * system->gravityScale) * gravity;
    for (b2Vec2& v : system->velocities)
        v += dv;
}

// Each particle's pressure from how crowded it is, pushing neighbours apart.
// A pressure's push is dt / (density x diameter) x pressure, and pressures
// are shares of density x (diameter / dt)^2: the push is that share of
// diameter / dt, reckoned so, without the squares that would overflow.
void PhysicsParticleSystem_Pressure(PhysicsParticleSystem* system, float dt)
{
    if (!(system->density > 0.0f))
        return;
    const float criticalVelocity = 2.0f * system->radius / dt;
    std::vector<float>& shares = system->weights;
    shares.assign(system->positions.size(), 0.0f);
    for (const PhysicsParticleContact& c : system->contacts) {
        shares[size_t(c.a)] += c.weight;
        shares[size_t(c.b)] += c.weight;
    }
    for (float& w : shares)
        w = std::min(kParticlePressureStrength * std::max(0.0f, w - kParticleMinWeight), kParticleMaxPressure);
    for (const PhysicsParticleContact& c : system->contacts) {
        const float h = shares[size_t(c.a)] + shares[size_t(c.b)];
        const b2Vec2 f = (criticalVelocity * c.weight * h) * c.normal;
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
        const float viscous = kParticleViscousStrength * c.weight;
        b2Vec2 change = viscous * relative;
        if (closing < 0.0f) {
            // Each particle takes the change, so the pair's closing speed
            // changes by twice the viscous share and the damping together:
            // at most twice all of it, which turns the closing round but
            // never makes it faster.
            const float most = 1.0f - viscous;
            const float damping = std::min(
                std::max(system->damping * c.weight, std::min(-closing * inverseCriticalVelocity, kParticleMaxDamping)),
                most);
            change += (damping * closing) * c.normal;
        }
        va += change;
        vb -= change;
    }
}

// No particle moves more than a diameter a step. A speed beyond any float
// keeps the direction of its infinite parts; one that is no number stops.
// Squares of floats are doubles, which hold them all.
void PhysicsParticleSystem_LimitVelocity(PhysicsParticleSystem* system, float dt)
{
    const double limit = std::min(2.0 * double(system->radius) / double(dt), double(FLT_MAX));
    for (b2Vec2& v : system->velocities) {
        double x = v.x;
        double y = v.y;
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) {
            if (std::isnan(x) || std::isnan(y)) {
                v.SetZero();
                continue;
            }
            x = std::isinf(x) ? std::copysign(1.0, x) : 0.0;
            y = std::isinf(y) ? std::copysign(1.0, y) : 0.0;
        }
        const double speedSquared = x * x + y * y;
        if (speedSquared > limit * limit) {
            const double scale = limit / std::sqrt(speedSquared);
            v.Set(float(x * scale), float(y * scale));
        }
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

// Scratch that a crowded step grew goes back once steps use a quarter of it.
template <typename T>
void PhysicsParticleScratch_Trim(std::vector<T>* scratch)
{
    if (scratch->capacity() * sizeof(T) > kParticleScratchKept && scratch->capacity() / 4 > scratch->size())
        scratch->shrink_to_fit();
}

// A step without particles to move has no contacts.
void PhysicsParticleSystem_ClearScratch(PhysicsParticleSystem* system)
{
    system->proxies.clear();
    system->contacts.clear();
    system->weights.clear();
    system->neighbourCounts.clear();
    PhysicsParticleTree_Clear(&system->tree);
}

void PhysicsParticleSystem_TrimScratch(PhysicsParticleSystem* system)
{
    PhysicsParticleScratch_Trim(&system->proxies);
    PhysicsParticleScratch_Trim(&system->contacts);
    PhysicsParticleScratch_Trim(&system->weights);
    PhysicsParticleScratch_Trim(&system->neighbourCounts);
    PhysicsParticleTree& tree = system->tree;
    PhysicsParticleScratch_Trim(&tree.points);
    PhysicsParticleScratch_Trim(&tree.order);
    PhysicsParticleScratch_Trim(&tree.place);
    PhysicsParticleScratch_Trim(&tree.nodes);
    PhysicsParticleScratch_Trim(&tree.taken);
}

}  // namespace

void PhysicsParticleSystem_Step(PhysicsParticleSystem* system, b2World* world, float dt)
{
    PhysicsParticleSystem_RemoveDoomed(system);
    if (system->positions.empty() || !(dt > 0.0f) || !(system->radius > 0.0f)) {
        PhysicsParticleSystem_ClearScratch(system);
        PhysicsParticleSystem_TrimScratch(system);
        return;
    }
    PhysicsParticleSystem_Gravity(system, world->GetGravity(), dt);
    // Limited before the contacts too, so that no two velocities they
    // compare lie further apart than a float holds.
    PhysicsParticleSystem_LimitVelocity(system, dt);
    PhysicsParticleSystem_FindContacts(system);
    PhysicsParticleSystem_Pressure(system, dt);
    PhysicsParticleSystem_DampingAndViscosity(system, dt);
    PhysicsParticleSystem_LimitVelocity(system, dt);
    PhysicsParticleSystem_Move(system, world, dt);
    PhysicsParticleSystem_TrimScratch(system);
}
