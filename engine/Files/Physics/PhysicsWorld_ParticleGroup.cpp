// Particle groups of the world: the pending definition and its shape, the
// table of groups by script number, and the group queries.
#include <cmath>

#include "Files/Physics/PhysicsParticles.h"
#include "Files/Physics/PhysicsWorld.h"

namespace {

// The shape the pending group is filled from; a polygon whose points make
// no polygon (reported) gives none.
const b2Shape* PhysicsParticleGroup_PendingShape(PhysicsWorldParticles* particles)
{
    // Circle and box are handed out as they were last set, while the polygon is built only here,
    // from the points gathered so far. The result points into the particles' own state, or is null
    // when no shape was chosen.
    switch (particles->shapeKind) {
    case PhysicsPendingShape::Circle:
        return &particles->circle;
    case PhysicsPendingShape::Box:
        return &particles->box;
    case PhysicsPendingShape::Polygon: {
        const bool set = Physics_SetPolygon(&particles->polygon, particles->points, particles->pointCount);
        return set ? &particles->polygon : nullptr;
    }
    case PhysicsPendingShape::None:
        break;
    }
    return nullptr;
}

// The first free slot, the table growing to (count x 3 + 3) / 2 when none is.
int32_t PhysicsParticleGroup_Slot(std::vector<PhysicsParticleGroup*>* groups)
{
    for (size_t i = 0; i < groups->size(); ++i) {
        if (!(*groups)[i])
            return int32_t(i);
    }
    // The old length is the first new slot, and the formula always yields more than count, so that
    // index is valid: 0 grows to 1, 1 to 3, 3 to 6.
    const size_t count = groups->size();
    groups->resize((count * 3 + 3) / 2, nullptr);
    return int32_t(count);
}

// The mass, inertia, centre and velocity getters each call this and take one field, so a number
// without a group gives them the default-constructed stats.
PhysicsParticleGroupStats PhysicsParticleGroup_Stats(const CPhysicsWorld* world, int32_t group)
{
    const PhysicsParticleGroup* found = PhysicsParticles_Group(world, group);
    return found ? PhysicsParticleSystem_GroupStats(&world->particles->system, found) : PhysicsParticleGroupStats();
}

constexpr float kParticleDegreesPerRadian = 180.0f / PHYSICS_PI;

}  // namespace

// The flags replace the old ones as a whole, so a caller that wants to add one must read them
// first. A number without a group is ignored.
void CPhysicsWorld::SetGroupFlags(int32_t group, uint32_t flags)
{
    if (PhysicsParticleGroup* found = PhysicsParticles_Group(this, group))
        found->groupFlags = flags;
}

uint32_t CPhysicsWorld::GetGroupFlags(int32_t group) const
{
    const PhysicsParticleGroup* found = PhysicsParticles_Group(this, group);
    return found ? found->groupFlags : 0;
}

// Fills the pending definition in physics units, and nothing is created until EndParticleGroup.
// The shape kind is not touched here, so a shape set earlier stays chosen until another Set call
// replaces it.
void CPhysicsWorld::BeginParticleGroup(uint32_t flags, uint32_t groupFlags, float x, float y, float angle,
                                       float xVelocity, float yVelocity, float angularVelocity, uint32_t colour,
                                       float alpha, float strength, int32_t category)
{
    PhysicsParticleGroupDef& def = particles->pending;
    def.flags = flags;
    def.groupFlags = groupFlags;
    def.position.Set(x * scale, y * scale);
    // Degrees become radians with the sign turned: 90 gives about -1.571.
    def.angle = -(angle * PHYSICS_PI / 180.0f);
    def.linearVelocity.Set(xVelocity * scale, yVelocity * scale);
    def.angularVelocity = angularVelocity * PHYSICS_PI / 180.0f;
    def.colour = PhysicsParticles_Colour(colour, alpha);
    def.strength = strength;
    def.destroyAutomatically = true;
    def.category = category;
}

void CPhysicsWorld::SetParticleGroupCircle(float radius)
{
    // The circle sits on the local origin, since the group's place comes from the definition's
    // position; a negative radius counts as its absolute value.
    particles->circle.m_p.SetZero();
    particles->circle.m_radius = std::fabs(radius * scale);
    particles->shapeKind = PhysicsPendingShape::Circle;
}

// A half size of exactly zero becomes 1 before scaling, so the box keeps an extent on both axes: 0
// by 5 at scale 0.1 gives half sizes 0.1 and 0.5.
void CPhysicsWorld::SetParticleGroupBox(float halfWidth, float halfHeight)
{
    const float hw = halfWidth == 0.0f ? 1.0f : halfWidth;
    const float hh = halfHeight == 0.0f ? 1.0f : halfHeight;
    particles->box.SetAsBox(hw * scale, hh * scale);
    particles->shapeKind = PhysicsPendingShape::Box;
}

