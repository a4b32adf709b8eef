// "Arguments" objects: the values of a call as an object whose numeric
// property names address its elements, which live in the object held in
// slot 1.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

// A plain object of class "Arguments": "length" = count, the elements
// copies of the values padded with undefined to the callee's "length", and
// "callee" = the callee unless noCallee is set.
void JS_CreateArgumentsObject(RValue* out, VXObjectBase* callee, int32_t count, const RValue* values, bool noCallee);

// The get hook of "Arguments" objects: the element a name of decimal digits
// addresses below the element count, else the default hook.
void JS_Arguments_Get(VXObjectBase* obj, RValue* out, const char* name);
// The put of an existing data property of an "Arguments" object: true when
// the name addressed an element, which then holds a copy of value.
bool JS_Arguments_Put(VXObjectBase* obj, const char* name, const RValue* value);

// The elements object of an "Arguments" object, with the count its "length"
// gives (at most the elements' slot count); null when it has none.
VXObjectBase* JS_ArgumentsElements(VXObjectBase* obj, int32_t* count);

// A name made only of decimal digits.
bool JS_IsIndexName(const char* name);
