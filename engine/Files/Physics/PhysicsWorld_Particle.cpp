// Single particles of the world: creation, deletion by index and by region,
// flags, and the system's settings.
#include <algorithm>
#include <cmath>

#include "Files/Physics/Box2D/Physics_Assert.h"
#include "Files/Physics/PhysicsParticles.h"
#include "Files/Physics/PhysicsWorld.h"

namespace {

// A const world still gives a system that can be changed, because const does not reach through the
// particles pointer. That lets the const getters and the setters share this.
PhysicsParticleSystem* PhysicsWorld_ParticleSystem(const CPhysicsWorld* world)
{
    return &world->particles->system;
}

}  // namespace

int32_t CPhysicsWorld::CreateParticle(uint32_t flags, float x, float y, float xVelocity, float yVelocity,
                                      uint32_t colour, float alpha, int32_t category)
{
    // Position and velocity are both lengths in room units and are scaled; flags and category go
    // in as given.
    PhysicsParticleDef def;
    def.flags = flags;
    def.position.Set(x * scale, y * scale);
    def.velocity.Set(xVelocity * scale, yVelocity * scale);
    def.colour = PhysicsParticles_Colour(colour, alpha);
    def.category = category;
    return PhysicsParticleSystem_CreateParticle(PhysicsWorld_ParticleSystem(this), def);
}

// The index goes to the system unchecked here, unlike in SetParticleFlags.
void CPhysicsWorld::DeleteParticle(int32_t index)
{
    PhysicsParticleSystem_DestroyParticle(PhysicsWorld_ParticleSystem(this), index);
}

void CPhysicsWorld::DeleteParticlesInBox(float x, float y, float halfWidth, float halfHeight)
{
    b2PolygonShape box;
    // SetAsBox takes half sizes: a halfWidth of 16 at a scale of 0.1 reaches 1.6 metres to each
    // side of x, 3.2 in all.
    box.SetAsBox(halfWidth * scale, halfHeight * scale);
    const b2Transform at(b2Vec2(x * scale, y * scale), b2Rot(0.0f));
    PhysicsParticleSystem_DestroyInShape(PhysicsWorld_ParticleSystem(this), box, at);
}

void CPhysicsWorld::DeleteParticlesInCircle(float x, float y, float radius)
{
    b2CircleShape circle;
    circle.m_radius = radius * scale;
    // The circle's own centre stays at zero, and this transform alone puts it in place.
    const b2Transform at(b2Vec2(x * scale, y * scale), b2Rot(0.0f));
    PhysicsParticleSystem_DestroyInShape(PhysicsWorld_ParticleSystem(this), circle, at);
}

void CPhysicsWorld::DeleteParticlesInPolygon(const float* points, int32_t count)
{
    b2Vec2 corners[b2_maxPolygonVertices];
    // The array has a fixed size, so corners past the library's maximum are dropped and a negative
    // count becomes 0.
    const int32_t used = std::clamp(count, 0, b2_maxPolygonVertices);
    // Points are x, y pairs: corner 1 comes from points[2] and points[3].
    for (int32_t i = 0; i < used; ++i)
        corners[i].Set(points[2 * i] * scale, points[2 * i + 1] * scale);
    b2PolygonShape polygon;
    // When the corners make no usable polygon, nothing is deleted.
    if (!Physics_SetPolygon(&polygon, corners, used))
        return;
    // The corners are already world positions, so the shape must not be moved again.
    const b2Transform origin(b2Vec2(0.0f, 0.0f), b2Rot(0.0f));
    PhysicsParticleSystem_DestroyInShape(PhysicsWorld_ParticleSystem(this), polygon, origin);
}

void CPhysicsWorld::SetParticleFlags(int32_t index, uint32_t flags)
{
    PhysicsParticleSystem* system = PhysicsWorld_ParticleSystem(this);
    // An index outside the live particles is ignored. The flags are replaced, not added to.
    if (index >= 0 && index < PhysicsParticleSystem_Count(system))
        system->flags[size_t(index)] = flags;
}

void CPhysicsWorld::SetCategoryFlags(int32_t category, uint32_t flags)
{
    PhysicsParticleSystem* system = PhysicsWorld_ParticleSystem(this);
    for (size_t i = 0; i < system->flags.size(); ++i) {
        // Category 0 matches every particle, so it cannot be used to reach only those whose
        // category is 0. The flags and categories arrays run in step, one entry per particle.
        if (category == 0 || system->categories[i] == category)
            system->flags[i] = flags;
    }
}

int32_t CPhysicsWorld::GetParticleCount() const
{
    return PhysicsParticleSystem_Count(PhysicsWorld_ParticleSystem(this));
}

int32_t CPhysicsWorld::GetParticleMaxCount() const
{
    return PhysicsWorld_ParticleSystem(this)->maxCount;
}

void CPhysicsWorld::SetParticleMaxCount(int32_t count)
{
    // Only stores the limit; no particle is removed here if there are already more.
    PhysicsWorld_ParticleSystem(this)->maxCount = count;
}

float CPhysicsWorld::GetParticleRadius() const
{
    // Undoes the scaling in SetParticleRadius, so a caller reads back the unit it set.
    return PhysicsWorld_ParticleSystem(this)->radius / scale;
}

void CPhysicsWorld::SetParticleRadius(float radius)
{
    // Scaled before the check because the maximum is in metres. This also catches a product that
    // overflows to infinity.
    const float metres = radius * scale;
    // A value that passes the check is stored at once. For one that fails, Physics_Refuse decides:
    // true stores it anyway, false leaves the old radius. The three setters below work the same
    // way.
    if (Physics_Check(std::isfinite(metres) && metres <= PHYSICS_PARTICLE_MAX_RADIUS,
                      L"b2IsValid(radius) && radius <= 1e18") ||
        Physics_Refuse("a particle radius"))
        PhysicsWorld_ParticleSystem(this)->radius = metres;
}

float CPhysicsWorld::GetParticleDensity() const
{
    return PhysicsWorld_ParticleSystem(this)->density;
}

void CPhysicsWorld::SetParticleDensity(float density)
{
    // Density is not converted by the scale; only infinities and NaN fail the check.
    if (Physics_Check(std::isfinite(density), L"b2IsValid(density)") || Physics_Refuse("a particle density"))
        PhysicsWorld_ParticleSystem(this)->density = density;
}

float CPhysicsWorld::GetParticleDamping() const
{
    return PhysicsWorld_ParticleSystem(this)->damping;
}

void CPhysicsWorld::SetParticleDamping(float damping)
{
    // Stored as given, with no range beyond being finite.
    if (Physics_Check(std::isfinite(damping), L"b2IsValid(damping)") || Physics_Refuse("a particle damping"))
        PhysicsWorld_ParticleSystem(this)->damping = damping;
}

float CPhysicsWorld::GetParticleGravityScale() const
{
    return PhysicsWorld_ParticleSystem(this)->gravityScale;
}

void CPhysicsWorld::SetParticleGravityScale(float gravityScale)
{
    // Zero and negative values pass, so particles can ignore the world's gravity or go against it.
    if (Physics_Check(std::isfinite(gravityScale), L"b2IsValid(gravityScale)") ||
        Physics_Refuse("a particle gravity scale"))
        PhysicsWorld_ParticleSystem(this)->gravityScale = gravityScale;
}
