// Variables reached by name at run time: the id of a name, and reading,
// writing, testing, listing and removing on one object.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

// The builtin index of the name, else its slot id; -1 when the name is unknown.
int32_t Variable_IdForRead(const char* name);
// The same, giving the name a slot id when it has none.
int32_t Variable_IdForWrite(const char* name);

// A set value for the id (or, failing that, for the name's slot id).
bool VXObjectBase_HasVariable(VXObjectBase* object, int32_t id, const char* name);
// The value of the id on the object, undefined when it has none.
void Variable_ReadNamed(VXObjectBase* object, int32_t id, RValue* out);
// Writes the id on the object; the old value goes to previous when asked.
void Variable_WriteNamed(VXObjectBase* object, int32_t id, const RValue* value, RValue* previous);
// The names of the object's set members in its member map's slot order.
int32_t Variable_CountNames(const VXObjectBase* object);
void Variable_ListNames(const VXObjectBase* object, RValue* out);
// Removes the member of the name; false when the object has none.
bool Variable_StructRemove(VXObjectBase* object, const char* name);
