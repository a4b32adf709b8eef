// Particles and their bookkeeping: creation, marking, removal and clearing.
#include "Files/Physics/PhysicsParticleSystem.h"

#include <algorithm>

#include "Files/Physics/Box2D/Physics_Assert.h"

namespace {

bool PhysicsParticleSystem_Full(const PhysicsParticleSystem* system)
{
    // Marked particles count until PhysicsParticleSystem_RemoveDoomed runs: with maxCount 100 and
    // 100 particles, 10 of them marked, the system is still full.
    const int32_t count = PhysicsParticleSystem_Count(system);
    return count >= PHYSICS_PARTICLE_LIMIT || (system->maxCount > 0 && count >= system->maxCount);
}

bool PhysicsParticleColour_IsZero(const PhysicsParticleColour& colour)
{
    return colour.r == 0 && colour.g == 0 && colour.b == 0 && colour.a == 0;
}

// Keeps the entries whose index is not marked, in order.
template <typename T>
void PhysicsParticleSystem_Compact(std::vector<T>* values, const std::vector<uint8_t>& doomed)
{
    // Compacts in place: kept never passes i, so no unread entry is overwritten. Marks 0, 1, 0
    // turn a, b, c into a, c. There must be a mark for each value.
    size_t kept = 0;
    for (size_t i = 0; i < values->size(); ++i) {
        if (!doomed[i])
            (*values)[kept++] = (*values)[i];
    }
    values->resize(kept);
}

}  // namespace

int32_t PhysicsParticleSystem_CreateParticle(PhysicsParticleSystem* system, const PhysicsParticleDef& def)
{
    if (PhysicsParticleSystem_Full(system))
        return -1;
    // A position that is not finite is no place, and a velocity that is not
    // finite leads to none at the first step.
    if (!Physics_Check(def.position.IsValid() && def.velocity.IsValid(),
                       L"def.position.IsValid() && def.velocity.IsValid()")) {
        Physics_Refuse("a particle");
        return -1;
    }
    // An index means the same particle in all six arrays, so they must grow together.
    system->positions.push_back(def.position);
    system->velocities.push_back(def.velocity);
    system->colours.push_back(def.colour);
    system->flags.push_back(def.flags);
    system->categories.push_back(def.category);
    system->doomed.push_back(0);
    if (!PhysicsParticleColour_IsZero(def.colour))
        system->hasColours = true;
    return PhysicsParticleSystem_Count(system) - 1;
}

void PhysicsParticleSystem_DestroyParticle(PhysicsParticleSystem* system, int32_t index)
{
    // Skipping a particle already marked keeps doomedCount equal to the number of marks, which the
    // early return in PhysicsParticleSystem_RemoveDoomed relies on.
    if (index < 0 || index >= PhysicsParticleSystem_Count(system) || system->doomed[size_t(index)])
        return;
    system->doomed[size_t(index)] = 1;
    ++system->doomedCount;
}

void PhysicsParticleSystem_DestroyInShape(PhysicsParticleSystem* system, const b2Shape& shape,
                                          const b2Transform& transform)
{
    // Marking moves nothing, so the count and the indices hold through the loop.
    const int32_t count = PhysicsParticleSystem_Count(system);
    for (int32_t i = 0; i < count; ++i) {
        if (shape.TestPoint(transform, system->positions[size_t(i)]))
            PhysicsParticleSystem_DestroyParticle(system, i);
    }
}

void PhysicsParticleSystem_RemoveDoomed(PhysicsParticleSystem* system)
{
    if (system->doomedCount == 0)
        return;
    const std::vector<uint8_t>& doomed = system->doomed;
    // keptBefore[i]: the particles kept below index i, each index's new place.
    std::vector<int32_t> keptBefore(doomed.size() + 1, 0);
    // Marks 0, 1, 1, 0 give 0, 1, 1, 1, 2, so a group at [1, 4) becomes [1, 2). The extra entry
    // serves a range that ends at the particle count.
    for (size_t i = 0; i < doomed.size(); ++i)
        keptBefore[i + 1] = keptBefore[i] + (doomed[i] ? 0 : 1);
    for (PhysicsParticleGroup* group : system->groups) {
        group->first = keptBefore[size_t(group->first)];
        group->last = keptBefore[size_t(group->last)];
    }
    PhysicsParticleSystem_Compact(&system->positions, doomed);
    PhysicsParticleSystem_Compact(&system->velocities, doomed);
    PhysicsParticleSystem_Compact(&system->colours, doomed);
    PhysicsParticleSystem_Compact(&system->flags, doomed);
    PhysicsParticleSystem_Compact(&system->categories, doomed);
    // The marks are reset only now because doomed refers to this same array, and each compaction
    // above reads it.
    system->doomed.assign(system->positions.size(), 0);
    system->doomedCount = 0;
    std::vector<PhysicsParticleGroup*>& groups = system->groups;
    // The predicate deletes the record as it drops the pointer, and the erase below discards the
    // leftover slots without following them. A group that is empty but not released stays.
    const auto gone = std::remove_if(groups.begin(), groups.end(), [](PhysicsParticleGroup* group) {
        if (!group->released || group->first != group->last)
            return false;
        delete group;
        return true;
    });
    groups.erase(gone, groups.end());
}

void PhysicsParticleSystem_Clear(PhysicsParticleSystem* system)
{
    // The system owns the group records, so a group pointer kept elsewhere dangles after this.
    for (PhysicsParticleGroup* group : system->groups)
        delete group;
    system->groups.clear();
    system->positions.clear();
    system->velocities.clear();
    system->colours.clear();
    system->flags.clear();
    system->categories.clear();
    system->doomed.clear();
    system->doomedCount = 0;
}

float PhysicsParticleSystem_ParticleMass(const PhysicsParticleSystem* system)
{
    // A particle stands for one square of the grid that groups are filled on. Radius 1 and density
    // 1 give a stride of 1.5 and a mass of 2.25.
    const float stride = PHYSICS_PARTICLE_STRIDE * 2.0f * system->radius;
    return system->density * stride * stride;
}
