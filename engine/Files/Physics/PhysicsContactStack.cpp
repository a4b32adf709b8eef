#include "Files/Physics/PhysicsContactStack.h"

#include <cstring>

#include "Files/Physics/PhysicsContact.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

PhysicsContact* PhysicsContactStack_Allocate(int32_t capacity)
{
    return static_cast<PhysicsContact*>(LX_ALLOC(sizeof(PhysicsContact) * uint64_t(capacity), true));
}

void PhysicsContactStack_Grow(PhysicsContactStack* stack)
{
    const int32_t capacity = stack->capacity + PHYSICS_CONTACT_STACK_GROWTH;
    PhysicsContact* records = PhysicsContactStack_Allocate(capacity);
    memcpy(records, stack->records, sizeof(PhysicsContact) * uint64_t(stack->count));
    MemoryManager_Free(stack->records);
    stack->records = records;
    stack->capacity = capacity;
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

bool PhysicsContactStack_SamePair(const PhysicsContact& record, const b2Fixture* a, const b2Fixture* b)
{
    return (record.fixtureA == a && record.fixtureB == b) || (record.fixtureA == b && record.fixtureB == a);
}

}  // namespace

void PhysicsContactStack_Init(PhysicsContactStack* stack)
{
    stack->records = PhysicsContactStack_Allocate(PHYSICS_CONTACT_STACK_GROWTH);
    stack->count = 0;
    stack->capacity = PHYSICS_CONTACT_STACK_GROWTH;
}

void PhysicsContactStack_Push(PhysicsContactStack* stack, b2Contact* contact)
{
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    for (int32_t i = 0; i < stack->count; ++i) {
        PhysicsContact* record = &stack->records[i];
        if (!PhysicsContactStack_SamePair(*record, a, b))
            continue;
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
}

PhysicsContact* PhysicsContactStack_Pop(PhysicsContactStack* stack)
{
    if (stack->count == 0)
        return nullptr;
    return &stack->records[--stack->count];
}

void PhysicsContactStack_ForgetFixture(PhysicsContactStack* stack, const b2Fixture* fixture)
{
    // The record popped last is the contact whose events may be running; a
    // query from them must not reach a destroyed fixture either.
    const int32_t end = stack->count < stack->capacity ? stack->count + 1 : stack->count;
    for (int32_t i = 0; i < end; ++i) {
        PhysicsContact& record = stack->records[i];
        if (record.fixtureA == fixture)
            record.fixtureA = nullptr;
        if (record.fixtureB == fixture)
            record.fixtureB = nullptr;
    }
}

void PhysicsContactStack_Free(PhysicsContactStack* stack)
{
    MemoryManager_Free(stack->records);
    stack->records = nullptr;
    stack->count = 0;
    stack->capacity = 0;
}
