// Array builtins, and the element read compiled code calls directly.
#pragma once

#include <cstdint>

#include "Files/Code/Builtin.h"

// The F_ functions share one signature so that they can be called alike. Those without an answer,
// such as F_ArrayPush, still take a result but leave it untouched.
void F_ArrayCreate(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_ArrayLength(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_ArrayHeight2D(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_ArrayLength2D(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_ArrayGet(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_ArraySet(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// The Pre and Post forms differ from F_ArraySet in their result: Pre gives the value written, Post
// the element that was there before.
void F_ArraySetPre(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_ArraySetPost(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// In the 2D forms args[1] selects the inner array and args[2] the element in it; the writing forms
// take the value in args[3].
void F_ArrayGet2D(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_ArraySet2D(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_ArraySet2DPre(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_ArraySet2DPost(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_ArrayEquals(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Arguments are destination, destination index, source, source index and length.
void F_ArrayCopy(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_ArrayResize(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_ArrayPush(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_ArrayPop(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// The values to insert start at args[2] and keep their order.
void F_ArrayInsert(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_ArrayDelete(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// args[1] is either a comparison function or a truth value for the direction.
void F_ArraySort(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Changes global state that LXL_array_get reads, not an array.
void F_ArraySetOwner(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);

// array_get for compiled code: undefined for a value that is not an array
// with storage (a reference to one is followed). Fills and returns result.
RValue* LXL_array_get(RValue* result, RValue* array, int32_t index, bool forWrite);
