// Deactivating and reactivating instances: one by one, by object, all at
// once, or by a rectangle of the room.
#pragma once

#include "Files/Code/Builtin.h"

void F_InstanceDeactivateAll(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_InstanceDeactivateObject(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_InstanceDeactivateRegion(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_InstanceActivateAll(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_InstanceActivateObject(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_InstanceActivateRegion(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);

// Reactivates the deactivated instances of a target (-1 self, -2 other, -3
// all, an id, or an object and its descendants).
void Instance_ActivateObject(VXObjectBase* self, VXObjectBase* other, int32_t target);
