// debug_get_callstack, which tests call directly.
#pragma once

#include "Files/Code/Builtin.h"

// The call-stack records, innermost first, at most the first argument's count (100 without one), then 0.
void F_DebugGetCallstack(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
