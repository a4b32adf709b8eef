// Methods, weak references and GC containers: the small object classes that
// complete the object model.
#pragma once

#include <optional>

#include "Files/Code/Builtin.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/VXObjectBase.h"

class CScript;
struct RFunction;

using HasInstanceHook = int (*)(VXObjectBase* function, const RValue* value);
// Called by `new` with (result, the function, other, argument count, arguments).
using ConstructHook = void (*)(RValue* result, VXObjectBase* function, VXObjectBase* other, int argc, RValue* args);

// A function value: a compiled script function or a builtin, optionally bound
// to a self, with the script's static struct.
class CScriptRef : public VXObjectBase {
public:
    CScriptRef(int32_t slotCount, uint32_t defaultMemberKind);
    ~CScriptRef() override;

    CScript* script = nullptr;
    BuiltinFunction builtin = nullptr;
    // The arguments the builtin reads, fixed when the method is made: calls
    // give those not passed as undefined, whatever "length" comes to hold.
    int32_t builtinArgc = 0;
    // The row a builtin was made from, which its argument errors name; null
    // for the runtime's own natives.
    RFunction* builtinRow = nullptr;
    CompiledScriptFunction compiled = nullptr;
    RValue scope;
    RValue boundSelf;
    VXObjectBase* staticStruct = nullptr;
    HasInstanceHook hasInstance = nullptr;
    ConstructHook construct = nullptr;
    // The script's name, which "toString" prints.
    const char* name = nullptr;
};

// A struct whose member "ref" reads its target while the target lives.
class CWeakRef : public VXObjectBase {
public:
    CWeakRef();
    ~CWeakRef() override;

    void Free(bool recycle) override;
    void FreeOnCollectorThread(bool recycle, GCDeferredQueue* queue) override;
    void ClearWeakRefs() override;

    void SetTarget(VXObjectBase* newTarget);
    // The target while it lives: none once the collector has found it dead,
    // also before the sweep that clears the reference has reached it.
    VXObjectBase* LiveTarget() const;

    VXObjectBase* target = nullptr;
};

// Makes a weak reference to a target and registers it in the target's list.
CWeakRef* WeakRef_Create(VXObjectBase* target);
// The weak reference a value holds, or null.
const CWeakRef* WeakRef_FromValue(const RValue* value);
// Whether a target lives among count elements of an array from start (a
// negative start shortens the run by as much; the run stops at the end):
// nothing when the run is empty or holds a value that is no weak reference.
std::optional<bool> WeakRef_AnyAlive(const RefDynamicArrayOfRValue* array, int64_t start, int64_t count);
// The getter of the member "ref".
RValue& WeakRef_GetRef(VXObjectBase* self, VXObjectBase* other, RValue& result, int argc, RValue** args);

// A struct holding a set of objects that it keeps alive.
class GCObjectContainer : public VXObjectBase {
public:
    GCObjectContainer();
    ~GCObjectContainer() override;

    bool Mark(uint32_t* bitmap, int32_t bitmapSize) override;
    void Free(bool recycle) override;
    void FreeOnCollectorThread(bool recycle, GCDeferredQueue* queue) override;

    GCPointerSet* set;
};

// The container of everything the engine keeps alive on its own account.
extern GCObjectContainer* g_pGlobalContainer;
void GC_AddRoot(VXObjectBase* object);
void GC_RemoveRoot(VXObjectBase* object);

// The shared "[[Method]]" prototype of every method object, made on first use.
VXObjectBase* Method_GetPrototype();
