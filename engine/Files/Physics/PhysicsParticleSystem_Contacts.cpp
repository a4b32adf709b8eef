// The neighbours of a step. A uniform grid finds every pair closer than a
// diameter; where that would give a particle more than
// PHYSICS_PARTICLE_MAX_NEIGHBOURS of them, the grid stops there and a tree
// finds each particle's nearest instead, so that crowded particles, all at
// one point too, cost memory linear in their number.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "Files/Physics/PhysicsParticleSystem.h"

namespace {

// Grid cells far beyond any world stay apart without overflowing.
constexpr float kParticleCellLimit = 1.0e9f;
// A cell holding more particles than this has a quarter holding more than
// the neighbours a particle may take and one: each of those is closer than a
// diameter to the others (a quarter's diagonal is shorter than that), so the
// cell is crowded. Cells that the limit above gathers far apart particles
// into are caught by the same count.
constexpr size_t kParticleCrowdedCell = 4 * (size_t(PHYSICS_PARTICLE_MAX_NEIGHBOURS) + 1);
// Particles in a leaf of the tree.
constexpr int32_t kParticleLeafSize = 8;

int32_t PhysicsParticleGrid_Cell(float value, float inverseSize)
{
    const float cell = std::floor(value * inverseSize);
    if (!(cell == cell))
        return 0;
    return int32_t(std::clamp(cell, -kParticleCellLimit, kParticleCellLimit));
}

// Cells ordered by row, then column.
uint64_t PhysicsParticleGrid_Key(int32_t column, int32_t row)
{
    const uint32_t r = uint32_t(row) ^ 0x80000000u;
    const uint32_t c = uint32_t(column) ^ 0x80000000u;
    return uint64_t(r) << 32 | c;
}

// False when the two are not closer than a diameter.
bool PhysicsParticleSystem_AddContact(PhysicsParticleSystem* system, int32_t a, int32_t b, float diameter)
{
    const b2Vec2 d = system->positions[size_t(b)] - system->positions[size_t(a)];
    const float distanceSquared = b2Dot(d, d);
    if (!(distanceSquared < diameter * diameter))
        return false;
    const float distance = std::sqrt(distanceSquared);
    const b2Vec2 normal = distance > 0.0f ? (1.0f / distance) * d : b2Vec2(0.0f, 0.0f);
    system->contacts.push_back({a, b, 1.0f - distance / diameter, normal});
    return true;
}

// The particles sorted into their cells; false when a cell is crowded.
bool PhysicsParticleGrid_Sort(PhysicsParticleSystem* system, float diameter)
{
    std::vector<PhysicsParticleProxy>& proxies = system->proxies;
    const float inverse = 1.0f / diameter;
    const int32_t count = PhysicsParticleSystem_Count(system);
    proxies.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const b2Vec2 p = system->positions[size_t(i)];
        proxies[size_t(i)] = {
            PhysicsParticleGrid_Key(PhysicsParticleGrid_Cell(p.x, inverse), PhysicsParticleGrid_Cell(p.y, inverse)), i};
    }
    std::sort(proxies.begin(), proxies.end(),
              [](const PhysicsParticleProxy& x, const PhysicsParticleProxy& y) { return x.cell < y.cell; });
    size_t run = 0;
    for (size_t i = 0; i < proxies.size(); ++i) {
        run = i > 0 && proxies[i].cell == proxies[i - 1].cell ? run + 1 : 1;
        if (run > kParticleCrowdedCell)
            return false;
    }
    return true;
}

