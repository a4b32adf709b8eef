// Particle groups: filling one from its shape, joining two, and what a
// group's particles add up to.
#include <algorithm>
#include <cmath>

#include "Files/Physics/PhysicsParticleSystem.h"

namespace {

// Grid points of the shape's box in its own frame, one stride apart; false
// when the box is not finite or holds more points than a system may.
bool PhysicsParticleGroup_Grid(const b2Shape& shape, float stride, b2Vec2* start, int32_t* columns, int32_t* rows)
{
    b2AABB box;
    shape.ComputeAABB(&box, b2Transform(b2Vec2(0.0f, 0.0f), b2Rot(0.0f)), 0);
    // Starting at a multiple of the stride ties the grid to the shape's origin, not to its box.
    // With stride 1.5 and a box from -2 to 2, x0 is -3 and width is 4: columns at -3, -1.5, 0 and
    // 1.5.
    const double x0 = std::floor(double(box.lowerBound.x) / stride) * stride;
    const double y0 = std::floor(double(box.lowerBound.y) / stride) * stride;
    const double width = std::ceil((double(box.upperBound.x) - x0) / stride);
    const double height = std::ceil((double(box.upperBound.y) - y0) / stride);
    // Tested while still in double, before the conversions to int32_t. The negated comparison also
    // refuses a NaN stride.
    if (!(stride > 0.0f) || !std::isfinite(width) || !std::isfinite(height) || width * height > PHYSICS_PARTICLE_LIMIT)
        return false;
    start->Set(float(x0), float(y0));
    *columns = int32_t(width);
    *rows = int32_t(height);
    return true;
}

void PhysicsParticleGroup_Fill(PhysicsParticleSystem* system, const PhysicsParticleGroupDef& def,
                               const b2Transform& transform)
{
    const float stride = PHYSICS_PARTICLE_STRIDE * 2.0f * system->radius;
    b2Vec2 start;
    int32_t columns = 0;
    int32_t rows = 0;
    if (!def.shape || !PhysicsParticleGroup_Grid(*def.shape, stride, &start, &columns, &rows))
        return;
    // Points are tested in the shape's own frame, and only those inside are then placed by the
    // group's transform.
    const b2Transform identity(b2Vec2(0.0f, 0.0f), b2Rot(0.0f));
    PhysicsParticleDef particle;
    particle.flags = def.flags;
    particle.colour = def.colour;
    particle.category = def.category;
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t column = 0; column < columns; ++column) {
            const b2Vec2 local(start.x + float(column) * stride, start.y + float(row) * stride);
            if (!def.shape->TestPoint(identity, local))
                continue;
            particle.position = b2Mul(transform, local);
            // The spin adds a velocity at right angles to the offset from the group's origin:
            // angular velocity 3 at offset (2, 0) adds (0, 6).
            particle.velocity = def.linearVelocity + b2Cross(def.angularVelocity, particle.position - transform.p);
            // A refused particle ends the fill, but those already created stay in the group.
            if (PhysicsParticleSystem_CreateParticle(system, particle) < 0)
                return;
        }
    }
}

// Moves the range [middle, end) down to start and [start, middle) up after
// it, in every array and every group range.
void PhysicsParticleSystem_Rotate(PhysicsParticleSystem* system, int32_t start, int32_t middle, int32_t end)
{
    if (start == middle || middle == end)
        return;
    const auto rotate = [&](auto& values) {
        std::rotate(values.begin() + start, values.begin() + middle, values.begin() + end);
    };
    rotate(system->positions);
    rotate(system->velocities);
    rotate(system->colours);
    rotate(system->flags);
    rotate(system->categories);
    rotate(system->doomed);
    // With start 2, middle 5 and end 7, index 3 goes to 5 and index 5 goes to 2.
    const auto moved = [&](int32_t i) {
        if (i < start || i >= end)
            return i;
        return i < middle ? i + (end - middle) : i - (middle - start);
    };
    for (PhysicsParticleGroup* group : system->groups) {
        // last is exclusive and may belong to the next block, so it is rebuilt from the count. In
        // the example above, [2, 5) becomes [4, 7), while moved(5) would give 2.
        const int32_t count = group->last - group->first;
        group->first = moved(group->first);
        group->last = group->first + count;
    }
}

}  // namespace

