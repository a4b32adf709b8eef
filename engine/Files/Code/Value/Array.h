// Script arrays: collected objects holding a block of values, shared between
// values by reference count and copied on write by code that does not own them.
#pragma once

#include <cstdint>

#include "Files/Code/Value/VXObjectBase.h"

constexpr uint32_t ARRAY_FLAG_IMMUTABLE = 0x1;

class RefDynamicArrayOfRValue : public VXObjectBase {
public:
    RefDynamicArrayOfRValue();
    ~RefDynamicArrayOfRValue() override;

    bool Mark(uint32_t* bitmap, int32_t bitmapSize) override;
    void ClearWeakRefs() override;
    void Free(bool recycle) override;
    void FreeOnCollectorThread(bool recycle, GCDeferredQueue* queue) override;

    int32_t refCount = 0;
    uint32_t arrayFlags = 0;
    RValue* items = nullptr;
    VXObjectBase* owner = nullptr;
    int32_t length = 0;
    // Cells the block holds; those past length hold nothing yet, and
    // growing into them writes them.
    int32_t capacity = 0;
};

// The record a failed indexed access leaves for its caller's message.
struct ArrayIndexError {
    bool failed;
    int32_t index;
    int32_t length;
};
extern ArrayIndexError g_ArrayIndexError;

// The object whose variable is being read or written, for one access.
extern VXObjectBase* g_pCurrentVariableContainer;
// The array whose element cell was last handed out for writing.
extern RefDynamicArrayOfRValue* g_pCurrentArrayContainer;
// The instance holding global variables.
extern VXObjectBase* g_pGlobalObject;

RefDynamicArrayOfRValue* Array_Create();
RefDynamicArrayOfRValue* Array_CopyForOwner(RefDynamicArrayOfRValue* source, VXObjectBase* owner);
inline void Array_AddRef(RefDynamicArrayOfRValue* array)
{
    ++array->refCount;
}
inline void Array_Release(RefDynamicArrayOfRValue* array)
{
    --array->refCount;
}
inline void Array_SetOwnerIfNone(RefDynamicArrayOfRValue* array)
{
    if (!array->owner)
        array->owner = g_pCurrentSelf;
}
inline RValue* Array_GetItemPtr(RefDynamicArrayOfRValue* array, int32_t i)
{
    return &array->items[i];
}
inline int32_t Array_GetLength(const RefDynamicArrayOfRValue* array)
{
    return array->length;
}
// Sets the length: the block holds exactly that many values, new ones the real 0,
// dropped ones released. False for a negative length or a failed allocation.
bool Array_Resize(RefDynamicArrayOfRValue* array, int32_t length);
// Adds one element, the real 0, at the end, the block growing by half when
// full; the new element, or null when the block cannot grow.
RValue* Array_Append(RefDynamicArrayOfRValue* array);

// The element's address, or null when v is no array or index is out of range.
RValue* RValue_GetArrayElementPtr(const RValue* v, int32_t index);
// Reads element index of container (the whole value for ARRAY_INDEX_NO_INDEX)
// into result, which is released first. With forWrite, result instead becomes
// a pointer value to the element cell, made into an array for the next index;
// with grow, the array is copied for the current owner and grown to index + 1.
// False, with the real 0 and g_ArrayIndexError set, when there is no element.
bool RValue_GetIndexed(RValue* result, RValue* container, VXObjectBase* self, int32_t index, bool forWrite, bool grow);
// Writes value at index (or into the whole container), copying a shared array
// that the current owner does not own and growing it to index + 1.
void RValue_SetIndexed(RValue* container, const RValue* value, VXObjectBase* self, int32_t index);
// The same write into an array its caller made: no ownership or copy step.
void Array_SetElement(RValue* arrayValue, const RValue* value, VXObjectBase* self, int32_t index);
// Stores into one cell, through its setter when the cell holds an accessor.
void RValue_StoreElement(RValue* cell, const RValue* value, VXObjectBase* self, int32_t index);

// A native accessor ("Property"): reads and writes call native functions.
VXObjectBase* Property_Create(VXObjectBase* owner, CompiledScriptFunction getter, CompiledScriptFunction setter);
// The same for a native class whose functions take their self for an object
// of the class: they run only on an object whose class name is className
// (the very pointer the objects hold); any other self is refused as a
// property that cannot be read or written.
VXObjectBase* Property_CreateForClass(VXObjectBase* owner, CompiledScriptFunction getter, CompiledScriptFunction setter,
                                      const char* className);