// Every pair closer than a diameter, once: a particle meets the rest of its
// cell and the cell to its right, then the three cells of the row below.
// False, as soon as a particle has more contacts than it may take, so that
// crowded particles never make more than that many each.
bool PhysicsParticleGrid_Contacts(PhysicsParticleSystem* system, float diameter)
{
    const std::vector<PhysicsParticleProxy>& proxies = system->proxies;
    std::vector<int32_t>& counts = system->neighbourCounts;
    counts.assign(system->positions.size(), 0);
    // Counts a contact for both; true once either has more than it may take.
    const auto overfull = [&](int32_t a, int32_t b) {
        return ++counts[size_t(a)] > PHYSICS_PARTICLE_MAX_NEIGHBOURS ||
            ++counts[size_t(b)] > PHYSICS_PARTICLE_MAX_NEIGHBOURS;
    };
    const auto cellBelow = [&](uint64_t key, size_t from) {
        return std::lower_bound(proxies.begin() + ptrdiff_t(from), proxies.end(), key,
                                [](const PhysicsParticleProxy& x, uint64_t k) { return x.cell < k; }) -
            proxies.begin();
    };
    size_t below = 0;
    uint64_t belowFor = ~0ull;
    for (size_t i = 0; i < proxies.size(); ++i) {
        const PhysicsParticleProxy& proxy = proxies[i];
        const uint64_t right = proxy.cell + 1;
        for (size_t j = i + 1; j < proxies.size() && proxies[j].cell <= right; ++j) {
            if (PhysicsParticleSystem_AddContact(system, proxy.index, proxies[j].index, diameter) &&
                overfull(proxy.index, proxies[j].index))
                return false;
        }
        const uint64_t rowBelow = proxy.cell + (1ull << 32);
        if (belowFor != proxy.cell) {
            below = size_t(cellBelow(rowBelow - 1, i + 1));
            belowFor = proxy.cell;
        }
        for (size_t j = below; j < proxies.size() && proxies[j].cell <= rowBelow + 1; ++j) {
            if (PhysicsParticleSystem_AddContact(system, proxy.index, proxies[j].index, diameter) &&
                overfull(proxy.index, proxies[j].index))
                return false;
        }
    }
    return true;
}

float PhysicsParticleTree_Coordinate(float value)
{
    return value == value ? value : 0.0f;
}

// Splits each node across the longer side of its box at its middle particle.
void PhysicsParticleTree_Build(PhysicsParticleTree* tree, const PhysicsParticleSystem* system)
{
    const int32_t count = PhysicsParticleSystem_Count(system);
    tree->points.resize(size_t(count));
    tree->order.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const b2Vec2 p = system->positions[size_t(i)];
        tree->points[size_t(i)].Set(PhysicsParticleTree_Coordinate(p.x), PhysicsParticleTree_Coordinate(p.y));
        tree->order[size_t(i)] = i;
    }
    std::vector<PhysicsParticleNode>& nodes = tree->nodes;
    nodes.assign(1, {b2Vec2(0.0f, 0.0f), b2Vec2(0.0f, 0.0f), 0, count, -1});
    for (size_t k = 0; k < nodes.size(); ++k) {
        const int32_t first = nodes[k].first;
        const int32_t last = nodes[k].last;
        b2Vec2 lower = tree->points[size_t(tree->order[size_t(first)])];
        b2Vec2 upper = lower;
        for (int32_t p = first + 1; p < last; ++p) {
            const b2Vec2 point = tree->points[size_t(tree->order[size_t(p)])];
            lower = b2Min(lower, point);
            upper = b2Max(upper, point);
        }
        nodes[k].lower = lower;
        nodes[k].upper = upper;
        if (last - first <= kParticleLeafSize)
            continue;
        const bool acrossX = upper.x - lower.x >= upper.y - lower.y;
        const int32_t middle = first + (last - first) / 2;
        const std::vector<b2Vec2>& points = tree->points;
        std::nth_element(tree->order.begin() + first, tree->order.begin() + middle, tree->order.begin() + last,
                         [&](int32_t a, int32_t b) {
                             const b2Vec2 pa = points[size_t(a)];
                             const b2Vec2 pb = points[size_t(b)];
                             return acrossX ? pa.x < pb.x : pa.y < pb.y;
                         });
        nodes[k].child = int32_t(nodes.size());
        nodes.push_back({lower, upper, first, middle, -1});
        nodes.push_back({lower, upper, middle, last, -1});
    }
    tree->place.resize(size_t(count));
    for (int32_t p = 0; p < count; ++p)
        tree->place[size_t(tree->order[size_t(p)])] = p;
}

float PhysicsParticleNode_DistanceSquared(const PhysicsParticleNode& node, b2Vec2 q)
{
    const float dx = std::max({node.lower.x - q.x, 0.0f, q.x - node.upper.x});
    const float dy = std::max({node.lower.y - q.y, 0.0f, q.y - node.upper.y});
    return dx * dx + dy * dy;
}

// A neighbour found: squared distance, then index, so that ties order too.
using PhysicsParticleNear = std::pair<float, int32_t>;

