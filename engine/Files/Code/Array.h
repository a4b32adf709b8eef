// Script arrays: collected objects holding a block of values, shared between
// values by reference count and copied on write by code that does not own them.
#pragma once

#include <cstdint>

#include "Files/Code/VXObjectBase.h"

constexpr uint32_t ARRAY_FLAG_IMMUTABLE = 0x1;

class RefDynamicArrayOfRValue : public VXObjectBase {
public:
    RefDynamicArrayOfRValue();
    ~RefDynamicArrayOfRValue() override;

    bool Mark(uint32_t* bitmap, int32_t bitmapSize) override;
    void Free(bool recycle) override;
    void FreeOnCollectorThread(bool recycle, GCDeferredQueue* queue) override;

    int32_t refCount = 0;
    uint32_t arrayFlags = 0;
    RValue* items = nullptr;
    VXObjectBase* owner = nullptr;
    int32_t length = 0;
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
inline void Array_AddRef(RefDynamicArrayOfRValue* array) { ++array->refCount; }
inline void Array_Release(RefDynamicArrayOfRValue* array) { --array->refCount; }
inline void Array_SetOwnerIfNone(RefDynamicArrayOfRValue* array)
{
    if (!array->owner)
        array->owner = g_pCurrentSelf;
}
inline RValue* Array_GetItemPtr(RefDynamicArrayOfRValue* array, int32_t i) { return &array->items[i]; }
inline int32_t Array_GetLength(const RefDynamicArrayOfRValue* array) { return array->length; }
// Sets the length, growing the element block to exactly that many values (new ones the real 0).
bool Array_Resize(RefDynamicArrayOfRValue* array, int32_t length);

RValue* RValue_GetArrayElementPtr(const RValue* v, int32_t index);
bool RValue_GetIndexed(RValue* result, RValue* container, VXObjectBase* self, int32_t index, bool forWrite,
                       bool grow);
void RValue_SetIndexed(RValue* container, const RValue* value, VXObjectBase* self, int32_t index);
void Array_SetElement(RValue* arrayValue, const RValue* value, VXObjectBase* self, int32_t index);
void RValue_StoreElement(RValue* cell, const RValue* value, VXObjectBase* self, int32_t index);

// A native accessor ("Property"): reads and writes call native functions.
VXObjectBase* Property_Create(VXObjectBase* owner, CompiledScriptFunction getter, CompiledScriptFunction setter);
