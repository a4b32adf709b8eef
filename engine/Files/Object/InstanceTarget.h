// Resolving a target number to one object: -1 self, -2 other, -5 the global
// struct, an object index its first instance, 100000 and up an instance id.
#pragma once

#include <cstdint>

class VXObjectBase;

constexpr int32_t TARGET_SELF = -1;
constexpr int32_t TARGET_OTHER = -2;
constexpr int32_t TARGET_ALL = -3;
constexpr int32_t TARGET_NOONE = -4;
constexpr int32_t TARGET_GLOBAL = -5;

VXObjectBase* Instance_FirstOfTarget(VXObjectBase* self, VXObjectBase* other, int32_t target);
