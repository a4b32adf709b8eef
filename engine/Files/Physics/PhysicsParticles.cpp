/*
 * Ties a physics world to its particle record. Stepping, group lookup and debug drawing reach the
 * record through world->particles without a null test, so it must be set before they run and they
 * must not follow the free.
 */
#include "Files/Physics/PhysicsParticles.h"

#include "Files/Physics/PhysicsWorld.h"

PhysicsParticleColour PhysicsParticles_Colour(uint32_t colour, float alpha)
{
    const float a = alpha * 255.0f;
    // Range is tested before the cast, since converting an out-of-range float to int32_t is
    // undefined; NaN fails both tests and gives 0. Alpha 0.5 gives 127.5, cut to 127.
    const int32_t byte = a >= 255.0f ? 255 : a > 0.0f ? int32_t(a) : 0;
    return {uint8_t(colour & 0xFF), uint8_t((colour >> 8) & 0xFF), uint8_t((colour >> 16) & 0xFF), uint8_t(byte)};
}

PhysicsWorldParticles* PhysicsParticles_Create()
{
    return new PhysicsWorldParticles;
}

void PhysicsParticles_Free(CPhysicsWorld* world)
{
    if (!world->particles)
        return;
    PhysicsParticleSystem_Clear(&world->particles->system);
    // The table holds bare pointers, so emptying it frees no group itself.
    world->particles->groups.clear();
    delete world->particles;
    world->particles = nullptr;
}

void PhysicsParticles_Step(CPhysicsWorld* world, float dt)
{
    PhysicsParticleSystem_Step(&world->particles->system, world->world, dt);
}

PhysicsParticleGroup* PhysicsParticles_Group(const CPhysicsWorld* world, int32_t group)
{
    const std::vector<PhysicsParticleGroup*>& groups = world->particles->groups;
    // Null means either a number outside the table or a free slot.
    return group >= 0 && size_t(group) < groups.size() ? groups[size_t(group)] : nullptr;
}

void PhysicsParticles_DrawDebug(CPhysicsWorld* world)
{
    const PhysicsParticleSystem& system = world->particles->system;
    if (system.positions.empty())
        return;
    world->debugRender->DrawParticles(system.positions.data(), system.radius,
                                      system.hasColours ? system.colours.data() : nullptr,
                                      PhysicsParticleSystem_Count(&system));
}
