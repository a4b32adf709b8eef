// Method values: making them for the method builtin, taking them apart, and
// calling them from compiled code.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

class CScriptRef;

// Calls a function value: a method, or a number naming a builtin or script.
RValue* Method_Call(VXObjectBase* self, VXObjectBase* other, RValue* result, int32_t argc, const RValue* callee,
                    RValue** argv);
// The method object a value holds, or null.
CScriptRef* Method_FromValue(const RValue* value);
// Makes into result (undefined) the method of a function: a method value
// (its script, bound to bound unless null) or a number naming a builtin (a
// native function, never bound) or a script. Result stays undefined when the
// function names nothing.
void Method_Create(RValue& result, const RValue* function, VXObjectBase* bound);
// The object a method's target names: undefined and -16 name none, an object
// itself, a number an instance or object id of the running self and other.
// False, with an error printed, when no instance answers the id.
bool Method_ResolveTarget(VXObjectBase* self, VXObjectBase* other, const RValue* target, VXObjectBase** bound);
// The id of the script or builtin a method calls, or -1.
int32_t Method_GetFunctionIndex(const CScriptRef* method);
// The self a method is bound to as scripts see it: an instance's id, any
// other object itself. Result stays as it is for an unbound method.
void Method_GetSelf(const CScriptRef* method, RValue& result);
