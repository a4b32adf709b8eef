// Making and removing a system's particles. The records live by value in
// the system's array, which grows by 100 slots or by doubling, whichever is more.
#include <algorithm>
#include <cstring>

#include "Files/Particle/ParticleSystem.h"
#include "Files/Particle/ParticleType.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kParticleGrowth = 100;

}  // namespace

void ParticleSystem_Reserve(ParticleSystem* system, int32_t capacity)
{
    if (capacity <= system->particleCapacity)
        return;
    // At least doubled, up to the bound: a system filled a few particles at
    // a time moves each record a few times in all, not once every growth.
    const int64_t doubled = std::min<int64_t>(2 * int64_t(system->particleCapacity), PARTICLE_SYSTEM_MAX_PARTICLES);
    capacity = std::max(capacity, int32_t(doubled));
    // Uncleared: a record is written whole when a particle is made in it.
    system->particles = static_cast<Particle*>(
        LX_REALLOC_UNCLEARED(system->particles, uint64_t(capacity) * sizeof(Particle)));
    system->particleCapacity = capacity;
}

int32_t ParticleSystem_Room(const ParticleSystem* system, int32_t count)
{
    return std::clamp(count, 0, PARTICLE_SYSTEM_MAX_PARTICLES - system->particleCount);
}

void ParticleSystem_CreateParticles(int32_t index, float x, float y, int32_t type, int32_t count)
{
    ParticleSystem* system = ParticleSystem_Get(index);
    if (!system) {
        g_pDebugConsole->Output("part_particles_create :: particle system does not exist!\n");
        return;
    }
    if (!ParticleType_Exists(type)) {
        g_pDebugConsole->Output("part_particles_create :: particle type does not exist!\n");
        return;
    }
    count = ParticleSystem_Room(system, count);
    if (count > kParticleGrowth)
        ParticleSystem_Reserve(system, system->particleCount + count);
    for (int32_t i = 0; i < count; ++i) {
        if (system->particleCount >= system->particleCapacity)
            ParticleSystem_Reserve(system, system->particleCount + kParticleGrowth);
        Particle* particle = &system->particles[system->particleCount++];
        memset(particle, 0, sizeof(Particle));
        Particle_Init(x, y, type, particle);
    }
}

void ParticleSystem_CreateParticlesColour(int32_t index, float x, float y, int32_t type, int32_t colour, int32_t count)
{
    ParticleSystem* system = ParticleSystem_Get(index);
    const int32_t first = system ? system->particleCount : 0;
    ParticleSystem_CreateParticles(index, x, y, type, count);
    if (!system)
        return;
    for (int32_t i = first; i < system->particleCount; ++i)
        system->particles[i].colour = colour;
}

void ParticleSystem_ClearParticles(int32_t index)
{
    ParticleSystem* system = ParticleSystem_Get(index);
    if (!system)
        return;
    MemoryManager_Free(system->particles);
    system->particles = nullptr;
    system->particleCapacity = 0;
    system->particleCount = 0;
}

void ParticleSystem_RemoveParticlesOfType(int32_t type)
{
    for (int32_t index = 0; index < ParticleSystem_TableLength(); ++index) {
        ParticleSystem* system = ParticleSystem_Get(index);
        if (!system)
            continue;
        Particle* end = std::remove_if(system->particles, system->particles + system->particleCount,
                                       [type](const Particle& particle) { return particle.type == type; });
        system->particleCount = int32_t(end - system->particles);
    }
}

int32_t ParticleSystem_CountParticles(int32_t index)
{
    const ParticleSystem* system = ParticleSystem_Get(index);
    return system ? system->particleCount : 0;
}
