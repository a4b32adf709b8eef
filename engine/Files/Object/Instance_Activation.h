// Deactivating and reactivating the instances of the current room: one by
// one, by object, all at once, or by a rectangle of the room.
#pragma once

#include <cstdint>

class VXObjectBase;

// A rectangle of the room; touching its edge is not outside.
struct InstanceRegion {
    float left, top, right, bottom;
};

// Every live instance; self stays active with notme.
void Instance_DeactivateAll(VXObjectBase* self, bool notme);
// The live instances of a target.
void Instance_DeactivateObject(VXObjectBase* self, VXObjectBase* other, int32_t target);
// The live instances whose boxes lie inside (or outside) the region.
void Instance_DeactivateRegion(VXObjectBase* self, const InstanceRegion& region, bool inside, bool notme);
void Instance_ActivateAll();
// Reactivates the deactivated instances of a target (-1 self, -2 other, -3
// all, an id, or an object and its descendants).
void Instance_ActivateObject(VXObjectBase* self, VXObjectBase* other, int32_t target);
// The deactivated instances whose boxes (positions, without a sprite or
// mask) lie inside (or outside) the region.
void Instance_ActivateRegion(const InstanceRegion& region, bool inside);
