#include "Files/Physics/PhysicsContactStack.h"

#include <algorithm>
#include <cstring>

#include "Files/Physics/PhysicsContact.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kPairIndexEmpty = -1;

// Zeroed for a new stack; a growth leaves the new records as they come, a
// push writing each before it is read.
PhysicsContact* PhysicsContactStack_Allocate(int32_t capacity, bool zeroed)
{
    return static_cast<PhysicsContact*>(LX_ALLOC(sizeof(PhysicsContact) * uint64_t(capacity), zeroed));
}

bool PhysicsContactStack_SamePair(const PhysicsContact& record, const b2Fixture* a, const b2Fixture* b)
{
    return (record.fixtureA == a && record.fixtureB == b) || (record.fixtureA == b && record.fixtureB == a);
}

// The same slot for the pair in either order.
int32_t PhysicsContactStack_PairSlot(const PhysicsContactStack* stack, const b2Fixture* a, const b2Fixture* b)
{
    const uint64_t low = uint64_t(reinterpret_cast<uintptr_t>(a < b ? a : b));
    const uint64_t high = uint64_t(reinterpret_cast<uintptr_t>(a < b ? b : a));
    const uint64_t mixed = (low ^ (high * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
    return int32_t((mixed >> 32) & uint64_t(stack->pairIndexSize - 1));
}

// The slot that holds the pair's live record, else the empty slot where it would go.
int32_t PhysicsContactStack_FindSlot(const PhysicsContactStack* stack, const b2Fixture* a, const b2Fixture* b)
{
    const int32_t mask = stack->pairIndexSize - 1;
    for (int32_t slot = PhysicsContactStack_PairSlot(stack, a, b);; slot = (slot + 1) & mask) {
        const int32_t index = stack->pairIndex[slot];
        if (index == kPairIndexEmpty)
            return slot;
        if (index < stack->count && PhysicsContactStack_SamePair(stack->records[index], a, b))
            return slot;
    }
}

int32_t PhysicsContactStack_FixtureSlot(const PhysicsContactStack* stack, const b2Fixture* fixture)
{
    const int32_t mask = stack->fixtureIndexSize - 1;
    const uint64_t mixed = uint64_t(reinterpret_cast<uintptr_t>(fixture)) * 0x9E3779B97F4A7C15ull;
    for (int32_t slot = int32_t((mixed >> 32) & uint64_t(mask));; slot = (slot + 1) & mask) {
        const b2Fixture* key = stack->fixtureKeys[slot];
        if (!key || key == fixture)
            return slot;
    }
}

// Record index's fixtures take it as their newest record.
void PhysicsContactStack_LinkRecord(PhysicsContactStack* stack, int32_t index)
{
    const PhysicsContact& record = stack->records[index];
    const b2Fixture* sides[2] = {record.fixtureA, record.fixtureB};
    for (int32_t side = 0; side < 2; ++side) {
        stack->fixtureLinks[2 * index + side] = -1;
        if (!sides[side])
            continue;
        const int32_t slot = PhysicsContactStack_FixtureSlot(stack, sides[side]);
        if (!stack->fixtureKeys[slot]) {
            stack->fixtureKeys[slot] = sides[side];
            stack->fixtureHeads[slot] = -1;
            ++stack->fixtureIndexUsed;
        }
        stack->fixtureLinks[2 * index + side] = stack->fixtureHeads[slot];
        stack->fixtureHeads[slot] = index;
    }
}

void PhysicsContactStack_ClearFixtureIndex(PhysicsContactStack* stack)
{
    memset(static_cast<void*>(stack->fixtureKeys), 0, sizeof(b2Fixture*) * uint64_t(stack->fixtureIndexSize));
    stack->fixtureIndexUsed = 0;
}

void PhysicsContactStack_ClearIndex(PhysicsContactStack* stack)
{
    memset(stack->pairIndex, 0xFF, sizeof(int32_t) * uint64_t(stack->pairIndexSize));
    stack->pairIndexUsed = 0;
    PhysicsContactStack_ClearFixtureIndex(stack);
}

// Sized for two fixtures a record of the capacity, at most half full, and
// filled from the live records.
void PhysicsContactStack_RebuildFixtureIndex(PhysicsContactStack* stack)
{
    int32_t size = 16;
    while (size < 4 * stack->capacity)
        size *= 2;
    if (size != stack->fixtureIndexSize) {
        MemoryManager_Free(static_cast<void*>(stack->fixtureKeys));
        MemoryManager_Free(stack->fixtureHeads);
        stack->fixtureKeys = static_cast<const b2Fixture**>(LX_ALLOC(sizeof(b2Fixture*) * uint64_t(size), false));
        stack->fixtureHeads = static_cast<int32_t*>(LX_ALLOC(sizeof(int32_t) * uint64_t(size), false));
        stack->fixtureIndexSize = size;
    }
    PhysicsContactStack_ClearFixtureIndex(stack);
    for (int32_t i = 0; i < stack->count; ++i)
        PhysicsContactStack_LinkRecord(stack, i);
}

// Sized for the capacity, at most half full, and filled from the live
// records (a record with a forgotten fixture is found by no report).
void PhysicsContactStack_RebuildIndex(PhysicsContactStack* stack)
{
    int32_t size = 16;
    while (size < 2 * stack->capacity)
        size *= 2;
    if (size != stack->pairIndexSize) {
        MemoryManager_Free(stack->pairIndex);
        stack->pairIndex = static_cast<int32_t*>(LX_ALLOC(sizeof(int32_t) * uint64_t(size), false));
        stack->pairIndexSize = size;
    }
    memset(stack->pairIndex, 0xFF, sizeof(int32_t) * uint64_t(stack->pairIndexSize));
    stack->pairIndexUsed = 0;
    PhysicsContactStack_RebuildFixtureIndex(stack);
    for (int32_t i = 0; i < stack->count; ++i) {
        const PhysicsContact& record = stack->records[i];
        if (!record.fixtureA || !record.fixtureB)
            continue;
        stack->pairIndex[PhysicsContactStack_FindSlot(stack, record.fixtureA, record.fixtureB)] = i;
        ++stack->pairIndexUsed;
    }
}

// Doubles (10 records more the first time): a world's first update, which
// reports every resting contact at once, copies each record a bounded
// number of times however many there are.
void PhysicsContactStack_Grow(PhysicsContactStack* stack)
{
    const int32_t capacity = stack->capacity + std::max(stack->capacity, PHYSICS_CONTACT_STACK_GROWTH);
    PhysicsContact* records = PhysicsContactStack_Allocate(capacity, false);
    memcpy(records, stack->records, sizeof(PhysicsContact) * uint64_t(stack->count));
    MemoryManager_Free(stack->records);
    stack->records = records;
    stack->capacity = capacity;
    MemoryManager_Free(stack->fixtureLinks);
    stack->fixtureLinks = static_cast<int32_t*>(LX_ALLOC(sizeof(int32_t) * 2 * uint64_t(capacity), false));
    PhysicsContactStack_RebuildIndex(stack);
}

// The report goes into the record's next slot.
void PhysicsContactStack_Store(PhysicsContact* record, b2Contact* contact)
{
    // The library leaves the normal and the points unset for a manifold
    // without points (a sensor's).
    b2WorldManifold world;
    world.normal.SetZero();
    world.points[0].SetZero();
    world.points[1].SetZero();
    contact->GetWorldManifold(&world);
    const int32_t slot = record->manifoldCount++;
    record->manifolds[slot] = *contact->GetManifold();
    record->worldManifolds[slot] = {world.normal.x,    world.normal.y,    world.points[0].x,
                                    world.points[0].y, world.points[1].x, world.points[1].y};
}

}  // namespace

void PhysicsContactStack_Init(PhysicsContactStack* stack)
{
    stack->records = PhysicsContactStack_Allocate(PHYSICS_CONTACT_STACK_GROWTH, true);
    stack->count = 0;
    stack->capacity = PHYSICS_CONTACT_STACK_GROWTH;
    stack->pairIndex = nullptr;
    stack->pairIndexSize = 0;
    stack->fixtureKeys = nullptr;
    stack->fixtureHeads = nullptr;
    stack->fixtureIndexSize = 0;
    stack->fixtureLinks = static_cast<int32_t*>(
        LX_ALLOC(sizeof(int32_t) * 2 * uint64_t(PHYSICS_CONTACT_STACK_GROWTH), false));
    PhysicsContactStack_RebuildIndex(stack);
}

void PhysicsContactStack_Push(PhysicsContactStack* stack, b2Contact* contact)
{
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    const int32_t slot = PhysicsContactStack_FindSlot(stack, a, b);
    if (stack->pairIndex[slot] != kPairIndexEmpty) {
        PhysicsContact* record = &stack->records[stack->pairIndex[slot]];
        if (record->manifoldCount >= PHYSICS_CONTACT_MANIFOLDS) {
            g_pDebugConsole->Output("WARNING: Too many manifolds in collision\n");
            return;
        }
        PhysicsContactStack_Store(record, contact);
        return;
    }
    if (stack->count == stack->capacity)
        PhysicsContactStack_Grow(stack);
    PhysicsContact* record = &stack->records[stack->count];
    record->manifoldCount = 0;
    record->fixtureA = a;
    record->fixtureB = b;
    PhysicsContactStack_Store(record, contact);
    ++stack->count;
    if (2 * (stack->fixtureIndexUsed + 2) > stack->fixtureIndexSize)
        PhysicsContactStack_RebuildFixtureIndex(stack);
    else
        PhysicsContactStack_LinkRecord(stack, stack->count - 1);
    if (2 * (stack->pairIndexUsed + 1) > stack->pairIndexSize) {
        PhysicsContactStack_RebuildIndex(stack);
        return;
    }
    stack->pairIndex[PhysicsContactStack_FindSlot(stack, a, b)] = stack->count - 1;
    ++stack->pairIndexUsed;
}

PhysicsContact* PhysicsContactStack_Pop(PhysicsContactStack* stack)
{
    if (stack->count == 0)
        return nullptr;
    PhysicsContact* record = &stack->records[--stack->count];
    if (stack->count == 0)
        PhysicsContactStack_ClearIndex(stack);
    return record;
}

void PhysicsContactStack_ForgetFixture(PhysicsContactStack* stack, const b2Fixture* fixture)
{
    const int32_t slot = PhysicsContactStack_FixtureSlot(stack, fixture);
    for (int32_t i = stack->fixtureKeys[slot] ? stack->fixtureHeads[slot] : -1; i >= 0;) {
        PhysicsContact& record = stack->records[i];
        const int32_t side = record.fixtureA == fixture ? 0 : 1;
        const int32_t next = stack->fixtureLinks[2 * i + side];
        (side == 0 ? record.fixtureA : record.fixtureB) = nullptr;
        i = next;
    }
    // A fixture made later at the same address has none of these records.
    if (stack->fixtureKeys[slot])
        stack->fixtureHeads[slot] = -1;
    // The record popped last is the contact whose events may be running; a
    // query from them must not reach a destroyed fixture either, also once
    // the stack is empty and its indexes cleared.
    if (stack->count < stack->capacity) {
        PhysicsContact& popped = stack->records[stack->count];
        if (popped.fixtureA == fixture)
            popped.fixtureA = nullptr;
        if (popped.fixtureB == fixture)
            popped.fixtureB = nullptr;
    }
}

void PhysicsContactStack_Free(PhysicsContactStack* stack)
{
    MemoryManager_Free(stack->records);
    MemoryManager_Free(stack->pairIndex);
    MemoryManager_Free(static_cast<void*>(stack->fixtureKeys));
    MemoryManager_Free(stack->fixtureHeads);
    MemoryManager_Free(stack->fixtureLinks);
    stack->records = nullptr;
    stack->pairIndex = nullptr;
    stack->fixtureKeys = nullptr;
    stack->fixtureHeads = nullptr;
    stack->fixtureLinks = nullptr;
    stack->fixtureIndexSize = 0;
    stack->fixtureIndexUsed = 0;
    stack->count = 0;
    stack->capacity = 0;
    stack->pairIndexSize = 0;
    stack->pairIndexUsed = 0;
}
