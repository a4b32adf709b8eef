/*
 * Implements method objects, weak references and the container that holds the collector's roots. A
 * weak reference and its target point at each other, so creating, retargeting or freeing one has
 * to keep both sides in step. Reads of the target go through a check that hides objects the
 * collector has condemned. Roots stay alive because marking the global container marks what is in
 * its set, and methods share one prototype that is built on first use.
 */
#include "Files/Code/Value/ScriptRef.h"

#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/RuntimeServices.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/StructPrototype.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

// While this is null, GC_AddRoot does nothing and GC_RemoveRoot only releases an instance's body.
GCObjectContainer* g_pGlobalContainer = nullptr;

namespace {

constexpr int32_t kContainerCapacity = 8;

VXObjectBase* g_MethodPrototype = nullptr;

// "function", and the method's name when it has one.
void Method_ToString(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue*)
{
    // The cast is valid only for a method, so the kind is checked first; any other self prints
    // plain "function".
    const char* name = self && self->IsMethod() ? static_cast<CScriptRef*>(self)->name : nullptr;
    if (!name) {
        RValue_SetString(&result, "function");
        return;
    }
    char* text = String_Concat("function ", name);
    RValue_SetStringAdopt(&result, text);
}

void RemoveWeakRef(VXObjectBase* target, CWeakRef* weakRef)
{
    for (int32_t i = 0; i < target->weakRefCount; ++i) {
        if (target->weakRefs[i] == weakRef) {
            // The last entry fills the gap, so order is not kept: removing a from a, b, c leaves
            // c, b. A reference that is not in the list changes nothing.
            target->weakRefs[i] = target->weakRefs[--target->weakRefCount];
            return;
        }
    }
}

}  // namespace

CScriptRef::CScriptRef(int32_t initialSlots, uint32_t memberKind) : VXObjectBase(initialSlots, memberKind)
{
    objectKind = OBJECT_KIND_METHOD;
    // Both values get a valid kind here because the destructor releases them whether or not they
    // were ever assigned.
    RValue_SetUnset(&scope);
    RValue_SetUnset(&boundSelf);
    prototype = Method_GetPrototype();
    RegisterWithCollector();
}

CScriptRef::~CScriptRef()
{
    RValue_Free(&scope);
    RValue_Free(&boundSelf);
    script = nullptr;
    staticStruct = nullptr;
}

CWeakRef::CWeakRef() : VXObjectBase(0, VALUE_UNSET)
{
    RegisterWithCollector();
    objectKind = OBJECT_KIND_WEAKREF;
    SetupAsStruct();
    className = "WeakRef";
    // "ref" is a property read through WeakRef_GetRef, so each read checks again whether the
    // target is alive.
    if (IsExtensible())
        AddObject("ref", Property_Create(this, WeakRef_GetRef, nullptr), 0);
}

CWeakRef::~CWeakRef()
{
    target = nullptr;
}

void CWeakRef::Free(bool recycle)
{
    // Unlinks this reference from its target's list before the memory goes, or the target would
    // keep a pointer to a deleted object.
    ClearWeakRefs();
    FreeMembers(recycle, nullptr);
    delete this;
}

void CWeakRef::FreeOnCollectorThread(bool recycle, GCDeferredQueue* queue)
{
    FreeMembers(recycle, queue);
    delete this;
}

void CWeakRef::ClearWeakRefs()
{
    if (target) {
        RemoveWeakRef(target, this);
        target = nullptr;
    }
    VXObjectBase::ClearWeakRefs();
}

// Does only half of the link: it leaves the old target's list but does not join the new one's. The
// caller must also call AddWeakRef on the new target, as WeakRef_Create does.
void CWeakRef::SetTarget(VXObjectBase* newTarget)
{
    if (target && target != newTarget)
        RemoveWeakRef(target, this);
    target = newTarget;
}

// A condemned target still exists in memory but already counts as gone, so scripts cannot get hold
// of it again.
VXObjectBase* CWeakRef::LiveTarget() const
{
    return target && !GC_IsCondemned(target) ? target : nullptr;
}

CWeakRef* WeakRef_Create(VXObjectBase* target)
{
    auto* weakRef = new CWeakRef();
    weakRef->SetTarget(target);
    if (target)
        target->AddWeakRef(weakRef);
    return weakRef;
}

const CWeakRef* WeakRef_FromValue(const RValue* value)
{
    if (RValue_Kind(value) != VALUE_OBJECT || !value->obj || value->obj->objectKind != OBJECT_KIND_WEAKREF)
        return nullptr;
    return static_cast<const CWeakRef*>(value->obj);
}

