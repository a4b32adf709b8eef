// The contacts the library reports during one update of a world, merged by
// fixture pair and popped last first by the collision-event dispatch. The
// record array only grows, from 10 records by doubling, so a steady game
// allocates nothing per frame.
#pragma once

#include <cstdint>

class b2Contact;
class b2Fixture;
struct PhysicsContact;

// The first capacity, and the least a growth adds.
constexpr int32_t PHYSICS_CONTACT_STACK_GROWTH = 10;

struct PhysicsContactStack {
    PhysicsContact* records;
    int32_t count;
    int32_t capacity;
    // The records by fixture pair, so that a report finds its pair's record
    // without a search: open addressing over record indexes (-1 empty),
    // emptied whenever the stack is.
    int32_t* pairIndex;
    int32_t pairIndexSize;
    int32_t pairIndexUsed;
    // Each fixture's records, so that forgetting one reads only its own (a
    // game may take every body away in the events of its contacts): open
    // addressing over fixtures (null empty) to the newest record naming each,
    // and per record the next older one of its fixture A and of its B (-1
    // none); emptied with the pair index.
    const b2Fixture** fixtureKeys;
    int32_t* fixtureHeads;
    int32_t fixtureIndexSize;
    int32_t fixtureIndexUsed;
    int32_t* fixtureLinks;  // 2 per record of the capacity
};

// Empty, with room for 10 zeroed records.
void PhysicsContactStack_Init(PhysicsContactStack* stack);
// Adds the contact's manifold to the record of its fixture pair (in either
// order), or to a new record; a ninth report of one pair is dropped with a
// warning on the debug console.
void PhysicsContactStack_Push(PhysicsContactStack* stack, b2Contact* contact);
// The last record, or null when empty. It stays readable until the next push.
PhysicsContact* PhysicsContactStack_Pop(PhysicsContactStack* stack);
// Clears the fixture from every record, before the library destroys it;
// its cost follows the fixture's own records.
void PhysicsContactStack_ForgetFixture(PhysicsContactStack* stack, const b2Fixture* fixture);
void PhysicsContactStack_Free(PhysicsContactStack* stack);
