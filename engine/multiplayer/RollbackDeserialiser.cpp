#include "multiplayer/RollbackDeserialiser.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "Files/AnimCurve/AnimCurve.h"
#include "Files/AnimCurve/AnimCurveManager.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/Method.h"
#include "Files/Code/Value/PointerValue.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Object/Instance.h"
#include "Platform/MemoryManager.h"
#include "multiplayer/RollbackRead.h"
#include "multiplayer/RollbackSerialiser.h"
#include "multiplayer/Rollback_Report.h"

namespace {

constexpr uint64_t kInstanceRefTag = 0x7FF8000000000000ull;
// The least a variable takes: its slot and a kind word.
constexpr int64_t kVariableBytes = 8;
// The class name of the structs a load makes.
constexpr const char* kRestoredClass = "___struct___";

class NestingGuard {
public:
    explicit NestingGuard(RollbackDeserialiser* d) : m_d(d) { ++m_d->depth; }
    ~NestingGuard() { --m_d->depth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    bool TooDeep() const { return m_d->depth > ROLLBACK_MAX_NESTING; }

private:
    RollbackDeserialiser* m_d;
};

bool IsPreferences(const RollbackDeserialiser* d)
{
    return d->mode == RollbackReadMode::Preferences;
}

// What another player's preferences may hold.
bool PreferencesAccept(uint32_t kind)
{
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_UNDEFINED:
    case VALUE_NULL:
    case VALUE_ARRAY:
    case VALUE_OBJECT:
        return true;
    default:
        return false;
    }
}

bool Refuse(RollbackDeserialiser* d, RValue* cell, const char* what, int32_t kind)
{
    Rollback_Report("Preferences can't hold %s %d.", what, kind);
    RValue_SetUndefined(cell);
    return RollbackRead_Fail(d);
}

void Hold(VXObjectBase* container, RValue* cell, VXObjectBase* object)
{
    cell->obj = object;
    if (container && object)
        GC_WriteBarrier(container, object);
}

// A seen tag must name an object of the kind the value holds.
bool Fits(const VXObjectBase* object, int32_t objectKind)
{
    return (object->objectKind == OBJECT_KIND_ARRAY) == (objectKind == OBJECT_KIND_ARRAY);
}

bool ReadSeen(RollbackDeserialiser* d, IBuffer* buffer, VXObjectBase* container, RValue* cell, int32_t objectKind)
{
    const auto refId = RollbackRead<int32_t>(d, buffer);
    if (d->failed)
        return true;
    const auto* entry = d->refs.Find(refId);
    if (!entry || (entry->value && !Fits(entry->value, objectKind))) {
        Rollback_Report("RefID %d has no object (malformed input?).", refId);
        RValue_SetUndefined(cell);
        RollbackRead_Fail(d);
        return true;
    }
    // An object that could not be made reads as undefined wherever it is met.
    if (!entry->value) {
        RValue_SetUndefined(cell);
        return true;
    }
    Hold(container, cell, entry->value);
    if (objectKind == OBJECT_KIND_ARRAY)
        Array_AddRef(cell->arr);
    return true;
}

// A method rebuilt from its function index, bound to the container, then
// given the saved self. A function that no longer exists leaves the cell
// undefined; its saved self is read and dropped.
VXObjectBase* ReadMethodHead(RollbackDeserialiser* d, IBuffer* buffer, VXObjectBase* root, VXObjectBase* container,
                             RValue* cell)
{
    const auto function = RollbackRead<int32_t>(d, buffer);
    const bool hasSelf = RollbackRead<int32_t>(d, buffer) > 0;
    if (d->failed)
        return nullptr;
    RValue made;
    RValue_SetUndefined(&made);
    RValue index;
    RValue_SetReal(&index, function);
    Method_Create(made, &index, container);
    CScriptRef* method = Method_FromValue(&made);
    if (!method) {
        RValue_SetUndefined(cell);
        RValue dropped;
        RValue_SetUndefined(&dropped);
        if (hasSelf)
            RollbackDeserialiser_ReadValue(d, buffer, root, nullptr, &dropped);
        RValue_Free(&dropped);
        return nullptr;
    }
    Hold(container, cell, method);
    RValue_Free(&method->boundSelf);
    if (!hasSelf) {
        RValue_SetUnset(&method->boundSelf);
        return method;
    }
    RValue_SetUndefined(&method->boundSelf);
    GCRootScope held(method);
    RollbackDeserialiser_ReadValue(d, buffer, root, method, &method->boundSelf);
    return method;
}

// The saved object of the RefID is this one.
bool SavedAs(const RollbackDeserialiser* d, int32_t refId, const VXObjectBase* object)
{
    if (!object || refId < 0 || size_t(refId) >= d->savedObjects.size())
        return false;
    const RollbackSavedObject& saved = d->savedObjects[size_t(refId)];
    return saved.object == object && saved.serial == object->serial;
}

// The element at the cursor is a scalar that the item holds as a read would
// make it; the element is consumed either way.
bool SameScalar(RollbackDeserialiser* d, IBuffer* buffer, const RValue* item)
{
    const auto word = RollbackRead<uint32_t>(d, buffer);
    if (d->failed || item->kind != word || item->flags != 0)
        return false;
    switch (word & KIND_MASK) {
    case VALUE_REAL:
    case VALUE_BOOL:
    case VALUE_INT64:
        return RollbackRead<int64_t>(d, buffer) == item->v64 && !d->failed;
    case VALUE_INT32:
        return RollbackRead<int32_t>(d, buffer) == item->v32 && !d->failed;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return true;
    default:
        return false;
    }
}

// A new array of the save that is still the one the cell held, unowned and
// holding the saved scalars, is kept as it is: arrays are copied on write,
// so no holder can tell it from a new one. Otherwise the cursor goes back.
bool KeepArray(RollbackDeserialiser* d, IBuffer* buffer, VXObjectBase* previous, RValue* cell)
{
    if (!previous || previous->objectKind != OBJECT_KIND_ARRAY || d->savedObjects.empty())
        return false;
    auto* array = static_cast<RefDynamicArrayOfRValue*>(previous);
    if (array->owner || array->arrayFlags)
        return false;
    const int32_t start = buffer->cursor;
    bool same = RollbackRead<uint8_t>(d, buffer) == ROLLBACK_REF_NEW;
    const auto refId = RollbackRead<int32_t>(d, buffer);
    same = same && SavedAs(d, refId, array) && RollbackRead<int32_t>(d, buffer) == array->length;
    for (int32_t i = 0; same && i < array->length; ++i)
        same = SameScalar(d, buffer, &array->items[i]);
    if (!same || d->failed) {
        buffer->cursor = start;
        d->failed = false;
        return false;
    }
    // The cell holds again what it held.
    cell->arr = array;
    Array_AddRef(array);
    d->refs.Insert(refId, array);
    return true;
}

bool ReadArray(RollbackDeserialiser* d, IBuffer* buffer, VXObjectBase* root, VXObjectBase* container, RValue* cell,
               VXObjectBase* previous)
{
    if (KeepArray(d, buffer, previous, cell))
        return true;
    VXObjectBase* made = nullptr;
    if (RollbackDeserialiser_ReadRef(d, buffer, root, container, cell, OBJECT_KIND_ARRAY, &made))
        return !d->failed;
    auto* array = static_cast<RefDynamicArrayOfRValue*>(made);
    // Every element takes at least its kind word.
    const int32_t length = RollbackRead_Count(d, buffer, 4);
    if (d->failed || !Array_Resize(array, length))
        return RollbackRead_Fail(d);
    for (int32_t i = 0; i < length; ++i) {
        if (!RollbackDeserialiser_ReadValue(d, buffer, root, array, &array->items[i]))
            return false;
    }
    return true;
}

bool ReadReference(RollbackDeserialiser* d, IBuffer* buffer, RValue* cell)
{
    auto id = RollbackRead<int32_t>(d, buffer);
    if (d->failed) {
        RValue_SetUndefined(cell);
        return false;
    }
    const auto saved = int32_t(d->instanceIds.size());
    if (saved > 0) {
        if (id >= 0 && id < saved)
            id = d->instanceIds[size_t(id)];
        else
            Rollback_Report(
                "Instance mapping is enabled but we tried to deserialise an out of range index. %d is not in [0, %d].",
                id, saved);
    }
    cell->v64 = int64_t(kInstanceRefTag | uint32_t(id));
    return true;
}

bool ReadInstanceValue(RollbackDeserialiser* d, IBuffer* buffer, VXObjectBase* root, VXObjectBase* container,
                       RValue* cell)
{
    const auto id = RollbackRead<int32_t>(d, buffer);
    const auto objectIndex = RollbackRead<int32_t>(d, buffer);
    if (d->failed)
        return false;
    if (id == -1) {
        Hold(container, cell, root);
        return true;
    }
    if (CInstance* found = Instance_FindById(id)) {
        Hold(container, cell, found);
        return true;
    }
    d->pending.push_back({cell, container, id, objectIndex});
    return true;
}

// Where the variables of an object that could not be made are read, to be dropped.
VXObjectBase* Scratch(int32_t objectKind)
{
    switch (objectKind) {
    case OBJECT_KIND_ANIMCURVE:
        return new CAnimCurve();
    case OBJECT_KIND_ANIMCURVE_CHANNEL:
        return new CAnimCurveChannel();
    case OBJECT_KIND_ANIMCURVE_POINT:
        return new CCurvePoint();
    default:
        return VXObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    }
}

bool ReadBody(RollbackDeserialiser* d, IBuffer* buffer, VXObjectBase* object)
{
    switch (object->objectKind) {
    case OBJECT_KIND_ANIMCURVE:
        return RollbackDeserialiser_ReadCurve(d, buffer, static_cast<CAnimCurve*>(object));
    case OBJECT_KIND_ANIMCURVE_CHANNEL:
        return RollbackDeserialiser_ReadCurveChannel(d, buffer, static_cast<CAnimCurveChannel*>(object));
    case OBJECT_KIND_ANIMCURVE_POINT:
        return RollbackDeserialiser_ReadCurvePoint(d, buffer, static_cast<CCurvePoint*>(object));
    default:
        return true;
    }
}

// A struct that a load may restore in place: the object the save gave this
// RefID, still held where the save found it, and still a plain struct.
bool StillSaved(const RollbackDeserialiser* d, int32_t refId, const VXObjectBase* previous)
{
    if (!SavedAs(d, refId, previous))
        return false;
    if (previous->objectKind != OBJECT_KIND_STRUCT || previous->slots)
        return false;
    if (previous->flags & (OBJECT_FLAG_DISPOSED | OBJECT_FLAG_CONSTRUCTOR))
        return false;
    const char* name = previous->className;
    return name && (strcmp(name, kRestoredClass) == 0 || strcmp(name, "Object") == 0);
}

// The struct as a load makes one; its members follow.
void ResetAsRestored(VXObjectBase* object)
{
    object->SetupAsStruct();
    object->className = kRestoredClass;
}

// The commonest value, a real or a bool, read straight into the cell as
// ReadValue would read it; false, with nothing read, for any other.
bool ReadNumber(RollbackDeserialiser* d, IBuffer* buffer, RValue* cell)
{
    if (d->depth >= ROLLBACK_MAX_NESTING || RollbackRead_Left(buffer) < 12)
        return false;
    const uint8_t* at = buffer->data + buffer->cursor;
    uint32_t word = 0;
    memcpy(&word, at, 4);
    const uint32_t kind = word & KIND_MASK;
    if (kind != VALUE_REAL && kind != VALUE_BOOL)
        return false;
    RValue_Free(cell);
    memcpy(&cell->real, at + 4, 8);
    cell->flags = 0;
    cell->kind = IsPreferences(d) ? kind : word;
    buffer->cursor += 12;
    return true;
}

// The cell GetSlot gives, found without its calls where the member map
// already holds the slot, as it does when a state is loaded over itself.
RValue* SlotCell(VXObjectBase* object, int32_t slot)
{
    if (!object->slots && object->members) {
        if (const auto* entry = object->members->Find(slot))
            return entry->value;
    }
    return object->GetSlot(slot);
}

// Reads up to count pairs whose values are reals or bools, each straight into
// its cell as ReadPair would, stopping at the first pair of another kind or
// one the bytes left cannot hold. The slots read go to slots when given.
int32_t ReadNumberRun(RollbackDeserialiser* d, IBuffer* buffer, VXObjectBase* object, int32_t count,
                      std::vector<int32_t>* slots)
{
    constexpr int64_t kPairBytes = 16;
    if (d->failed || d->depth >= ROLLBACK_MAX_NESTING || RollbackRead_Left(buffer) < kPairBytes)
        return 0;
    const uint8_t* const start = buffer->data + buffer->cursor;
    const uint8_t* at = start;
    const uint8_t* const end = at + RollbackRead_Left(buffer);
    const bool preferences = IsPreferences(d);
    int32_t read = 0;
    for (; read < count && end - at >= kPairBytes; ++read, at += kPairBytes) {
        int32_t slot = 0;
        uint32_t word = 0;
        memcpy(&slot, at, 4);
        memcpy(&word, at + 4, 4);
        const uint32_t kind = word & KIND_MASK;
        if (kind != VALUE_REAL && kind != VALUE_BOOL)
            break;
        RValue* cell = SlotCell(object, slot);
        RValue_Free(cell);
        memcpy(&cell->real, at + 8, 8);
        cell->flags = 0;
        cell->kind = preferences ? kind : word;
        if (slots)
            slots->push_back(slot);
    }
    buffer->cursor += int32_t(at - start);
    return read;
}

// A value whose seen tag names the array or object its cell holds already:
// reading it would leave the cell as it is, so its bytes are passed over and
// only the container's link is recorded again. False, with nothing read, for
// any other value.
bool KeepHeld(RollbackDeserialiser* d, IBuffer* buffer, VXObjectBase* container, RValue* cell)
{
    const uint32_t kind = RValue_Kind(cell);
    if ((kind != VALUE_ARRAY && kind != VALUE_OBJECT) || cell->flags != 0 || IsPreferences(d) ||
        d->depth >= ROLLBACK_MAX_NESTING)
        return false;
    // The kind word and, for an object, its is-null flag and object kind;
    // then the tag and the RefID.
    const int32_t head = kind == VALUE_ARRAY ? 4 : 12;
    const int32_t size = head + 5;
    if (RollbackRead_Left(buffer) < size)
        return false;
    const uint8_t* at = buffer->data + buffer->cursor;
    uint32_t word = 0;
    memcpy(&word, at, 4);
    int32_t isNull = 0;
    int32_t objectKind = OBJECT_KIND_ARRAY;
    if (kind == VALUE_OBJECT) {
        memcpy(&isNull, at + 4, 4);
        memcpy(&objectKind, at + 8, 4);
    }
    int32_t refId = 0;
    memcpy(&refId, at + head + 1, 4);
    const VXObjectBase* held = kind == VALUE_ARRAY ? static_cast<VXObjectBase*>(cell->arr) : cell->obj;
    if (word != cell->kind || isNull != 0 || objectKind == OBJECT_KIND_INSTANCE || at[head] != ROLLBACK_REF_SEEN ||
        !held)
        return false;
    const auto* entry = d->refs.Find(refId);
    if (!entry || entry->value != held || !Fits(held, objectKind))
        return false;
    buffer->cursor += size;
    if (container)
        GC_WriteBarrier(container, entry->value);
    return true;
}

// One (slot, value) pair; the value the cell held is let go once the new one
// is read, so that a struct it held may be read into in place.
bool ReadPair(RollbackDeserialiser* d, IBuffer* buffer, VXObjectBase* root, VXObjectBase* object, int32_t* slot)
{
    *slot = RollbackRead<int32_t>(d, buffer);
    if (d->failed)
        return false;
    RValue* cell = SlotCell(object, *slot);
    if (ReadNumber(d, buffer, cell) || KeepHeld(d, buffer, object, cell))
        return true;
    RValue held = *cell;
    RValue_SetUndefined(cell);
    const uint32_t heldKind = RValue_Kind(&held);
    VXObjectBase* previous = nullptr;
    if (heldKind == VALUE_OBJECT)
        previous = held.obj;
    else if (heldKind == VALUE_ARRAY)
        previous = held.arr;
    d->previous = previous;
    // The previous object stays a root while the read may still take it.
    GCRoot_Push(object);
    if (previous)
        GCRoot_Push(previous);
    const bool read = RollbackDeserialiser_ReadValue(d, buffer, root, object, cell);
    GCRoot_Pop(previous ? 2 : 1);
    d->previous = nullptr;
    RValue_Free(&held);
    return read;
}

// Members that the saved struct did not have go, as a new struct would lack them.
void DropUnread(VXObjectBase* object, std::span<int32_t> read)
{
    if (!object->members)
        return;
    std::sort(read.begin(), read.end());
    std::vector<int32_t> gone;
    for (const auto& entry : *object->members) {
        if (RValue_Kind(entry.value) != VALUE_UNSET && !std::binary_search(read.begin(), read.end(), entry.key))
            gone.push_back(entry.key);
    }
    for (int32_t slot : gone) {
        RValue* cell = object->members->Find(slot)->value;
        RValue_Free(cell);
        RValue_SetUndefined(cell);
        object->members->Remove(slot);
        RValuePool_ReturnCell(cell, nullptr);
    }
}

// Count pairs into the object, runs of reals and bools straight into their
// cells; the slots read go to slots when given. False at the first that fails.
bool ReadPairs(RollbackDeserialiser* d, IBuffer* buffer, VXObjectBase* root, VXObjectBase* object, int32_t count,
               std::vector<int32_t>* slots)
{
    for (int32_t i = 0; i < count;) {
        i += ReadNumberRun(d, buffer, object, count - i, slots);
        if (i == count)
            break;
        int32_t slot = 0;
        if (!ReadPair(d, buffer, root, object, &slot))
            return false;
        if (slots)
            slots->push_back(slot);
        ++i;
    }
    return !d->failed;
}

// Every member of the map was read: the slots read, each once (the writer
// puts them in ascending order), are as many as the map's members.
bool ReadEveryMember(const VXObjectBase* object, std::span<const int32_t> read)
{
    if (!object->members || size_t(object->members->count) != read.size())
        return false;
    return std::adjacent_find(read.begin(), read.end(), std::greater_equal<int32_t>()) == read.end();
}

// The saved members into a struct restored in place; the slots read stack
// up above those of the structs that hold it.
bool ReadMembersInPlace(RollbackDeserialiser* d, IBuffer* buffer, VXObjectBase* root, VXObjectBase* object,
                        int32_t count)
{
    const size_t first = d->readSlots.size();
    const bool read = ReadPairs(d, buffer, root, object, count, &d->readSlots);
    if (read && !ReadEveryMember(object, std::span<const int32_t>(d->readSlots).subspan(first)))
        DropUnread(object, std::span<int32_t>(d->readSlots).subspan(first));
    d->readSlots.resize(first);
    return read;
}

// The tag of an object value; previous is what the cell held, which a new
// struct of the save is read into when it is the very object saved.
bool ReadRefInto(RollbackDeserialiser* d, IBuffer* buffer, VXObjectBase* root, VXObjectBase* container, RValue* cell,
                 int32_t objectKind, VXObjectBase* previous, VXObjectBase** made, bool* inPlace)
{
    *made = nullptr;
    *inPlace = false;
    const auto tag = RollbackRead<uint8_t>(d, buffer);
    if (d->failed) {
        RValue_SetUndefined(cell);
        return true;
    }
    switch (tag) {
    case ROLLBACK_REF_NEW: {
        const auto refId = RollbackRead<int32_t>(d, buffer);
        if (d->failed) {
            RValue_SetUndefined(cell);
            return true;
        }
        if (objectKind == OBJECT_KIND_STRUCT && StillSaved(d, refId, previous)) {
            // The cell holds again what it held: the collector has seen the link.
            *made = previous;
            *inPlace = true;
            cell->obj = previous;
            ResetAsRestored(previous);
        } else if (objectKind == OBJECT_KIND_METHOD) {
            *made = ReadMethodHead(d, buffer, root, container, cell);
        } else {
            *made = RollbackDeserialiser_CreateObject(d, cell, objectKind, container);
        }
        d->refs.Insert(refId, *made);
        return false;
    }
    case ROLLBACK_REF_SEEN:
        return ReadSeen(d, buffer, container, cell, objectKind);
    case ROLLBACK_REF_ROOT:
        // Only objects stand for the root, which is an instance.
        if (objectKind == OBJECT_KIND_ARRAY || IsPreferences(d))
            break;
        Hold(container, cell, root);
        return true;
    case ROLLBACK_REF_NULL:
        *made = RollbackDeserialiser_CreateObject(d, cell, objectKind, container);
        return false;
    default:
        break;
    }
    Rollback_Report("Invalid ReferenceKind %d (malformed input?).", int32_t(tag));
    RValue_SetUndefined(cell);
    RollbackRead_Fail(d);
    return true;
}

bool ReadObjectInto(RollbackDeserialiser* d, IBuffer* buffer, VXObjectBase* root, VXObjectBase* container, RValue* cell,
                    VXObjectBase* previous)
{
    const bool isNull = RollbackRead<int32_t>(d, buffer) > 0;
    const auto objectKind = isNull ? OBJECT_KIND_STRUCT : RollbackRead<int32_t>(d, buffer);
    if (d->failed) {
        RValue_SetUndefined(cell);
        return false;
    }
    // A struct value holds an object: a null one reads as undefined.
    if (isNull) {
        RValue_SetUndefined(cell);
        return true;
    }
    if (IsPreferences(d) && objectKind != OBJECT_KIND_STRUCT)
        return Refuse(d, cell, "an object of kind", objectKind);
    if (objectKind == OBJECT_KIND_INSTANCE)
        return ReadInstanceValue(d, buffer, root, container, cell);
    VXObjectBase* made = nullptr;
    bool inPlace = false;
    if (ReadRefInto(d, buffer, root, container, cell, objectKind, previous, &made, &inPlace))
        return !d->failed;
    VXObjectBase* target = made ? made : Scratch(objectKind);
    if (!ReadBody(d, buffer, target))
        return false;
    const int32_t count = RollbackRead_Count(d, buffer, kVariableBytes);
    if (inPlace)
        return ReadMembersInPlace(d, buffer, root, target, count);
    return RollbackDeserialiser_ReadVariables(d, buffer, root, target, count);
}

}  // namespace

