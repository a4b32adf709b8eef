// Resolving a target number to one object: -1 self, -2 other, -3 the first
// instance of the room, -5 the global struct, an object index its first
// instance, 100000 and up an instance id.
#pragma once

#include <cstdint>

class CInstance;
class VXObjectBase;

constexpr int32_t TARGET_SELF = -1;
constexpr int32_t TARGET_OTHER = -2;
constexpr int32_t TARGET_ALL = -3;
constexpr int32_t TARGET_NOONE = -4;
constexpr int32_t TARGET_GLOBAL = -5;

// The first object the instance iterator yields for the target; null when none.
VXObjectBase* Instance_FirstOfTarget(VXObjectBase* self, VXObjectBase* other, int32_t target);
// The n-th live instance the instance iterator yields for the target; null when none.
CInstance* Instance_NthOfTarget(VXObjectBase* self, VXObjectBase* other, int32_t target, int32_t n);
// Self and other as their instance ids (noone when that is no instance); any
// other target as it is.
int32_t Instance_TargetId(VXObjectBase* self, VXObjectBase* other, int32_t target);

// The one instance compiled code means by a number: the first live instance
// of an object (one that changed into it or was reactivated this frame wins),
// else the instance with that id; reports and gives null when there is none.
CInstance* Instance_ResolveTarget(int32_t target);
