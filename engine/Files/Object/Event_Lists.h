// Per event type and subtype, the objects that have that event, so that the
// frame's handlers visit only the objects concerned; and the pairs of
// objects that collide.
#pragma once

#include <cstdint>

constexpr int32_t EVENT_SUBTYPES = 256;

// Rebuilds every list, then the colliding pairs; at game start and when an
// object's events or parent change.
void Object_CreateEventLists();
void CreateColPairs();
// Game end: every list array and the pair set.
void Object_FreeEventLists();

// The objects with the event, in ascending index; 0 outside the table.
int32_t Event_ListCount(int32_t type, int32_t subtype);
const int32_t* Event_ListObjects(int32_t type, int32_t subtype);
// True when the two objects form a colliding pair (pairs mode only).
bool Event_IsCollisionPair(int32_t a, int32_t b);
int32_t Event_CollisionPairCount();
// Visits every colliding pair in the set's order, as (lower index, higher index).
using CollisionPairVisit = void (*)(int32_t first, int32_t second, void* context);
void Event_ForEachCollisionPair(CollisionPairVisit visit, void* context);