// Starts an empty point list, so this must come before the AddParticleGroupPoint calls; calling it
// again drops the points gathered.
void CPhysicsWorld::SetParticleGroupPolygon()
{
    particles->pointCount = 0;
    particles->shapeKind = PhysicsPendingShape::Polygon;
}

void CPhysicsWorld::AddParticleGroupPoint(float x, float y)
{
    // Points are dropped without a report when another shape is pending or when the array already
    // holds b2_maxPolygonVertices.
    if (particles->shapeKind != PhysicsPendingShape::Polygon || particles->pointCount >= b2_maxPolygonVertices)
        return;
    particles->points[particles->pointCount++].Set(x * scale, y * scale);
}

int32_t CPhysicsWorld::EndParticleGroup()
{
    // The shape goes into a copy, so the pending definition never keeps the pointer. Pending
    // itself stays filled, and another call without a new Begin uses the same values.
    PhysicsParticleGroupDef def = particles->pending;
    def.shape = PhysicsParticleGroup_PendingShape(particles);
    PhysicsParticleGroup* group = PhysicsParticleSystem_CreateGroup(&particles->system, def);
    // The slot index is what scripts hold, so the table may grow and move its storage without
    // upsetting the numbers given out earlier.
    const int32_t slot = PhysicsParticleGroup_Slot(&particles->groups);
    particles->groups[size_t(slot)] = group;
    return slot;
}

// The slot is emptied once the group is destroyed, which stops the number from reaching a dead
// group and lets PhysicsParticleGroup_Slot give it out again.
void CPhysicsWorld::DeleteParticleGroup(int32_t group)
{
    PhysicsParticleGroup* found = PhysicsParticles_Group(this, group);
    if (!found)
        return;
    PhysicsParticleSystem_DestroyGroup(&particles->system, found);
    particles->groups[size_t(group)] = nullptr;
}

// Only a successful join empties slot b; number a then stands for the joined group. On failure
// both numbers keep their groups.
void CPhysicsWorld::JoinParticleGroups(int32_t a, int32_t b)
{
    PhysicsParticleGroup* first = PhysicsParticles_Group(this, a);
    PhysicsParticleGroup* second = PhysicsParticles_Group(this, b);
    if (!first || !second || !PhysicsParticleSystem_JoinGroups(&particles->system, first, second))
        return;
    particles->groups[size_t(b)] = nullptr;
}

int32_t CPhysicsWorld::GetParticleGroupCount(int32_t group) const
{
    // The group's particles are the range from first up to but not including last: first 10 and
    // last 14 give 4.
    const PhysicsParticleGroup* found = PhysicsParticles_Group(this, group);
    return found ? found->last - found->first : 0;
}

float CPhysicsWorld::GetParticleGroupMass(int32_t group) const
{
    return PhysicsParticleGroup_Stats(this, group).mass;
}

float CPhysicsWorld::GetParticleGroupInertia(int32_t group) const
{
    return PhysicsParticleGroup_Stats(this, group).inertia;
}

float CPhysicsWorld::GetParticleGroupCentreX(int32_t group) const
{
    // Dividing by scale undoes the multiplication done in BeginParticleGroup: at scale 0.1, a
    // centre at 3 reads as 30.
    return PhysicsParticleGroup_Stats(this, group).centre.x / scale;
}

float CPhysicsWorld::GetParticleGroupCentreY(int32_t group) const
{
    return PhysicsParticleGroup_Stats(this, group).centre.y / scale;
}

float CPhysicsWorld::GetParticleGroupVelX(int32_t group) const
{
    return PhysicsParticleGroup_Stats(this, group).linearVelocity.x / scale;
}

float CPhysicsWorld::GetParticleGroupVelY(int32_t group) const
{
    return PhysicsParticleGroup_Stats(this, group).linearVelocity.y / scale;
}

float CPhysicsWorld::GetParticleGroupAngularVelocity(int32_t group) const
{
    return PhysicsParticleGroup_Stats(this, group).angularVelocity * kParticleDegreesPerRadian;
}

// This reads the origin of the group's transform, whereas GetParticleGroupCentreX reads the centre
// from the stats, so the two need not agree.
float CPhysicsWorld::GetParticleGroupX(int32_t group) const
{
    const PhysicsParticleGroup* found = PhysicsParticles_Group(this, group);
    return found ? found->transform.p.x / scale : 0.0f;
}

float CPhysicsWorld::GetParticleGroupY(int32_t group) const
{
    const PhysicsParticleGroup* found = PhysicsParticles_Group(this, group);
    return found ? found->transform.p.y / scale : 0.0f;
}

float CPhysicsWorld::GetParticleGroupAngle(int32_t group) const
{
    const PhysicsParticleGroup* found = PhysicsParticles_Group(this, group);
    // The rotation's angle is in radians and is turned into degrees, with its sign kept.
    return found ? found->transform.q.GetAngle() * kParticleDegreesPerRadian : 0.0f;
}
