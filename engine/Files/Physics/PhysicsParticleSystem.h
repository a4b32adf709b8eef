// The particle system of a physics world, ours since the library has none:
// soft particles in metres, simulated after each library step beside the
// bodies. PhysicsParticleSystem.md writes the model down. Particles live in
// parallel arrays by index; a group is one contiguous index range.
#pragma once

#include <cstdint>
#include <vector>

#include "Files/Physics/Box2D/Physics_Library.h"
#include "Files/Physics/PhysicsDebugRender.h"

// No system holds more particles than this, whatever its max count.
constexpr int32_t PHYSICS_PARTICLE_LIMIT = 1 << 22;
// Groups are filled on a grid of this part of a particle's diameter.
constexpr float PHYSICS_PARTICLE_STRIDE = 0.75f;
// The largest radius in metres: the square of a diameter stays a float.
constexpr float PHYSICS_PARTICLE_MAX_RADIUS = 1e18f;
// A particle takes at most this many neighbours in a step, the nearest.
constexpr int32_t PHYSICS_PARTICLE_MAX_NEIGHBOURS = 64;

struct PhysicsParticleDef {
    uint32_t flags = 0;
    b2Vec2 position{0.0f, 0.0f};
    b2Vec2 velocity{0.0f, 0.0f};
    PhysicsParticleColour colour{0, 0, 0, 0};
    int32_t category = 0;
};

struct PhysicsParticleGroupDef {
    uint32_t flags = 0;
    uint32_t groupFlags = 0;
    b2Vec2 position{0.0f, 0.0f};
    float angle = 0.0f;
    b2Vec2 linearVelocity{0.0f, 0.0f};
    float angularVelocity = 0.0f;
    PhysicsParticleColour colour{0, 0, 0, 0};
    float strength = 1.0f;
    // Null makes a group without particles.
    const b2Shape* shape = nullptr;
    bool destroyAutomatically = true;
    int32_t category = 0;
};

struct PhysicsParticleGroup {
    int32_t first = 0;  // index range [first, last)
    int32_t last = 0;
    uint32_t groupFlags = 0;
    float strength = 1.0f;
    b2Transform transform;
    bool destroyAutomatically = true;
    int32_t category = 0;
    // Deleted by its owner: the record goes once its particles are removed.
    bool released = false;
};

// What a group's particles add up to, in metres and radians.
struct PhysicsParticleGroupStats {
    float mass = 0.0f;
    float inertia = 0.0f;
    b2Vec2 centre{0.0f, 0.0f};
    b2Vec2 linearVelocity{0.0f, 0.0f};
    float angularVelocity = 0.0f;
};

// Two neighbours closer than a diameter: weight 1 - distance / diameter,
// normal from a to b.
struct PhysicsParticleContact {
    int32_t a, b;
    float weight;
    b2Vec2 normal;
};

// A particle in its grid cell (cells ordered by row, then column).
struct PhysicsParticleProxy {
    uint64_t cell;
    int32_t index;
};

// A node of the k-d tree that crowded steps find neighbours in: the box of
// the particles order[first, last) and its two children from `child` on,
// or -1 for a leaf.
struct PhysicsParticleNode {
    b2Vec2 lower, upper;
    int32_t first, last;
    int32_t child;
};

// The tree of a crowded step and the neighbours each particle takes.
struct PhysicsParticleTree {
    // The positions, a NaN as 0, so that they sort.
    std::vector<b2Vec2> points;
    std::vector<int32_t> order;
    // Where each particle is in the order.
    std::vector<int32_t> place;
    std::vector<PhysicsParticleNode> nodes;
    // PHYSICS_PARTICLE_MAX_NEIGHBOURS places a particle, by index.
    std::vector<int32_t> taken;
};

struct PhysicsParticleSystem {
    std::vector<b2Vec2> positions;
    std::vector<b2Vec2> velocities;
    std::vector<PhysicsParticleColour> colours;
    std::vector<uint32_t> flags;
    std::vector<int32_t> categories;
    // Marked for removal at the start of the next step.
    std::vector<uint8_t> doomed;
    int32_t doomedCount = 0;
    std::vector<PhysicsParticleGroup*> groups;
    // Whether any particle was ever given a colour other than all 0.
    bool hasColours = false;
    float radius = 1.0f;
    float density = 1.0f;
    float damping = 1.0f;
    float gravityScale = 1.0f;
    int32_t maxCount = 0;  // 0: no limit but PHYSICS_PARTICLE_LIMIT

    // Scratch of the step, kept to spare the allocations while steps use
    // a good part of it.
    std::vector<PhysicsParticleProxy> proxies;
    std::vector<PhysicsParticleContact> contacts;
    std::vector<float> weights;
    std::vector<int32_t> neighbourCounts;
    PhysicsParticleTree tree;
};

inline int32_t PhysicsParticleSystem_Count(const PhysicsParticleSystem* system)
{
    return int32_t(system->positions.size());
}

// The next index, or -1 when the system is full or the position or the
// velocity is not finite (reported).
int32_t PhysicsParticleSystem_CreateParticle(PhysicsParticleSystem* system, const PhysicsParticleDef& def);
// Marks a particle; an index outside the particles is ignored.
void PhysicsParticleSystem_DestroyParticle(PhysicsParticleSystem* system, int32_t index);
// Marks every particle inside the placed shape.
void PhysicsParticleSystem_DestroyInShape(PhysicsParticleSystem* system, const b2Shape& shape,
                                          const b2Transform& transform);
// Removes the marked particles, keeping the order of the others; group
// ranges follow, released groups left empty go.
void PhysicsParticleSystem_RemoveDoomed(PhysicsParticleSystem* system);
// Frees every group record and empties the arrays.
void PhysicsParticleSystem_Clear(PhysicsParticleSystem* system);
// The mass of one particle: density x (stride x diameter)^2.
float PhysicsParticleSystem_ParticleMass(const PhysicsParticleSystem* system);

// A group filled from the definition's shape; it holds as many particles as fit.
PhysicsParticleGroup* PhysicsParticleSystem_CreateGroup(PhysicsParticleSystem* system,
                                                        const PhysicsParticleGroupDef& def);
// Marks the group's particles and releases the record.
void PhysicsParticleSystem_DestroyGroup(PhysicsParticleSystem* system, PhysicsParticleGroup* group);
// Moves b's particles right after a's, so that a stays one range holding
// both; b's record goes. A group joined with itself is refused: false.
bool PhysicsParticleSystem_JoinGroups(PhysicsParticleSystem* system, PhysicsParticleGroup* a, PhysicsParticleGroup* b);
PhysicsParticleGroupStats PhysicsParticleSystem_GroupStats(const PhysicsParticleSystem* system,
                                                           const PhysicsParticleGroup* group);

// Empties the tree, keeping its storage.
void PhysicsParticleTree_Clear(PhysicsParticleTree* tree);
// The step's contacts: each particle takes its
// PHYSICS_PARTICLE_MAX_NEIGHBOURS nearest particles closer than a diameter,
// and a pair is a contact, once, when either takes the other.
void PhysicsParticleSystem_FindContacts(PhysicsParticleSystem* system);
// One step of dt seconds after the library's step of the same length.
void PhysicsParticleSystem_Step(PhysicsParticleSystem* system, b2World* world, float dt);