void RollbackDeserialiser_Init(RollbackDeserialiser* d, std::span<const int32_t> instanceIds, RollbackReadMode mode)
{
    d->instanceIds.assign(instanceIds.begin(), instanceIds.end());
    d->refs.Clear();
    d->pending.clear();
    d->savedObjects = {};
    d->previous = nullptr;
    d->readSlots.clear();
    d->mode = mode;
    d->depth = 0;
    d->failed = false;
}

void RollbackDeserialiser_Destroy(RollbackDeserialiser* d)
{
    d->instanceIds.clear();
    d->refs.Clear();
    d->pending.clear();
    d->savedObjects = {};
    d->previous = nullptr;
    d->readSlots.clear();
}

char* RollbackRead_Text(RollbackDeserialiser* d, IBuffer* buffer)
{
    const int64_t left = RollbackRead_Left(buffer);
    if (d->failed || left == 0) {
        RollbackRead_Fail(d);
        return nullptr;
    }
    const char* start = reinterpret_cast<const char*>(buffer->data + buffer->cursor);
    const auto* zero = static_cast<const char*>(memchr(start, 0, size_t(left)));
    if (!zero) {
        RollbackRead_Fail(d);
        return nullptr;
    }
    const int64_t length = zero - start;
    auto* copy = static_cast<char*>(LX_ALLOC(uint64_t(length) + 1, false));
    memcpy(copy, start, size_t(length) + 1);
    buffer->cursor += int32_t(length + 1);
    return copy;
}

