// The base of every garbage-collected script object: structs, instances,
// arrays, methods, weak references, GC containers and proxies.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"
#include "Platform/Hash.h"

class CWeakRef;
struct GCDeferredQueue;

// Object kinds: what a VXObjectBase really is.
enum ObjectKind : int32_t {
    OBJECT_KIND_STRUCT = 0,
    OBJECT_KIND_INSTANCE = 1,
    OBJECT_KIND_ACCESSOR_PAIR = 2,
    OBJECT_KIND_METHOD = 3,
    OBJECT_KIND_PROPERTY = 4,
    OBJECT_KIND_ARRAY = 5,
    OBJECT_KIND_WEAKREF = 6,
    OBJECT_KIND_CONTAINER = 7,
    // The sequence and animation curve objects.
    OBJECT_KIND_SEQUENCE = 8,
    OBJECT_KIND_SEQUENCE_INSTANCE = 9,
    OBJECT_KIND_SEQUENCE_TRACK = 10,
    OBJECT_KIND_ANIMCURVE = 11,
    OBJECT_KIND_ANIMCURVE_CHANNEL = 12,
    OBJECT_KIND_ANIMCURVE_POINT = 13,
    OBJECT_KIND_KEYFRAME_STORE = 14,
    OBJECT_KIND_KEYFRAME = 15,
    OBJECT_KIND_TRACK_KEY = 16,
    OBJECT_KIND_TRACK_EVAL_NODE = 18,
    OBJECT_KIND_NINESLICE = 20,
    OBJECT_KIND_FILTERHOST = 21,
    OBJECT_KIND_EFFECTINSTANCE = 22,
    OBJECT_KIND_SKELETONSKIN = 23,
    OBJECT_KIND_COUNT = 24,
};

// Object flags.
constexpr uint32_t OBJECT_FLAG_EXTENSIBLE = 0x1;
constexpr uint32_t OBJECT_FLAG_DISPOSED = 0x2;
constexpr uint32_t OBJECT_FLAG_CONSTRUCTOR = 0x4;
constexpr uint32_t OBJECT_FLAG_GRAY = 0x10;
// An instance of a rollback-managed object: the variable layer, which knows
// no objects, checks its writes against the rollback rules.
constexpr uint32_t OBJECT_FLAG_MANAGED = 0x20;

// The three property hooks of the JS-style object model.
using GetOwnPropertyHook = void (*)(VXObjectBase* obj, RValue* out, const char* name);
using DeletePropertyHook = void (*)(VXObjectBase* obj, RValue* out, const char* name, bool strict);
using DefineOwnPropertyHook = int (*)(VXObjectBase* obj, const char* name, RValue* value, bool throwOnFail);

// Most structs have a few members: their slots come with the map.
using MemberMap = CHashMap<int32_t, RValue*, CHashKeyDefault<int32_t>, 8>;

class CInstanceBase {
public:
    virtual ~CInstanceBase() = default;
};

class VXObjectBase : public CInstanceBase {
public:
    VXObjectBase(int32_t slotCount, uint32_t defaultMemberKind);
    ~VXObjectBase() override;

    virtual RValue* GetMemberForRead(int32_t slotId);
    virtual RValue* GetMemberForWrite(int32_t slotId);
    virtual bool Mark(uint32_t* bitmap, int32_t bitmapSize);
    virtual bool SetMarkBit(uint32_t* bitmap, int32_t bitmapSize);
    virtual bool MarkChildBits(uint32_t* bitmap, int32_t bitmapSize);
    virtual void Free(bool recycle);
    virtual void FreeOnCollectorThread(bool recycle, GCDeferredQueue* queue);
    virtual void ClearWeakRefs();
    virtual RValue* GetDisposeMethod(RValue* out);

    // Member access by slot id.
    RValue* GetSlot(int32_t slotId);
    RValue* FindOrAllocMember(int32_t slotId);
    RValue* FindMember(int32_t slotId);
    // Stores a copy of the value (flags 6) at a slot-array index, growing the array.
    void SetSlotAt(int32_t index, const RValue* value);
    bool HasMember(const char* name);
    bool IsExtensible() const { return (flags & OBJECT_FLAG_EXTENSIBLE) != 0; }
    bool IsMethod() const { return objectKind == OBJECT_KIND_METHOD; }

