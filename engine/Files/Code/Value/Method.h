// Method values for compiled code, and the method and weak-reference builtins.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

class CScriptRef;

// Calls a function value: a method, or a number naming a builtin or script.
RValue* Method_Call(VXObjectBase* self, VXObjectBase* other, RValue* result, int32_t argc, const RValue* callee,
                    RValue** argv);
int32_t Method_GetFunctionIndex(const CScriptRef* method);

void F_Method(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MethodGetIndex(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MethodGetSelf(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_WeakRefCreate(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_WeakRefAlive(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_WeakRefAnyAlive(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
