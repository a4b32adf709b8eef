// The JS-style object model on top of VXObjectBase: property hooks and
// attributes, property reads and writes along the prototype chain, function
// objects and calls.
#pragma once

#include "Files/Code/Builtin.h"
#include "Files/Code/Value/VXObjectBase.h"

class CScriptRef;

// The default hooks. The get hook copies the member's 16 bytes raw (no
// reference); the define hook answers 1 done, 0 refused, 2 refused with throw.
void JS_GetOwnPropertyDefault(VXObjectBase* obj, RValue* out, const char* name);
void JS_DeletePropertyDefault(VXObjectBase* obj, RValue* out, const char* name, bool strict);
int JS_DefineOwnPropertyDefault(VXObjectBase* obj, const char* name, RValue* value, bool throwOnFail);

// The first set property along the chain, or unset; out owns a reference.
void JS_GetProperty(VXObjectBase* obj, RValue* out, const char* name);
// As JS_GetProperty, with an accessor pair read through its getter.
void JS_GetPropertyValue(VXObjectBase* self, RValue* out, const char* name);
bool JS_CanPut(VXObjectBase* obj, const char* name);
void JS_PutProperty(VXObjectBase* obj, RValue* value, const char* name, bool throwOnFail);

// Accessor pairs (object kind 2): slot 0 the getter, slot 1 the setter.
void JS_CallGetter(VXObjectBase* self, RValue* result, const RValue* accessor);
void JS_CallSetter(VXObjectBase* self, RValue* value, const RValue* accessor);

// Calls a function object; 0, or 2 while a script exception unwinds.
int JS_CallFunction(VXObjectBase* self, VXObjectBase* other, RValue* result, VXObjectBase* function, int count,
                    RValue* args);
// Calls value when it holds a method (self as self and other); 1 when it does not.
int Method_CallIfMethod(VXObjectBase* self, RValue* result, const RValue* value, int count, RValue* args);
bool JS_IsCallable(const RValue* value);

// A new extensible object of class "Object" with the default hooks.
void JS_NewPlainObject(RValue* out);
// A function object around a builtin, with a "length" member.
CScriptRef* Function_CreateNative(BuiltinFunction function, int length, bool constructor);
// 1 when the function's slot-0 struct is on value's prototype chain, 0 when
// not, 2 when the function has no such struct.
int JS_HasInstance(VXObjectBase* function, const RValue* value);

// "{ name : value, ... }" of self's own members.
void Struct_DefaultToString(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