// Up to PHYSICS_PARTICLE_MAX_NEIGHBOURS nearest particles closer than a
// diameter to particle i, by index. Of nodes as near as each other the
// one holding i is searched first, so that particles at one point take each
// other rather than all the same few.
int32_t PhysicsParticleTree_Nearest(const PhysicsParticleTree& tree, int32_t i, float diameter,
                                    PhysicsParticleNear* nearest)
{
    const b2Vec2 q = tree.points[size_t(i)];
    const int32_t at = tree.place[size_t(i)];
    int32_t found = 0;
    const auto bound = [&] {
        return found == PHYSICS_PARTICLE_MAX_NEIGHBOURS ? nearest[0].first : diameter * diameter;
    };
    // A far node waits for each level passed; the tree has fewer than 32.
    int32_t stack[64];
    int32_t depth = 0;
    stack[depth++] = 0;
    while (depth > 0) {
        const PhysicsParticleNode& node = tree.nodes[size_t(stack[--depth])];
        if (!(PhysicsParticleNode_DistanceSquared(node, q) < bound()))
            continue;
        if (node.child >= 0) {
            int32_t near = node.child;
            int32_t far = node.child + 1;
            const float dNear = PhysicsParticleNode_DistanceSquared(tree.nodes[size_t(near)], q);
            const float dFar = PhysicsParticleNode_DistanceSquared(tree.nodes[size_t(far)], q);
            if (dFar < dNear || (dFar == dNear && at >= tree.nodes[size_t(far)].first))
                std::swap(near, far);
            stack[depth++] = far;
            stack[depth++] = near;
            continue;
        }
        for (int32_t p = node.first; p < node.last; ++p) {
            const int32_t j = tree.order[size_t(p)];
            const b2Vec2 d = tree.points[size_t(j)] - q;
            const PhysicsParticleNear candidate{b2Dot(d, d), j};
            if (j == i || !(candidate.first < bound()))
                continue;
            if (found == PHYSICS_PARTICLE_MAX_NEIGHBOURS)
                std::pop_heap(nearest, nearest + found--);
            nearest[found++] = candidate;
            std::push_heap(nearest, nearest + found);
        }
    }
    std::sort(nearest, nearest + found,
              [](const PhysicsParticleNear& x, const PhysicsParticleNear& y) { return x.second < y.second; });
    return found;
}

// Each particle takes its nearest; a pair is a contact when either takes
// the other, once.
void PhysicsParticleTree_Contacts(PhysicsParticleSystem* system, float diameter)
{
    PhysicsParticleTree& tree = system->tree;
    PhysicsParticleTree_Build(&tree, system);
    const size_t count = system->positions.size();
    constexpr size_t kMost = PHYSICS_PARTICLE_MAX_NEIGHBOURS;
    std::vector<int32_t>& taken = tree.taken;
    taken.resize(count * kMost);
    std::vector<int32_t>& takenCounts = system->neighbourCounts;
    takenCounts.assign(count, 0);
    PhysicsParticleNear nearest[PHYSICS_PARTICLE_MAX_NEIGHBOURS];
    for (size_t i = 0; i < count; ++i) {
        const int32_t found = PhysicsParticleTree_Nearest(tree, int32_t(i), diameter, nearest);
        for (int32_t k = 0; k < found; ++k)
            taken[i * kMost + size_t(k)] = nearest[k].second;
        takenCounts[i] = found;
    }
    const auto takes = [&](int32_t a, int32_t b) {
        const auto begin = taken.begin() + ptrdiff_t(size_t(a) * kMost);
        return std::binary_search(begin, begin + takenCounts[size_t(a)], b);
    };
    system->contacts.clear();
    // Room for every pair taken, so that the contacts are never copied to grow.
    size_t pairs = 0;
    for (int32_t found : takenCounts)
        pairs += size_t(found);
    system->contacts.reserve(pairs);
    for (size_t i = 0; i < count; ++i) {
        const int32_t a = int32_t(i);
        for (int32_t k = 0; k < takenCounts[i]; ++k) {
            const int32_t b = taken[i * kMost + size_t(k)];
            if (a < b || !takes(b, a))
                PhysicsParticleSystem_AddContact(system, a, b, diameter);
        }
    }
}

}  // namespace

void PhysicsParticleTree_Clear(PhysicsParticleTree* tree)
{
    tree->points.clear();
    tree->order.clear();
    tree->place.clear();
    tree->nodes.clear();
    tree->taken.clear();
}

void PhysicsParticleSystem_FindContacts(PhysicsParticleSystem* system)
{
    const float diameter = 2.0f * system->radius;
    system->contacts.clear();
    PhysicsParticleTree_Clear(&system->tree);
    if (PhysicsParticleGrid_Sort(system, diameter) && PhysicsParticleGrid_Contacts(system, diameter))
        return;
    PhysicsParticleTree_Contacts(system, diameter);
}
