// Value conversion builtins: text, number, truth value, integer, pointer,
// code points and fixed-point text.
#pragma once

#include "Files/Code/Builtin.h"

// The conversions return void, so the converted value goes back through result. They all share the
// one builtin signature, which lets them be held in the same kind of function pointer. Changing
// the parameters of one would break that match.
void F_String(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_Real(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_Bool(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_Int64(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_Ptr(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_Chr(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_AnsiChar(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_Ord(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_StringFormat(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