    // Typed member setters; nothing happens on an object that is not extensible.
    void AddString(const char* name, const char* value, uint32_t memberFlags);
    void AddRValue(const char* name, const RValue* value, uint32_t memberFlags);
    void AddInt(const char* name, int64_t value, uint32_t memberFlags);
    void AddReal(const char* name, double value, uint32_t memberFlags);
    void AddObject(const char* name, VXObjectBase* value, uint32_t memberFlags);
    void AddPointer(const char* name, void* value, uint32_t memberFlags);
    void AddInt64(const char* name, int64_t value, uint32_t memberFlags);
    void AddBool(const char* name, bool value, uint32_t memberFlags);

    void AddWeakRef(CWeakRef* weakRef);
    void FreeMembers(bool recycle, GCDeferredQueue* queue);

    // Gives the object its collector table slot, generation, creation epoch and flags.
    void RegisterWithCollector();

    // Makes this a plain struct with the shared "[[Object]]" prototype.
    void SetupAsStruct();

    // A native class's exposed variable: a name with its accessor functions.
    struct NativeVariable {
        const char* name;
        CompiledScriptFunction getter;
        CompiledScriptFunction setter;
    };
    void SetupPrototype(VXObjectBase** holder, const char* className, const char* prototypeClassName,
                        const NativeVariable* records, int recordCount);

    // What a member read looks at comes first, within one cache line.
    RValue* slots = nullptr;
    MemberMap* members = nullptr;
    int32_t objectKind = OBJECT_KIND_STRUCT;
    int32_t slotCount;
    int32_t generation = 0;
    uint32_t flags = OBJECT_FLAG_EXTENSIBLE;
    VXObjectBase* prototype = nullptr;
    VXObjectBase* next = nullptr;
    VXObjectBase* prev = nullptr;
    const char* className = nullptr;
    GetOwnPropertyHook getOwnProperty = nullptr;
    DeletePropertyHook deleteProperty = nullptr;
    DefineOwnPropertyHook defineOwnProperty = nullptr;
    CWeakRef** weakRefs = nullptr;
    int32_t weakRefCount = 0;
    int32_t slotCapacity;
    uint32_t markEpoch = 0;
    uint32_t creationEpoch;
    int32_t tableIndex = -1;
    uint32_t defaultMemberKind;
    // Differs from that of every object made before it (until the count
    // wraps), so an object can be told from a later one at its address.
    uint32_t serial;
    // The member map lives in the object's own block (a struct made without
    // a slot array) and is never deleted on its own.
    bool membersInline = false;

protected:
    MemberMap* EnsureMembers();
    // Drops every slot of the member map: a map of the object's own block
    // starts again empty and small, any other is deleted.
    void DropMembers();
};

VXObjectBase* VXObjectBase_Alloc(int32_t slotCount, uint32_t defaultMemberKind, int32_t objectKind, bool allocateSlots);
void VXObjectBase_Release(VXObjectBase* object, bool recycle);
void VXObjectBase_FreeAllPooled();
// Deletes recycled objects until the deadline (microseconds) passes.
void VXObjectBase_FreePooledUntil(int64_t deadline);
// Deletes recycled objects within a budget of microseconds; returns the budget left.
int64_t VXObjectBase_FreePooledWithin(int64_t budget);

// The struct block pool's free bytes: freed blocks and the uncarved rest.
int64_t VXObjectBase_StructBlocksFreeBytes();
// The struct blocks' and member values' first pages, mapped ahead of the
// first object made.
void VXObjectBase_PreparePools();

RValue* VXObjectBase_FindMemberByName(VXObjectBase* object, const char* name);
RValue* VXObjectBase_GetMemberByName(VXObjectBase* object, const char* name);

// The copy that member writes use: references taken, barrier from the root stack's top.
void RValue_CopyIntoObject(RValue* dst, const RValue* src);

// Member value cells: a returned-cells list in front of the 16-byte pool.
RValue* RValuePool_Alloc();
void RValuePool_ReturnCell(RValue* cell, GCDeferredQueue* queue);
// The pool's free bytes: its bucket's free cells and the returned cells.
int64_t RValuePool_GetFreeBytes();

// The native toString of native class prototypes.
void Struct_ToString(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
