// Variable access through a target: self, other, all, noone, the global
// object, an object index or an instance id, or a value holding a struct.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

// Compiled code's reads and writes, with their error reports.
bool Variable_GetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite, bool grow);
bool Variable_SetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, const RValue* value);
// The interpreter's read of a target's variable; reports nothing.
bool Variable_GetOnTargetVM(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite, bool grow);
// Compiled code's checked read of a target's variable, with its error reports.
bool Variable_GetChecked(int32_t target, int32_t id, int32_t arrayIndex, RValue* out);
// Writes without setters and managed checks.
bool Variable_SetArrayOnTarget(int32_t target, int32_t id, int32_t arrayIndex, const RValue* value);
// A struct target is used as the object itself; any other value is a target number.
bool Variable_GetOnValue(const RValue* target, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite, bool grow);
bool Variable_SetOnValue(const RValue* target, int32_t id, int32_t arrayIndex, const RValue* value);

// The text that names a target in messages: the first object the target
// yields, by its object's or class's name; "<unknown_object>" (and the
// not-found flag) when there is none.
const char* Variable_DescribeTarget(VXObjectBase* self, VXObjectBase* other, int32_t target, int32_t id);
