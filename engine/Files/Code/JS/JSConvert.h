// The JS-style abstract conversions and comparisons: ToPrimitive, ToNumber,
// ToString, ToBoolean, ToInt32/ToUint32, SameValue, ==, === and <.
// Those returning int answer 0 on success, 1 on failure and 2 while a script
// exception unwinds; their messages go through Error_Print. An out value is
// overwritten without being released, and owns what it receives.
#pragma once

#include "Files/Code/Value/RValue.h"

// The NaN that a text which is not a number converts to.
constexpr int64_t JS_NAN_BITS = 0x7FFFFFFFFFFFFFFF;

// hint is a kind: VALUE_STRING, or VALUE_REAL / VALUE_INT32 / VALUE_INT64 for a number.
int F_JS_ToPrimitive(RValue* out, const RValue* value, int hint);
int JS_OrdinaryToPrimitive(VXObjectBase* obj, RValue* out, int hint);
// int64 asks for hexadecimal texts to give int64 values even when they fit in 32 bits.
int JS_ToNumber(RValue* out, const RValue* value, bool int64);
int JS_ToString(RValue* out, const RValue* value);
bool JS_ToBoolean(const RValue* value);
int JS_ToInt32(RValue* out, const RValue* value);
int JS_ToUint32(RValue* out, const RValue* value);
bool JS_SameValue(const RValue* a, const RValue* b);
// out: the real 1 or 0.
int JS_LooseEquals(RValue* out, const RValue* a, const RValue* b);
bool JS_StrictEquals(const RValue* a, const RValue* b);
// out: the real 1 or 0, or undefined when the two cannot be ordered.
int JS_LessThan(RValue* out, const RValue* a, const RValue* b, bool leftFirst);