// Gives no answer when the range holds no elements or any element in it is not a weak reference;
// otherwise tells whether at least one target is alive. The array must not be null.
std::optional<bool> WeakRef_AnyAlive(const RefDynamicArrayOfRValue* array, int64_t start, int64_t count)
{
    const int64_t length = array->length;
    const int64_t first = start > 0 ? start : 0;
    if (first >= length)
        return std::nullopt;
    // Clips the range to the array. With length 5, start -2 and count 4 it examines 2 elements
    // from index 0; with start 3 and count 10 it examines the 2 from index 3.
    const int64_t examined = start + count < length ? count + (start < 0 ? start : 0) : length - first;
    if (examined < 1)
        return std::nullopt;
    bool alive = false;
    for (int64_t i = first; i < first + examined; ++i) {
        const CWeakRef* weak = WeakRef_FromValue(&array->items[i]);
        if (!weak)
            return std::nullopt;
        // The loop goes on after a live target is found, because a later element of another kind
        // still voids the answer.
        alive = alive || weak->LiveTarget();
    }
    return alive;
}

RValue& WeakRef_GetRef(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    if (argc > 0 && args && args[0] && args[0]->v64 != ARRAY_INDEX_NO_INDEX) {
        Error_Print("trying to index a property which is not an array");
        return result;
    }
    VXObjectBase* target = self && self->objectKind == OBJECT_KIND_WEAKREF ? static_cast<CWeakRef*>(self)->LiveTarget()
                                                                           : nullptr;
    RValue_Free(&result);
    if (target) {
        result.obj = target;
        result.kind = VALUE_OBJECT;
    } else {
        RValue_SetUndefined(&result);
    }
    result.flags = 0;
    return result;
}

GCObjectContainer::GCObjectContainer() : VXObjectBase(0, VALUE_UNSET), set(new GCPointerSet(kContainerCapacity))
{
    RegisterWithCollector();
    objectKind = OBJECT_KIND_CONTAINER;
}

GCObjectContainer::~GCObjectContainer()
{
    delete set;
    set = nullptr;
}

bool GCObjectContainer::Mark(uint32_t* bitmap, int32_t bitmapSize)
{
    if (!VXObjectBase::Mark(bitmap, bitmapSize))
        return false;
    // Only the keys are marked; GC_AddRoot stores the object as both key and value.
    for (auto& entry : *set)
        GC_MarkGray(entry.key, false);
    return true;
}

void GCObjectContainer::Free(bool recycle)
{
    // Weak references to the container must not outlive it.
    ClearWeakRefs();
    FreeMembers(recycle, nullptr);
    delete this;
}

void GCObjectContainer::FreeOnCollectorThread(bool recycle, GCDeferredQueue* queue)
{
    FreeMembers(recycle, queue);
    delete this;
}

void GC_AddRoot(VXObjectBase* object)
{
    if (!g_pGlobalContainer || !object)
        return;
    g_pGlobalContainer->set->Insert(object, object);
    // Tells the collector about the new link from the container to the object.
    GC_WriteBarrier(g_pGlobalContainer, object);
}

void GC_RemoveRoot(VXObjectBase* object)
{
    if (!object)
        return;
    // Comes before the container check, so an instance's body is released even when there is no
    // container.
    if (object->objectKind == OBJECT_KIND_INSTANCE)
        g_RuntimeServices.releaseInstanceBody(object);
    if (!g_pGlobalContainer)
        return;
    GCPointerSet* set = g_pGlobalContainer->set;
    set->Remove(object);
    set->ShrinkAsRootContainer();
}

VXObjectBase* Method_GetPrototype()
{
    // Built on the first call and shared after that. The call made while "toString" is being
    // created returns here too, which ends the recursion.
    if (g_MethodPrototype)
        return g_MethodPrototype;
    VXObjectBase* prototype = VXObjectBase_Alloc(g_VarInstanceCount, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    prototype->flags |= OBJECT_FLAG_EXTENSIBLE;
    prototype->className = "[[Method]]";
    prototype->getOwnProperty = JS_GetOwnPropertyDefault;
    // Set before its "toString" is made: that method's own prototype is this one.
    g_MethodPrototype = prototype;
    prototype->AddObject("toString", Function_CreateNative(Method_ToString, 0, false),
                         FLAG_CONFIGURABLE | FLAG_WRITABLE);
    StructPrototype_Keep(&g_MethodPrototype);
    return prototype;
}
