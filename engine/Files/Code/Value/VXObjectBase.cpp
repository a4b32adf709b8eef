/*
 * Makes, fills, marks and releases the script objects that the collector manages.
 * VXObjectBase_Alloc takes an object from the free list of its kind or builds one, then enters it
 * in the collector's table. Members live in a slot array for ids below slotCount and otherwise in
 * a map from slot id to a pooled cell. Marking stamps an object with the current epoch and passes
 * on to what it refers to. Release takes the object out of the table, runs its dispose method,
 * empties it and, for the recycled kinds, splices it onto a free list for the next allocation.
 */
#include "Files/Code/Value/VXObjectBase.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "Files/Code/GC/GC.h"
#include "Files/Code/GC/GC_Internal.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/VM/RunState.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/PointerValue.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Platform/BlockPool.h"
#include "Platform/Bucket.h"
#include "Platform/MemoryManager.h"
#include "Platform/Support_Various.h"
#include "host/system/Memory.h"

bool g_MainLoopRunning = false;

namespace {

// Also the test for keeping a map on release: FreeMembers clears and keeps only a map still at
// this capacity.
constexpr int32_t kMemberMapCapacity = 8;
constexpr int kObjectsPerClockCheck = 8;

// Released objects of kinds 0, 2 and 4, linked through next.
VXObjectBase* g_FreeLists[OBJECT_KIND_COUNT];

// Where GetMemberForRead hands out the value a native property's getter gave.
RValue g_PropertyValue = {{0}, 0, VALUE_UNDEFINED};

bool VXObjectBase_IsRecycledKind(int32_t kind)
{
    return kind == OBJECT_KIND_STRUCT || kind == OBJECT_KIND_ACCESSOR_PAIR || kind == OBJECT_KIND_PROPERTY;
}

bool HoldsProperty(const RValue* cell)
{
    return RValue_Kind(cell) == VALUE_OBJECT && cell->obj && cell->obj->objectKind == OBJECT_KIND_PROPERTY;
}

bool HoldsObject(const RValue* value)
{
    const uint32_t kind = RValue_Kind(value);
    return (kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && value->obj;
}

RValue* NewCell(uint32_t kind)
{
    RValue* cell = RValuePool_Alloc();
    cell->v64 = 0;
    cell->flags = 0;
    cell->kind = kind;
    return cell;
}

void SetSlotKinds(VXObjectBase* object)
{
    for (int32_t i = 0; i < object->slotCount; ++i)
        object->slots[i].kind = object->defaultMemberKind;
}

// Each cell is set undefined after its value is freed, so nothing later can release the same value
// twice. The references into the cells are broken while the block still exists, since they are
// found by address.
void FreeSlotArray(VXObjectBase* object)
{
    if (!object->slots)
        return;
    for (int32_t i = 0; i < object->slotCount; ++i) {
        RValue_Free(&object->slots[i]);
        RValue_SetUndefined(&object->slots[i]);
    }
    // Pins are the main thread's: the sweep broke those on a dead object's
    // cells before it handed the object to the collector thread.
    if (!g_GCFreeingBatch)
        Reference_CellsReleased(object->slots, object->slotCount);
    MemoryManager_Free(object->slots);
    object->slots = nullptr;
    object->slotCount = 0;
    object->slotCapacity = 0;
}

void SetBit(uint32_t* bitmap, int32_t bitmapSize, int32_t index)
{
    // An object outside the table has index -1 and is skipped. Index 37 sets bit 5 of word 1;
    // bitmapSize counts bits, not words.
    if (index >= 0 && index < bitmapSize)
        bitmap[index >> 5] |= 1u << (index & 31);
}

// "dispose", found through the hooks along the chain, called when it is a
// method; true when it was.
bool CallDispose(VXObjectBase* object)
{
    RValue method;
    JS_GetProperty(object, &method, "dispose");
    const bool callable = RValue_Kind(&method) == VALUE_OBJECT && method.obj && method.obj->IsMethod();
    if (callable) {
        RValue result;
        RValue_SetUndefined(&result);
        Method_CallIfMethod(object, &result, &method, 0, nullptr);
        RValue_Free(&result);
    }
    RValue_Free(&method);
    return callable;
}

// A struct made without a slot array, with its member map in the same
// block: one allocation, and a member read finds the map beside the header.
class VXStructObject final : public VXObjectBase {
public:
    VXStructObject(int32_t initialSlots, uint32_t memberKind) : VXObjectBase(initialSlots, memberKind)
    {
        // The map is constructed in the object's own storage. membersInline records this, and the
        // destructor and DropMembers then end the map's life without passing it to delete.
        members = new (m_memberStorage) MemberMap(kMemberMapCapacity);
        membersInline = true;
    }

    // Its blocks come from a pool of their own: no heap header per struct,
    // and a run of new structs lies on few pages.
    static void* operator new(size_t size);
    static void operator delete(void* block);

private:
    alignas(MemberMap) unsigned char m_memberStorage[sizeof(MemberMap)];
};

// Constant initialisation makes the pool usable by code that allocates structs while other static
// objects are still being constructed.
constinit CBlockPool g_StructBlocks(sizeof(VXStructObject));

void* VXStructObject::operator new(size_t size)
{
    void* block = size <= g_StructBlocks.BlockSize() ? g_StructBlocks.Alloc() : nullptr;
    // A class operator new that may throw must not return null, as the constructor would then run
    // on a null block.
    if (!block)
        throw std::bad_alloc();
    return block;
}

void VXStructObject::operator delete(void* block)
{
    g_StructBlocks.Free(block);
}

// Marks the bytes from one field up to the next as freed.
void MarkFreedBetween(const void* from, const void* to)
{
    host::Memory_MarkFreed(from, size_t(static_cast<const char*>(to) - static_cast<const char*>(from)));
}

// A pooled object is freed memory to the address checker until it leaves
// the pool, all but its class word, which the undefined-behaviour checker
// reads on every access to a link, its free-list links, and its member map
// kept for its next life, which the leak checker must find. The fields lie
// in that order in the header.
void MarkPooled(VXObjectBase* object)
{
    const auto* start = reinterpret_cast<const char*>(object);
    // With an inline map the block is a VXStructObject, so the range runs to the end of that
    // larger type.
    const char* end = start + (object->membersInline ? sizeof(VXStructObject) : sizeof(VXObjectBase));
    MarkFreedBetween(start + sizeof(void*), &object->members);
    MarkFreedBetween(&object->members + 1, &object->next);
    MarkFreedBetween(&object->prev + 1, end);
}

void MarkLeftPool(VXObjectBase* object)
{
    // The header is made usable first, because membersInline, read next, lies in the bytes marked
    // as freed.
    host::Memory_MarkUsable(object, sizeof(VXObjectBase));
    if (object->membersInline)
        host::Memory_MarkUsable(object, sizeof(VXStructObject));
}

// Recycled objects come without a slot array: Free released it.
VXObjectBase* TakeRecycled(int32_t kind, int32_t slotCount)
{
    VXObjectBase* object = g_FreeLists[kind];
    if (!object)
        return nullptr;
    // The link may be read before the object leaves the pool, as MarkPooled leaves next and prev
    // unmarked.
    g_FreeLists[kind] = object->next;
    if (g_FreeLists[kind])
        g_FreeLists[kind]->prev = nullptr;
    MarkLeftPool(object);
    // This may state a capacity while slots is null; SetSlotAt counts the capacity as zero in that
    // case.
    if (object->slotCapacity < slotCount)
        object->slotCapacity = slotCount;
    return object;
}

// One count for every thread that makes objects.
uint32_t NextSerial()
{
    static std::atomic<uint32_t> next{0};
    // Relaxed order is enough: the number has to differ between threads, but it publishes no other
    // memory. It wraps to 0 after 2^32 objects.
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

VXObjectBase::VXObjectBase(int32_t initialSlots, uint32_t memberKind)
    : slotCount(initialSlots),
      slotCapacity(initialSlots),
      creationEpoch(g_GC.epoch),
      defaultMemberKind(memberKind),
      serial(NextSerial())
{ }

VXObjectBase::~VXObjectBase()
{
    // Every path that deletes an object takes it out of the table first; an
    // object that is deleted directly must not stay there either.
    if (tableIndex >= 0) {
        GC_RemoveFromTable(this);
        GC_ForgetObject(this);
        tableIndex = -1;
    }
    if (members) {
        for (auto& entry : *members) {
            RValue_Free(entry.value);
            RValue_SetUndefined(entry.value);
            RValuePool_ReturnCell(entry.value, nullptr);
        }
        // An inline map lies inside this object's block, so only its destructor runs; its bytes go
        // with the object.
        if (membersInline)
            members->~MemberMap();
        else
            delete members;
        members = nullptr;
    }
    FreeSlotArray(this);
    MemoryManager_Free(weakRefs);
    weakRefs = nullptr;
    weakRefCount = 0;
    slotCount = 0;
    prototype = nullptr;
}

// Discards the map but not the cells it names, so the caller must have released or handed on each
// cell before. A heap map leaves members null, while an inline one is rebuilt empty at once and
// members stays valid.
void VXObjectBase::DropMembers()
{
    if (!membersInline) {
        delete members;
        members = nullptr;
        return;
    }
    members->~MemberMap();
    members = new (members) MemberMap(kMemberMapCapacity);
}

MemberMap* VXObjectBase::EnsureMembers()
{
    if (!members)
        members = new MemberMap(kMemberMapCapacity);
    return members;
}

// Looks in the object's own map, then in that of its direct prototype, and no further up the
// chain. An inherited cell is returned itself, not a copy, so writing through it would change the
// value for every object sharing the prototype; GetMemberForWrite exists for that.
RValue* VXObjectBase::GetMemberForRead(int32_t slotId)
{
    MemberMap* map = EnsureMembers();
    RValue* cell = nullptr;
    if (auto* own = map->Find(slotId))
        cell = own->value;
    else if (prototype && prototype->members) {
        if (auto* inherited = prototype->members->Find(slotId))
            cell = inherited->value;
    }
    // A miss adds a cell of the default kind to the object's own map, so the result is never null
    // and the next read finds the same cell.
    if (!cell) {
        cell = NewCell(defaultMemberKind);
        map->Insert(slotId, cell);
    }
    if (!HoldsProperty(cell))
        return cell;
    // The previous getter's result is released here, so a pointer handed out for a native property
    // lasts only until the next such read. The cell is made undefined before the getter runs, so a
    // nested read finds no stale value to free.
    RValue_Free(&g_PropertyValue);
    RValue_SetUndefined(&g_PropertyValue);
    RValue_GetIndexed(&g_PropertyValue, cell, this, ARRAY_INDEX_NO_INDEX, false, false);
    return &g_PropertyValue;
}

// Gives the object a cell of its own. If the prototype holds 5 under this id, the first call
// copies the 5 into a new cell and later writes change that cell, leaving the prototype's value
// alone. A native property is copied as it stands; its getter does not run.
RValue* VXObjectBase::GetMemberForWrite(int32_t slotId)
{
    MemberMap* map = EnsureMembers();
    if (auto* own = map->Find(slotId))
        return own->value;
    RValue* cell = NewCell(defaultMemberKind);
    if (prototype && prototype->members) {
        if (auto* inherited = prototype->members->Find(slotId)) {
            GCRootScope root(this);
            RValue_CopyIntoObject(cell, inherited->value);
        }
    }
    map->Insert(slotId, cell);
    return cell;
}

// Returns true only when this call marked the object. An object of an older generation than the
// one being collected is passed over, for example generation 1 while generation 0 is collected,
// unless g_GC.force is set. That flag serves one call and is cleared here.
bool VXObjectBase::Mark(uint32_t* bitmap, int32_t bitmapSize)
{
    if (!g_GC.force && generation > g_GC.collectingGeneration)
        return false;
    g_GC.force = false;
    if (markEpoch >= g_GC.epoch)
        return false;
    // Stamped before the links are followed, so a cycle that leads back here stops at the epoch
    // test above.
    markEpoch = g_GC.epoch;
    ++g_GC.markedCount;
    flags &= ~OBJECT_FLAG_DISPOSED;
    // These links are fields of the method object, outside both map and slots, so the loops below
    // would miss them.
    if (objectKind == OBJECT_KIND_METHOD) {
        auto* method = static_cast<CScriptRef*>(this);
        RValue_MarkGray(&method->scope);
        RValue_MarkGray(&method->boundSelf);
        if (method->staticStruct)
            GC_MarkGray(method->staticStruct, false);
    }
    SetBit(bitmap, bitmapSize, tableIndex);
    if (prototype)
        GC_MarkGray(prototype, false);
    if (members) {
        for (auto& entry : *members)
            RValue_MarkGray(entry.value);
    }
    if (slots) {
        for (int32_t i = 0; i < slotCount; ++i)
            RValue_MarkGray(&slots[i]);
    }
    // The object keeps its weak references alive, not the other way round: ClearWeakRefs writes
    // through each of these pointers when the object goes.
    for (int32_t i = 0; i < weakRefCount; ++i)
        GC_MarkGray(weakRefs[i], false);
    return true;
}

// Marks this object alone and follows none of its links; true when it was not yet marked in this
// epoch.
bool VXObjectBase::SetMarkBit(uint32_t* bitmap, int32_t bitmapSize)
{
    if (markEpoch == g_GC.epoch)
        return false;
    markEpoch = g_GC.epoch;
    SetBit(bitmap, bitmapSize, tableIndex);
    return true;
}

// Goes one level deep: the objects named directly by the prototype link, the map and the slots get
// their bits, but their own links are not followed.
bool VXObjectBase::MarkChildBits(uint32_t* bitmap, int32_t bitmapSize)
{
    if (prototype)
        prototype->SetMarkBit(bitmap, bitmapSize);
    if (members) {
        for (auto& entry : *members) {
            if (HoldsObject(entry.value))
                entry.value->obj->SetMarkBit(bitmap, bitmapSize);
        }
    }
    if (slots) {
        for (int32_t i = 0; i < slotCount; ++i) {
            if (HoldsObject(&slots[i]))
                slots[i].obj->SetMarkBit(bitmap, bitmapSize);
        }
    }
    return true;
}

void VXObjectBase::Free(bool recycle)
{
    // Done before the members go, so no weak reference leads to a half-emptied object.
    ClearWeakRefs();
    FreeMembers(recycle, nullptr);
}

// Unlike Free, this leaves the weak references untouched and passes a queue, which takes over the
// strings and arrays of the member map.
void VXObjectBase::FreeOnCollectorThread(bool recycle, GCDeferredQueue* queue)
{
    FreeMembers(recycle, queue);
}

void VXObjectBase::ClearWeakRefs()
{
    for (int32_t i = 0; i < weakRefCount; ++i)
        weakRefs[i]->target = nullptr;
    MemoryManager_Free(weakRefs);
    weakRefs = nullptr;
    weakRefCount = 0;
}

// Leaves out unset unless the main loop is running and the object itself has the member. The
// prototype is not searched, unlike the lookup of "dispose" in CallDispose.
RValue* VXObjectBase::GetDisposeMethod(RValue* out)
{
    RValue_SetUnset(out);
    if (!g_MainLoopRunning)
        return out;
    const int32_t slotId = Variable_FindSlot(this, "@@Dispose@@");
    const RValue* member = slotId >= 0 ? FindMember(slotId) : nullptr;
    if (member && RValue_Kind(member) != VALUE_UNSET)
        RValue_Copy(out, member);
    return out;
}

// Never returns null, as a missing member is created. With slotCount 4, id 2 is slots[2], while id
// 100000 is looked up in the map.
RValue* VXObjectBase::GetSlot(int32_t slotId)
{
    // Slot ids past the array's end (names) still live in the member map.
    if (slots && slotId >= 0 && slotId < slotCount)
        return &slots[slotId];
    return FindOrAllocMember(slotId);
}

RValue* VXObjectBase::FindOrAllocMember(int32_t slotId)
{
    MemberMap* map = EnsureMembers();
    if (auto* entry = map->Find(slotId))
        return entry->value;
    RValue* cell = NewCell(defaultMemberKind);
    map->Insert(slotId, cell);
    return cell;
}

RValue* VXObjectBase::FindMember(int32_t slotId)
{
    if (!members)
        return nullptr;
    auto* entry = members->Find(slotId);
    return entry ? entry->value : nullptr;
}

// Checks the object's own members only. Finding a cell is not enough, since a read of a missing
// member also leaves one behind; an unset cell counts as absent.
bool VXObjectBase::HasMember(const char* name)
{
    const int32_t slotId = Variable_FindSlot(this, name);
    if (slotId < 0)
        return false;
    const RValue* member = slots && slotId < slotCount ? &slots[slotId] : FindMember(slotId);
    return member && RValue_Kind(member) != VALUE_UNSET;
}

// Stores a copy at the index, growing the array as needed. A negative index, a capacity above
// INT32_MAX or a failed allocation returns with the array unchanged.
void VXObjectBase::SetSlotAt(int32_t index, const RValue* value)
{
    if (index < 0)
        return;
    const int32_t capacity = slots ? slotCapacity : 0;
    if (index >= capacity) {
        // Grows by half or to the index, whichever is more: capacity 10 and index 10 give 15, but
        // index 40 gives 41. The 64-bit arithmetic keeps index + 1 and the product from
        // overflowing.
        const int64_t wanted = int64_t(index) + 1;
        const int64_t grown = int64_t(capacity) * 3 / 2;
        const int64_t newCapacity = wanted > grown ? wanted : grown;
        if (newCapacity > INT32_MAX)
            return;
        RValue* const before = slots;
        auto* block = static_cast<RValue*>(LX_REALLOC(before, sizeof(RValue) * uint64_t(newCapacity)));
        if (!block)
            return;
        // When the block has moved, references pinned to the old cell addresses must be broken;
        // the old address serves only to find them.
        if (block != before)
            Reference_CellsReleased(before, slotCount);
        for (int64_t i = capacity; i < newCapacity; ++i)
            RValue_SetUnset(&block[i]);
        // An object may have been allocated with a slot count but no array. Those slots never had
        // cells, so counting starts afresh.
        if (!slots)
            slotCount = 0;
        slots = block;
        slotCapacity = int32_t(newCapacity);
    }
    // Skipped positions become undefined rather than unset. With slotCount 3 and index 6, slots 3
    // to 5 are set undefined and slotCount becomes 7; spare cells beyond that stay unset.
    for (int32_t i = slotCount; i < index; ++i) {
        if (RValue_Kind(&slots[i]) == VALUE_UNSET)
            RValue_SetUndefined(&slots[i]);
    }
    if (index >= slotCount)
        slotCount = index + 1;
    GCRootScope root(this);
    // The copy is complete before the old value is freed, so storing a slot's value onto itself
    // does not destroy it first.
    RValue copy;
    RValue_CopyIntoObject(&copy, value);
    RValue_Free(&slots[index]);
    slots[index] = copy;
    RValue_SetMemberFlags(&slots[index], FLAG_CONFIGURABLE | FLAG_WRITABLE);
}

namespace {

// The member a typed setter writes, its old value released; null when the
// object is not extensible.
RValue* SetterCell(VXObjectBase* object, const char* name)
{
    if (!object->IsExtensible())
        return nullptr;
    // GetSlot creates a missing member, so a null result can only mean that the object is not
    // extensible. The caller must write the payload and then call VXObjectBase_Store, because the
    // cell's old value is gone.
    RValue* cell = object->GetSlot(Variable_FindOrAllocSlot(object, name));
    RValue_Free(cell);
    return cell;
}

void VXObjectBase_Store(RValue* cell, uint32_t kind, uint32_t memberFlags)
{
    cell->kind = kind;
    cell->flags = memberFlags;
}

}  // namespace

void VXObjectBase::AddString(const char* name, const char* value, uint32_t memberFlags)
{
    if (RValue* cell = SetterCell(this, name)) {
        cell->str = new RefString(value);
        VXObjectBase_Store(cell, VALUE_STRING, memberFlags);
    }
}

void VXObjectBase::AddRValue(const char* name, const RValue* value, uint32_t memberFlags)
{
    if (!IsExtensible())
        return;
    RValue* cell = GetSlot(Variable_FindOrAllocSlot(this, name));
    GCRootScope root(this);
    // The copy takes its references before the old value goes, which may be the same.
    RValue copy;
    RValue_CopyIntoObject(&copy, value);
    RValue_Free(cell);
    *cell = copy;
    RValue_SetMemberFlags(cell, memberFlags);
}

void VXObjectBase::AddInt(const char* name, int64_t value, uint32_t memberFlags)
{
    // Stored as a real, so integers beyond 2^53 may be rounded; AddInt64 keeps all 64 bits.
    AddReal(name, double(value), memberFlags);
}

void VXObjectBase::AddReal(const char* name, double value, uint32_t memberFlags)
{
    if (RValue* cell = SetterCell(this, name)) {
        cell->real = value;
        VXObjectBase_Store(cell, VALUE_REAL, memberFlags);
    }
}

void VXObjectBase::AddObject(const char* name, VXObjectBase* value, uint32_t memberFlags)
{
    if (RValue* cell = SetterCell(this, name)) {
        cell->obj = value;
        VXObjectBase_Store(cell, VALUE_OBJECT, memberFlags);
        GC_WriteBarrier(this, value);
    }
}

void VXObjectBase::AddPointer(const char* name, void* value, uint32_t memberFlags)
{
    if (RValue* cell = SetterCell(this, name)) {
        cell->ptr = value;
        VXObjectBase_Store(cell, VALUE_PTR, memberFlags);
    }
}

void VXObjectBase::AddInt64(const char* name, int64_t value, uint32_t memberFlags)
{
    if (RValue* cell = SetterCell(this, name)) {
        cell->v64 = value;
        VXObjectBase_Store(cell, VALUE_INT64, memberFlags);
    }
}

void VXObjectBase::AddBool(const char* name, bool value, uint32_t memberFlags)
{
    if (RValue* cell = SetterCell(this, name)) {
        // A bool's payload is the real 1.0 or 0.0, not an integer.
        cell->real = value ? 1.0 : 0.0;
        VXObjectBase_Store(cell, VALUE_BOOL, memberFlags);
    }
}

void VXObjectBase::AddWeakRef(CWeakRef* weakRef)
{
    // The list grows by one entry per call. The result goes to a local first, so a failed
    // allocation leaves the old list in place.
    auto* list = static_cast<CWeakRef**>(LX_REALLOC(weakRefs, sizeof(CWeakRef*) * uint64_t(weakRefCount + 1)));
    if (!list)
        return;
    weakRefs = list;
    weakRefs[weakRefCount++] = weakRef;
    GC_WriteBarrier(this, weakRef);
}

// The queue is null when the caller frees directly. A queued cell goes along with its value, so
// the loop skips returning it to the pool here.
void VXObjectBase::FreeMembers(bool recycle, GCDeferredQueue* queue)
{
    FreeSlotArray(this);
    if (members) {
        for (auto& entry : *members) {
            RValue* cell = entry.value;
            const uint32_t kind = RValue_Kind(cell);
            // Strings and arrays are shared with the main thread: the queue releases them there.
            if (queue && (kind == VALUE_STRING || kind == VALUE_ARRAY) && PtrList_Append(&queue->values, cell, 1))
                continue;
            RValue_Free(cell);
            RValue_SetUndefined(cell);
            RValuePool_ReturnCell(cell, queue);
        }
        // The cells are already gone, so clearing only empties the table. A map that has grown is
        // dropped instead, so pooled objects do not hold on to large tables.
        if (recycle && members->capacity == kMemberMapCapacity)
            members->Clear();
        else
            DropMembers();
    }
    prototype = nullptr;
}

void VXObjectBase::RegisterWithCollector()
{
    tableIndex = GC_AddObject(this);
    generation = g_GC.allocationGeneration;
    creationEpoch = g_GC.epoch;
    // Overwrites the flags whole, which also removes those of a recycled object's earlier life.
    flags = OBJECT_FLAG_EXTENSIBLE;
    if (g_GCSettings.active && tableIndex >= 0)
        GCGen_WidenRange(&g_GC.generations[generation], tableIndex);
}

// Without allocateSlots the slot count is recorded but no cells exist, and members go to the map.
// Only a struct of that form is built with the inline map; a recycled object keeps whichever map
// it had.
VXObjectBase* VXObjectBase_Alloc(int32_t slotCount, uint32_t defaultMemberKind, int32_t objectKind, bool allocateSlots)
{
    if (slotCount < 0)
        slotCount = 0;
    VXObjectBase* object = nullptr;
    if (objectKind >= 0 && objectKind < OBJECT_KIND_COUNT)
        object = TakeRecycled(objectKind, slotCount);
    if (object) {
        // A recycled object is a new one to whoever compares serials.
        object->serial = NextSerial();
        object->slotCount = slotCount;
        object->defaultMemberKind = defaultMemberKind;
        object->next = nullptr;
        object->prev = nullptr;
        object->prototype = nullptr;
        // Hooks of an earlier life would make a plain struct behave as the object it was.
        object->getOwnProperty = nullptr;
        object->deleteProperty = nullptr;
        object->defineOwnProperty = nullptr;
    } else if (objectKind == OBJECT_KIND_STRUCT && !allocateSlots) {
        object = new VXStructObject(slotCount, defaultMemberKind);
    } else {
        object = new VXObjectBase(slotCount, defaultMemberKind);
    }
    object->objectKind = objectKind;
    if (allocateSlots && !object->slots && slotCount > 0) {
        object->slots = static_cast<RValue*>(LX_ALLOC(sizeof(RValue) * uint64_t(slotCount), true));
        object->slotCapacity = slotCount;
    }
    if (object->slots)
        SetSlotKinds(object);
    // Registered last, when kind, links and slots are set, so the collector's table does not show
    // a half-made object.
    object->RegisterWithCollector();
    return object;
}

namespace {

void ReleaseObject(VXObjectBase* object, bool recycle, bool runDispose)
{
    if (!object)
        return;
    // Method objects are deleted outright and never pooled; their dispose method is not looked up.
    if (object->objectKind == OBJECT_KIND_METHOD) {
        GC_RemoveFromTable(object);
        object->tableIndex = -1;
        object->ClearWeakRefs();
        delete object;
        return;
    }
    // Leaves the table before any script code runs, so a collection started by the dispose method
    // does not come upon this object there. The index of -1 also tells the destructor that there
    // is nothing left to remove.
    if (object->tableIndex >= 0) {
        GC_RemoveFromTable(object);
        object->tableIndex = -1;
        object->generation = 0;
    }
    // Runs while prototype and members are still in place, since the lookup of "dispose" needs
    // both.
    if (runDispose)
        VXObjectBase_CallDispose(object);
    object->className = nullptr;
    object->prototype = nullptr;
    object->flags = OBJECT_FLAG_EXTENSIBLE;
    const int32_t kind = object->objectKind;
    object->Free(recycle);
    if (VXObjectBase_IsRecycledKind(kind))
        VXObjectBase_SpliceFreeList(kind, object, object);
}

}  // namespace

void VXObjectBase_Release(VXObjectBase* object, bool recycle)
{
    ReleaseObject(object, recycle, true);
}

void VXObjectBase_ReleaseDisposed(VXObjectBase* object, bool recycle)
{
    ReleaseObject(object, recycle, false);
}

bool VXObjectBase_CallDispose(VXObjectBase* object)
{
    return object->objectKind == OBJECT_KIND_STRUCT && !object->slots && CallDispose(object);
}

// Puts a chain already linked from head to tail in front of the list: splicing A, B before C gives
// A, B, C. A single object is passed as both head and tail.
void VXObjectBase_SpliceFreeList(int32_t kind, VXObjectBase* head, VXObjectBase* tail)
{
    if (kind < 0 || kind >= OBJECT_KIND_COUNT || !head)
        return;
    if constexpr (host::kMemoryMarksFreed) {
        // Marking leaves next readable, so the walk can go on from an object just marked. The tail
        // is marked apart, as the loop stops on reaching it.
        for (VXObjectBase* object = head; object != tail; object = object->next)
            MarkPooled(object);
        MarkPooled(tail);
    }
    VXObjectBase*& first = g_FreeLists[kind];
    tail->next = first;
    if (first)
        first->prev = tail;
    head->prev = nullptr;
    first = head;
}

void VXObjectBase_FreeAllPooled()
{
    for (VXObjectBase*& head : g_FreeLists) {
        while (VXObjectBase* object = head) {
            // The list moves on before the object is deleted, as its link goes with it.
            head = object->next;
            MarkLeftPool(object);
            delete object;
        }
    }
}

// The clock is read after every eighth deletion, counted anew for each list. A list of five
// objects is therefore emptied without a check, even when the deadline has passed.
void VXObjectBase_FreePooledUntil(int64_t deadline)
{
    for (VXObjectBase*& head : g_FreeLists) {
        int deleted = 0;
        while (VXObjectBase* object = head) {
            head = object->next;
            // The loop may stop after any check, so the remaining list is kept well formed with no
            // link back to a deleted object.
            if (head)
                head->prev = nullptr;
            MarkLeftPool(object);
            delete object;
            if (++deleted % kObjectsPerClockCheck == 0 && Timing_Microseconds() > deadline)
                return;
        }
    }
}

int64_t VXObjectBase_FreePooledWithin(int64_t budget)
{
    const int64_t start = Timing_Microseconds();
    VXObjectBase_FreePooledUntil(start + budget);
    // Returns what is left of the budget: 500 with 180 spent gives 320, and an overrun gives 0
    // rather than a negative number.
    return std::max<int64_t>(0, budget - (Timing_Microseconds() - start));
}

void VXObjectBase_PreparePools()
{
    g_StructBlocks.Prepare();
    g_RValuePool.Prepare();
}

int64_t VXObjectBase_StructBlocksFreeBytes()
{
    return g_StructBlocks.FreeBytes();
}

// Enters an unknown name in the name tables and creates a missing member, so the result is never
// null.
RValue* VXObjectBase_FindMemberByName(VXObjectBase* object, const char* name)
{
    return object->GetSlot(Variable_FindOrAllocSlot(object, name));
}

// Null only when the name has no slot id. A known name that this object lacks still gets a new
// cell through GetSlot.
RValue* VXObjectBase_GetMemberByName(VXObjectBase* object, const char* name)
{
    const int32_t slotId = Variable_FindSlot(object, name);
    return slotId < 0 ? nullptr : object->GetSlot(slotId);
}

// Overwrites dst without releasing what it held, so callers pass a fresh cell or a local. Values
// that own their payload go through RValue_CopyPayload; for the others the 64 raw bits are enough.
void RValue_CopyIntoObject(RValue* dst, const RValue* src)
{
    dst->kind = src->kind;
    dst->flags = src->flags;
    if (RValue_Owns(src))
        RValue_CopyPayload(dst, src);
    else
        dst->v64 = src->v64;
}