bool RollbackDeserialiser_ReadValue(RollbackDeserialiser* d, IBuffer* buffer, VXObjectBase* root,
                                    VXObjectBase* container, RValue* cell)
{
    VXObjectBase* previous = std::exchange(d->previous, nullptr);
    RValue_SetUndefined(cell);
    const NestingGuard nesting(d);
    if (nesting.TooDeep()) {
        Rollback_Report("Values nested more than %d deep (malformed input?).", ROLLBACK_MAX_NESTING);
        return RollbackRead_Fail(d);
    }
    const auto word = RollbackRead<uint32_t>(d, buffer);
    if (d->failed)
        return false;
    const uint32_t kind = word & KIND_MASK;
    if (IsPreferences(d) && !PreferencesAccept(kind))
        return Refuse(d, cell, "a value of kind", int32_t(kind));
    // Marks above the kind belong to the writer's own tables.
    const uint32_t stored = IsPreferences(d) ? kind : word;
    cell->kind = stored;
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
        cell->real = RollbackRead<double>(d, buffer);
        break;
    case VALUE_STRING: {
        char* text = RollbackRead_Text(d, buffer);
        if (!text) {
            RValue_SetUndefined(cell);
            return false;
        }
        RValue_SetStringAdopt(cell, text);
        cell->kind = stored;
        break;
    }
    case VALUE_PTR:
        PointerValue_SetFromBytes(cell, RollbackRead<uint64_t>(d, buffer), stored);
        break;
    case VALUE_INT64:
        cell->v64 = int64_t(RollbackRead<uint64_t>(d, buffer));
        break;
    case VALUE_INT32:
        cell->v32 = RollbackRead<int32_t>(d, buffer);
        break;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        break;
    case VALUE_ARRAY:
        return ReadArray(d, buffer, root, container, cell, previous);
    case VALUE_OBJECT:
        return ReadObjectInto(d, buffer, root, container, cell, previous);
    case VALUE_REF:
        return ReadReference(d, buffer, cell);
    default:
        // The writer wrote the kind word alone.
        Rollback_Report("Invalid RValue in deserialisation.");
        RValue_SetUndefined(cell);
        return true;
    }
    if (d->failed)
        RValue_SetUndefined(cell);
    return !d->failed;
}

