// The stub bodies of builtins that only other platforms implement; each
// ignores its arguments.
#pragma once

#include "Files/Code/Builtin.h"

// The real -1.
void Platform_UnsupportedMinusOne(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// The real 0.
void extension_stubfunc_real(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// The empty string.
void extension_stubfunc_string(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// The real 0, with a line on the debug console per call.
void Win8_Unsupported(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void UWP_Unsupported(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
