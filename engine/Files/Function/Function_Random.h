// Random number builtins, and irandom's direct entry point for compiled code.
#pragma once

#include <cstdint>

#include "Files/Code/Builtin.h"

// Every F_ function here has the BuiltinFunction shape used by the registration tables: script
// arguments arrive in args, counted by argc, and the answer goes out through result.
void F_Random(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_RandomRange(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_IRandom(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_IRandomRange(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_Choose(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_RandomSetSeed(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_RandomGetSeed(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_Randomise(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);

// Takes a plain integer and returns a plain double, so a caller builds no RValue for either.
double LXL_irandom(int64_t n);
