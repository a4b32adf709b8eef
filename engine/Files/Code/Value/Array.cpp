/*
 * Implements the reference-counted arrays of script values, the indexed reads and writes on them,
 * and the property objects whose functions stand in for a stored value. RValue_GetIndexed and
 * RValue_SetIndexed turn a container into an array when a write needs one, and may copy an array
 * owned by another self before changing it. Stores then pass through StoreIntoArray, which grows
 * the block with Array_Resize. Whenever cells are dropped or the block moves,
 * Reference_CellsReleased must hear of it, and an array newly placed in a container is reported to
 * the collector through a write barrier.
 */
#include "Files/Code/Value/Array.h"

#include <algorithm>
#include <cstring>

#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Value/Array_Reference.h"
#include "Files/Code/Value/PointerValue.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

// Filled in when an index cannot be served. The code below raises its failed flag but does not
// lower it.
ArrayIndexError g_ArrayIndexError;
VXObjectBase* g_pCurrentVariableContainer = nullptr;
// The array whose cell RValue_GetIndexed last handed out as a pointer; a successful element read
// sets it back to null.
RefDynamicArrayOfRValue* g_pCurrentArrayContainer = nullptr;
VXObjectBase* g_pGlobalObject = nullptr;

namespace {

constexpr int PROPERTY_SLOT_OWNER = 0;
constexpr int PROPERTY_SLOT_GETTER = 1;
constexpr int PROPERTY_SLOT_SETTER = 2;
// The class name of the objects a class's property reads; null for any.
constexpr int PROPERTY_SLOT_CLASS = 3;
constexpr int PROPERTY_SLOT_COUNT = 4;

// A struct value whose object is a native Property: reads and writes of it
// go through the property's functions.
bool IsAccessorValue(const RValue* v)
{
    return RValue_Kind(v) == VALUE_OBJECT && v->obj && v->obj->objectKind == OBJECT_KIND_PROPERTY;
}

// Overwrites v without releasing what it held, so the caller frees the old value first and reports
// the new array to the collector afterwards.
void SetNewArray(RValue* v)
{
    v->arr = Array_Create();
    v->flags = 0;
    v->kind = VALUE_ARRAY;
}

VXObjectBase* VariableContainerOrGlobal()
{
    return g_pCurrentVariableContainer ? g_pCurrentVariableContainer : g_pGlobalObject;
}

void SetIndexError(int32_t index, int32_t length)
{
    g_ArrayIndexError.failed = true;
    g_ArrayIndexError.index = index;
    g_ArrayIndexError.length = length;
}

CompiledScriptFunction PropertyFunction(const VXObjectBase* property, int slot)
{
    return reinterpret_cast<CompiledScriptFunction>(property->slots[slot].ptr);
}

// The self an accessor runs on: its bound owner, else the caller's self.
VXObjectBase* PropertySelf(const VXObjectBase* property, VXObjectBase* self)
{
    auto* owner = static_cast<VXObjectBase*>(property->slots[PROPERTY_SLOT_OWNER].ptr);
    VXObjectBase* callSelf = owner ? owner : self;
    if (!callSelf)
        Error_Print("Dynamically bound property called with NULL self");
    return callSelf;
}

// A class's property casts its self to the class: it serves only an object
// of that class, not the class's shared prototype nor a struct that came by
// the prototype or by the property.
bool PropertyServes(const VXObjectBase* property, const VXObjectBase* callSelf)
{
    const auto* className = static_cast<const char*>(property->slots[PROPERTY_SLOT_CLASS].ptr);
    // Class names are compared by address, not by text, so the property and the object must share
    // the very same string.
    return !className || callSelf->className == className;
}

void Array_SetInt64(RValue* v, int64_t n)
{
    v->v64 = n;
    v->flags = 0;
    v->kind = VALUE_INT64;
}

// Reads an accessor into result; a getter that cannot be called leaves it undefined.
void Property_Get(VXObjectBase* property, VXObjectBase* self, RValue* result, int32_t index)
{
    // Cleared first, so that each early return below leaves an undefined result and not a stale
    // one.
    RValue_Free(result);
    RValue_SetUndefined(result);
    VXObjectBase* callSelf = PropertySelf(property, self);
    const CompiledScriptFunction getter = PropertyFunction(property, PROPERTY_SLOT_GETTER);
    if (!getter || (callSelf && !PropertyServes(property, callSelf))) {
        Error_Print("Unable to get property");
        return;
    }
    // PropertySelf has already reported the missing self, so this return adds no second message.
    if (!callSelf)
        return;
    RValue indexArg;
    Array_SetInt64(&indexArg, index);
    RValue* args[1] = {&indexArg};
    getter(callSelf, callSelf, *result, 1, args);
    // The getter may have returned a collected object that only result refers to, so it is
    // reported against the current root.
    const uint32_t kind = RValue_Kind(result);
    if ((kind == VALUE_ARRAY || kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && result->ptr)
        GC_WriteBarrier(GCRoot_Top(), static_cast<VXObjectBase*>(result->ptr));
}

void Property_Set(VXObjectBase* property, VXObjectBase* self, const RValue* value, int32_t index)
{
    VXObjectBase* callSelf = PropertySelf(property, self);
    const CompiledScriptFunction setter = PropertyFunction(property, PROPERTY_SLOT_SETTER);
    if (!setter || (callSelf && !PropertyServes(property, callSelf))) {
        Error_Print("Unable to set property");
        return;
    }
    if (!callSelf)
        return;
    RValue indexArg;
    Array_SetInt64(&indexArg, index);
    RValue* args[2] = {const_cast<RValue*>(value), &indexArg};
    // Takes whatever the setter returns, and is freed because that may own a payload.
    RValue scratch;
    RValue_SetUndefined(&scratch);
    setter(callSelf, callSelf, scratch, 1, args);
    RValue_Free(&scratch);
}

// Stores value at index of an array the caller may write: the immutable
// check, exact growth and the store itself.
void StoreIntoArray(RefDynamicArrayOfRValue* array, const RValue* value, VXObjectBase* self, int32_t index)
{
    if (array->arrayFlags & ARRAY_FLAG_IMMUTABLE)
        Error_Print("Unable to write to immutable array");
    if (index >= array->length) {
        // The value may be an element of this array; growing moves the block under it.
        const auto first = reinterpret_cast<uintptr_t>(array->items);
        // Remembers the value as a byte offset, since its address goes stale if the block moves.
        // Writing element 2 of a 3-element array to index 10 saves an offset of two cells, resizes
        // to 11, and finds the value again two cells into the new block.
        const auto at = reinterpret_cast<uintptr_t>(value);
        const bool inBlock = first && at >= first && at < first + uint64_t(array->length) * sizeof(RValue);
        const uintptr_t offset = at - first;
        // INT32_MAX is refused before index + 1 is computed, which would overflow.
        if (index == INT32_MAX || !Array_Resize(array, index + 1)) {
            SetIndexError(index, array->length);
            return;
        }
        if (inBlock)
            value = reinterpret_cast<const RValue*>(reinterpret_cast<uintptr_t>(array->items) + offset);
    }
    // A negative index never enters the growth branch, so the array is left as it was.
    if (index < 0) {
        SetIndexError(index, array->length);
        return;
    }
    // The store can run a setter if the cell holds a property, so the array is held as a root
    // across it.
    GCRootScope root(array);
    RValue_StoreElement(&array->items[index], value, self, index);
}

}  // namespace

RefDynamicArrayOfRValue::RefDynamicArrayOfRValue() : VXObjectBase(0, VALUE_UNSET)
{
    objectKind = OBJECT_KIND_ARRAY;
    RegisterWithCollector();
}

RefDynamicArrayOfRValue::~RefDynamicArrayOfRValue()
{
    ElementReference_ForgetArray(this);
    for (int32_t i = 0; i < length; ++i)
        RValue_Free(&items[i]);
    // Pins are the main thread's; the collector thread frees only dead arrays.
    if (!g_GCFreeingBatch)
        Reference_CellsReleased(items, capacity);
    MemoryManager_Free(items);
    items = nullptr;
    length = 0;
}

bool RefDynamicArrayOfRValue::Mark(uint32_t* bitmap, int32_t bitmapSize)
{
    if (!VXObjectBase::Mark(bitmap, bitmapSize))
        return false;
    // Stops at length, not capacity: the spare cells beyond it are never cleared and may hold
    // stale bytes.
    for (int32_t i = 0; i < length; ++i)
        RValue_MarkGray(&items[i]);
    return true;
}

// The collector's sweep finds the array dead here, on the main thread.
void RefDynamicArrayOfRValue::ClearWeakRefs()
{
    ElementReference_ForgetArray(this);
    VXObjectBase::ClearWeakRefs();
}

void RefDynamicArrayOfRValue::Free(bool recycle)
{
    FreeMembers(recycle, nullptr);
    delete this;
}

// The collector thread must not release the strings and arrays the elements
// hold: they go to the queue and are released on the main thread, which then
// deletes the array (the queued elements still live in its block until then).
void RefDynamicArrayOfRValue::FreeOnCollectorThread(bool recycle, GCDeferredQueue* queue)
{
    if (!queue) {
        Free(recycle);
        return;
    }
    FreeMembers(recycle, queue);
    for (int32_t i = 0; i < length; ++i) {
        RValue* item = &items[i];
        const uint32_t kind = RValue_Kind(item);
        // If the queue cannot take a string or array, the append fails and the value is released
        // here like the other kinds.
        if ((kind == VALUE_STRING || kind == VALUE_ARRAY) && PtrList_Append(&queue->values, item, 0))
            continue;
        RValue_Free(item);
        RValue_SetUndefined(item);
    }
    // With no length left, the destructor skips the cells and frees only the block, so queued
    // values are not released twice.
    length = 0;
    PtrList_Append(&queue->arrays, this);
}

// The new array carries one reference, which belongs to the caller.
RefDynamicArrayOfRValue* Array_Create()
{
    auto* array = new RefDynamicArrayOfRValue();
    array->refCount = 1;
    return array;
}

// Uses up the caller's reference to source, so the caller must replace its pointer with the
// returned copy, which holds one reference of its own. If the cells cannot be allocated, the copy
// comes back empty.
RefDynamicArrayOfRValue* Array_CopyForOwner(RefDynamicArrayOfRValue* source, VXObjectBase* owner)
{
    if (!source)
        return nullptr;
    RefDynamicArrayOfRValue* copy = Array_Create();
    copy->owner = owner;
    const int32_t length = source->length;
    if (length > 0) {
        copy->items = static_cast<RValue*>(LX_ALLOC(uint64_t(length) * sizeof(RValue), false));
        if (copy->items) {
            memcpy(copy->items, source->items, uint64_t(length) * sizeof(RValue));
            copy->length = length;
            copy->capacity = length;
            GCRootScope root(copy);
            for (int32_t i = 0; i < length; ++i) {
                // The memcpy completes plain values such as numbers. Values that own a payload
                // still share it with the source at this point and need one of their own.
                if (RValue_Owns(&copy->items[i]))
                    RValue_CopyPayload(&copy->items[i], &source->items[i]);
            }
        }
    }
    // Must come last, because the payload copies above read the source's cells and this may free
    // them.
    Array_Release(source);
    return copy;
}

namespace {

// Room for at least length cells. Appending one value at a time grows the
// block by half each time, so a loop of appends copies each value a few times
// in all instead of once per append; and a block takes all the cells of the
// allocator's cell that holds it, which costs nothing. The new cells are left
// for the growth to write.
bool Array_Reserve(RefDynamicArrayOfRValue* array, int32_t length)
{
    // A block of 8 full cells asked for 9 wants max(9, 8 + 4) = 12, while a jump from 8 to 20
    // wants just 20. Array_Resize by one cell takes the same path, so storing at index == length
    // also grows by half.
    const bool appendingOne = length - array->length == 1;
    // Computed in 64 bits, because one and a half times a large capacity does not fit an int32_t.
    const int64_t grown = std::max<int64_t>(length, int64_t(array->capacity) + array->capacity / 2);
    const int64_t wanted = appendingOne ? std::min<int64_t>(grown, INT32_MAX) : length;
    const uint64_t bytes = MemoryManager_BlockBytes(uint64_t(wanted) * sizeof(RValue));
    const auto capacity = int32_t(std::min<uint64_t>(bytes / sizeof(RValue), INT32_MAX));
    RValue* const before = array->items;
    auto* items = static_cast<RValue*>(LX_REALLOC_UNCLEARED(before, uint64_t(capacity) * sizeof(RValue)));
    if (!items)
        return false;
    // References into the old cells are stale only if the block really moved; growth in place
    // keeps them valid.
    if (items != before)
        Reference_CellsReleased(before, array->capacity);
    array->items = items;
    array->capacity = capacity;
    return true;
}

}  // namespace

// Shrinking releases the tail but keeps the block, except at length 0, where the block goes too.
// With capacity 12 and length 9, a resize to 5 frees cells 5 to 8, and a later resize to 10 clears
// cells 5 to 9 without allocating. When growth fails, the array is unchanged.
bool Array_Resize(RefDynamicArrayOfRValue* array, int32_t length)
{
    if (length < 0)
        return false;
    const int32_t oldLength = array->length;
    if (length == oldLength)
        return true;
    for (int32_t i = length; i < oldLength; ++i)
        RValue_Free(&array->items[i]);
    if (length < oldLength)
        Reference_CellsReleased(array->items + length, oldLength - length);
    if (length == 0) {
        MemoryManager_Free(array->items);
        array->items = nullptr;
        array->length = 0;
        array->capacity = 0;
        return true;
    }
    if (length < oldLength) {
        array->length = length;
        return true;
    }
    if (length > array->capacity && !Array_Reserve(array, length))
        return false;
    // Needed even when no memory was allocated, since spare cells hold either uncleared memory or
    // the remains of values freed by a shrink.
    memset(array->items + oldLength, 0, uint64_t(length - oldLength) * sizeof(RValue));
    array->length = length;
    return true;
}

// The returned cell already holds the real 0.0, so it can be assigned to directly. It points into
// the block and is good only until the array next grows or shrinks.
RValue* Array_Append(RefDynamicArrayOfRValue* array)
{
    const int32_t length = array->length;
    if (length == INT32_MAX || (length == array->capacity && !Array_Reserve(array, length + 1)))
        return nullptr;
    RValue* cell = &array->items[length];
    RValue_SetReal(cell, 0.0);
    array->length = length + 1;
    return cell;
}

RValue* RValue_GetArrayElementPtr(const RValue* v, int32_t index)
{
    if (RValue_Kind(v) == VALUE_UNSET)
        Error_Print("ARRAY argument is unset");
    // Out-of-range indexes, null arrays and other kinds give null without a message. The pointer
    // is borrowed from the array's block.
    if (RValue_Kind(v) != VALUE_ARRAY || !v->arr || index < 0 || index >= v->arr->length)
        return nullptr;
    return &v->arr->items[index];
}

// A read copies the element into result, or runs its getter. A write, as for the first index of
// a[4][1] = v, makes sure the cell holds an array and returns a VALUE_PTR to that cell for the
// next step. On failure it returns false, with 0.0 in result and the index error set.
bool RValue_GetIndexed(RValue* result, RValue* container, VXObjectBase* self, int32_t index, bool forWrite, bool grow)
{
    if (RValue_Kind(container) != VALUE_ARRAY) {
        if (index == ARRAY_INDEX_NO_INDEX || !forWrite) {
            if (IsAccessorValue(container)) {
                Property_Get(container->obj, self, result, index);
                return true;
            }
            if (index != ARRAY_INDEX_NO_INDEX)
                Error_Print("trying to index a variable which is not an array");
            // An indexed read of a plain value reports the error and then yields the value itself.
            RValue_Assign(result, container);
            return true;
        }
        // Writing through an index replaces whatever the container held with an empty array.
        RValue_Free(container);
        SetNewArray(container);
        GC_WriteBarrier(VariableContainerOrGlobal(), container->arr);
    }

    RefDynamicArrayOfRValue* array = container->arr;
    if (array)
        Array_SetOwnerIfNone(array);
    if (index == ARRAY_INDEX_NO_INDEX) {
        RValue_Assign(result, container);
        return true;
    }
    if (index >= 0 && array) {
        if (forWrite && grow) {
            // An array owned by another self is copied before it is changed, whatever its
            // reference count; RValue_SetIndexed is laxer and writes in place when the count is 1.
            if (array->owner != g_pCurrentSelf) {
                array = Array_CopyForOwner(array, g_pCurrentSelf);
                // The copy has consumed the container's old reference, so the pointer must be
                // replaced at once.
                container->arr = array;
                GC_WriteBarrier(VariableContainerOrGlobal(), array);
            }
            // The outcome is not tested here: if growth fails, or is skipped for INT32_MAX, the
            // length check below sends the call to the error path.
            if (index >= array->length && index != INT32_MAX)
                Array_Resize(array, index + 1);
        }
        if (index < array->length) {
            RValue* cell = &array->items[index];
            if (!forWrite) {
                if (IsAccessorValue(cell))
                    Property_Get(cell->obj, self, result, index);
                else
                    RValue_Assign(result, cell);
                g_pCurrentArrayContainer = nullptr;
                return true;
            }
            // Only an array can take the next index, so any other value in the cell is discarded
            // for an empty array.
            if (RValue_Kind(cell) != VALUE_ARRAY) {
                RValue_Free(cell);
                SetNewArray(cell);
                GC_WriteBarrier(array, cell->arr);
            }
            RValue_Free(result);
            // Points straight into the array's block, so it must be used before anything resizes
            // the array.
            result->ptr = cell;
            result->flags = 0;
            result->kind = VALUE_PTR;
            g_pCurrentArrayContainer = array;
            return true;
        }
    }
    // Reached by negative indexes, null arrays and indexes past the end that were not grown to.
    SetIndexError(index, array ? array->length : 0);
    RValue_Free(result);
    RValue_SetReal(result, 0.0);
    return false;
}

void RValue_SetIndexed(RValue* container, const RValue* value, VXObjectBase* self, int32_t index)
{
    const bool holdsArray = RValue_Kind(container) == VALUE_ARRAY;
    // A property is tested for before any array is made, so an indexed write reaches its setter
    // and does not replace it with an array.
    if ((!holdsArray && index == ARRAY_INDEX_NO_INDEX) || IsAccessorValue(container)) {
        RValue_StoreElement(container, value, self, index);
        return;
    }
    if (!holdsArray) {
        RValue_Free(container);
        SetNewArray(container);
        GC_WriteBarrier(GCRoot_Top(), container->arr);
    } else if (index == ARRAY_INDEX_NO_INDEX) {
        if (RValue_Kind(value) == VALUE_ARRAY && value->arr)
            Array_SetOwnerIfNone(value->arr);
        RValue_Assign(container, value);
        return;
    } else if (!container->arr) {
        container->arr = Array_Create();
        GC_WriteBarrier(GCRoot_Top(), container->arr);
    } else if (container->arr->owner != g_pCurrentSelf && container->arr->refCount != 1) {
        // Copy on write: if A owns an array with two references and B writes through one of them,
        // B's container gets a copy owned by B and the other holder sees no change. With a single
        // reference nobody else can notice, so the write happens in place and the owner stays.
        container->arr = Array_CopyForOwner(container->arr, g_pCurrentSelf);
        VXObjectBase* parent = GCRoot_Top();
        GC_WriteBarrier(parent ? parent : g_pGlobalObject, container->arr);
    }
    Array_SetOwnerIfNone(container->arr);
    StoreIntoArray(container->arr, value, self, index);
}

// Writes into the given array as it stands: unlike RValue_SetIndexed it neither creates nor copies
// one, so every holder of a shared array sees the change.
void Array_SetElement(RValue* arrayValue, const RValue* value, VXObjectBase* self, int32_t index)
{
    if (RValue_Kind(arrayValue) != VALUE_ARRAY || !arrayValue->arr) {
        Error_Print("trying to index a variable which is not an array");
        return;
    }
    StoreIntoArray(arrayValue->arr, value, self, index);
}

// A cell holding a property keeps it: the value goes to the setter, and only other cells are
// overwritten.
void RValue_StoreElement(RValue* cell, const RValue* value, VXObjectBase* self, int32_t index)
{
    if (IsAccessorValue(cell)) {
        Property_Set(cell->obj, self, value, index);
        return;
    }
    RValue_Assign(cell, value);
}

VXObjectBase* Property_Create(VXObjectBase* owner, CompiledScriptFunction getter, CompiledScriptFunction setter)
{
    return Property_CreateForClass(owner, getter, setter, nullptr);
}

VXObjectBase* Property_CreateForClass(VXObjectBase* owner, CompiledScriptFunction getter, CompiledScriptFunction setter,
                                      const char* className)
{
    VXObjectBase* property = VXObjectBase_Alloc(PROPERTY_SLOT_COUNT, VALUE_UNSET, OBJECT_KIND_PROPERTY, true);
    property->prototype = nullptr;
    property->className = "Property";
    property->flags |= OBJECT_FLAG_EXTENSIBLE;
    property->getOwnProperty = JS_GetOwnPropertyDefault;
    property->deleteProperty = JS_DeletePropertyDefault;
    property->defineOwnProperty = JS_DefineOwnPropertyDefault;
    // The order must follow the PROPERTY_SLOT constants, as the loop uses the position as slot
    // number. A null owner makes the accessor run on the caller's self. The class name is kept as
    // a bare pointer, so its string must outlive the property.
    void* const pointers[PROPERTY_SLOT_COUNT] = {owner, reinterpret_cast<void*>(getter),
                                                 reinterpret_cast<void*>(setter), const_cast<char*>(className)};
    for (int slot = 0; slot < PROPERTY_SLOT_COUNT; ++slot) {
        property->slots[slot].ptr = pointers[slot];
        property->slots[slot].flags = 0;
        property->slots[slot].kind = VALUE_PTR;
    }
    return property;
}