bool RollbackDeserialiser_ReadRef(RollbackDeserialiser* d, IBuffer* buffer, VXObjectBase* root, VXObjectBase* container,
                                  RValue* cell, int32_t objectKind, VXObjectBase** made)
{
    bool inPlace = false;
    return ReadRefInto(d, buffer, root, container, cell, objectKind, nullptr, made, &inPlace);
}

VXObjectBase* RollbackDeserialiser_CreateObject(RollbackDeserialiser*, RValue* cell, int32_t objectKind,
                                                VXObjectBase* container)
{
    VXObjectBase* object = nullptr;
    switch (objectKind) {
    case OBJECT_KIND_STRUCT:
        object = VXObjectBase_Alloc(g_VarInstanceCount, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        ResetAsRestored(object);
        break;
    case OBJECT_KIND_ARRAY:
        // Only an array value holds an array.
        if (RValue_Kind(cell) == VALUE_ARRAY)
            object = Array_Create();
        break;
    case OBJECT_KIND_ANIMCURVE:
        object = AnimCurveManager_Create();
        break;
    case OBJECT_KIND_ANIMCURVE_CHANNEL:
        object = new CAnimCurveChannel();
        break;
    case OBJECT_KIND_ANIMCURVE_POINT:
        object = new CCurvePoint();
        break;
    default:
        break;
    }
    if (!object) {
        Rollback_Report("No idea how to create OBJECT_KIND=%d.", objectKind);
        RValue_SetUndefined(cell);
        return nullptr;
    }
    Hold(container, cell, object);
    return object;
}

bool RollbackDeserialiser_ReadObject(RollbackDeserialiser* d, IBuffer* buffer, VXObjectBase* root,
                                     VXObjectBase* container, RValue* cell)
{
    return ReadObjectInto(d, buffer, root, container, cell, nullptr);
}

bool RollbackDeserialiser_ReadVariable(RollbackDeserialiser* d, IBuffer* buffer, VXObjectBase* root,
                                       VXObjectBase* object)
{
    int32_t slot = 0;
    return ReadPair(d, buffer, root, object, &slot);
}

bool RollbackDeserialiser_ReadVariables(RollbackDeserialiser* d, IBuffer* buffer, VXObjectBase* root,
                                        VXObjectBase* object, int32_t count)
{
    return ReadPairs(d, buffer, root, object, count, nullptr);
}