PhysicsParticleGroup* PhysicsParticleSystem_CreateGroup(PhysicsParticleSystem* system,
                                                        const PhysicsParticleGroupDef& def)
{
    auto* group = new PhysicsParticleGroup;
    group->groupFlags = def.groupFlags;
    group->strength = def.strength;
    group->transform.Set(def.position, def.angle);
    group->destroyAutomatically = def.destroyAutomatically;
    group->category = def.category;
    // New particles are appended, so the counts before and after the fill bound one contiguous
    // range, which is empty if nothing was created.
    group->first = PhysicsParticleSystem_Count(system);
    PhysicsParticleGroup_Fill(system, def, group->transform);
    group->last = PhysicsParticleSystem_Count(system);
    system->groups.push_back(group);
    return group;
}

void PhysicsParticleSystem_DestroyGroup(PhysicsParticleSystem* system, PhysicsParticleGroup* group)
{
    // This only marks the particles; the record must outlive them, because
    // PhysicsParticleSystem_RemoveDoomed still updates its range and then deletes it.
    for (int32_t i = group->first; i < group->last; ++i)
        PhysicsParticleSystem_DestroyParticle(system, i);
    group->released = true;
    // An empty group has nothing left to wait for.
    if (group->first == group->last) {
        system->groups.erase(std::find(system->groups.begin(), system->groups.end(), group));
        delete group;
    }
}

bool PhysicsParticleSystem_JoinGroups(PhysicsParticleSystem* system, PhysicsParticleGroup* a, PhysicsParticleGroup* b)
{
    if (a == b)
        return false;
    // Either way b ends up right after a. With a at [0, 3) and b at [5, 7), b moves down to [3,
    // 5). With b at [0, 2) and a at [4, 6), b moves up to [4, 6) and a down to [2, 4).
    if (b->first >= a->last)
        PhysicsParticleSystem_Rotate(system, a->last, b->first, b->last);
    else
        PhysicsParticleSystem_Rotate(system, b->first, b->last, a->last);
    // The rotation has already updated both ranges through system->groups, so they now adjoin and
    // their union is one range.
    a->first = std::min(a->first, b->first);
    a->last = std::max(a->last, b->last);
    // Only the flags are merged; a keeps its own strength, transform and category.
    a->groupFlags |= b->groupFlags;
    system->groups.erase(std::find(system->groups.begin(), system->groups.end(), b));
    delete b;
    return true;
}

PhysicsParticleGroupStats PhysicsParticleSystem_GroupStats(const PhysicsParticleSystem* system,
                                                           const PhysicsParticleGroup* group)
{
    PhysicsParticleGroupStats stats;
    const float mass = PhysicsParticleSystem_ParticleMass(system);
    for (int32_t i = group->first; i < group->last; ++i) {
        stats.mass += mass;
        stats.centre += mass * system->positions[size_t(i)];
        stats.linearVelocity += mass * system->velocities[size_t(i)];
    }
    // A group without particles returns all zeros here, before the divisions by mass.
    if (stats.mass <= 0.0f)
        return stats;
    stats.centre *= 1.0f / stats.mass;
    stats.linearVelocity *= 1.0f / stats.mass;
    float angularMomentum = 0.0f;
    // A second pass is needed because offsets and velocities are taken relative to the finished
    // means. Two particles of mass 1 at (1, 0) and (-1, 0), moving at (0, 2) and (0, -2), give
    // inertia 2, angular momentum 4 and angular velocity 2.
    for (int32_t i = group->first; i < group->last; ++i) {
        const b2Vec2 p = system->positions[size_t(i)] - stats.centre;
        const b2Vec2 v = system->velocities[size_t(i)] - stats.linearVelocity;
        stats.inertia += mass * b2Dot(p, p);
        angularMomentum += mass * b2Cross(p, v);
    }
    // Inertia is 0 for a single particle or when all share one point; the angular velocity then
    // stays 0.
    if (stats.inertia > 0.0f)
        stats.angularVelocity = angularMomentum / stats.inertia;
    return stats;
}
