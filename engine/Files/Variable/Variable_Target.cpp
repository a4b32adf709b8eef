// Reading and writing a variable of the instances a target number selects.
#include "Files/Variable/Variable_Target.h"

#include "Files/Code/GC/GC.h"
#include "Files/Code/VM/VM.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceIterator.h"
#include "Files/Object/InstanceTarget.h"
#include "Files/Object/Instance_Lists.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room.h"
#include "Platform/ErrorPrint.h"

namespace {

// Splits the target numbers: from this value on a number is an instance id, below it an object
// index. 99999 is looked up as an object, 100000 as an instance.
constexpr int32_t kVariableTargetFirstId = 100000;
// Either flag alone makes an instance count as gone.
constexpr uint32_t kGone = INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DESTROY_DEFERRED;

// The instance with the id unless it is deleted or waits for a deferred destroy.
CInstance* FindPresent(int32_t id)
{
    // Tests just the two flags, not IsLive() as the room and object walks do, so an instance
    // reached by id passes a different test from one reached through its object.
    CInstance* instance = Instance_FindById(id);
    return instance && !(instance->instanceFlags & kGone) ? instance : nullptr;
}

// With a slot array the id is a direct index, and the cell comes back whether or not something was
// stored in it; an id outside the array gives null. Objects without slots are searched by member
// id. Nothing is created.
RValue* VariableTarget_FindCell(VXObjectBase* object, int32_t id)
{
    if (object->slots)
        return id >= 0 && id < object->slotCount ? &object->slots[id] : nullptr;
    return object->FindMember(id);
}

// Looks one prototype up and no further. An own cell hides the prototype's even when it holds
// nothing.
RValue* FindOwnOrInherited(VXObjectBase* object, int32_t id)
{
    RValue* cell = VariableTarget_FindCell(object, id);
    if (!cell && object->prototype)
        cell = VariableTarget_FindCell(object->prototype, id);
    return cell;
}

template <typename Visit>
void ForEachLiveMatching(const InstanceList& list, int32_t objectIndex, Visit visit)
{
    // The count is read again at each step, so an instance that visit appends to the list is
    // reached too.
    for (int32_t i = 0; i < list.count; ++i) {
        if (list.items[i]->IsLive() && Instance_IsOfObject(list.items[i], objectIndex))
            visit(list.items[i]);
    }
}

// The live instances of an object: its list, then those that changed into
// it, then (withActivations) those reactivated in this frame.
template <typename Visit>
void ForEachLiveOfObject(const CObject* object, int32_t objectIndex, bool withActivations, Visit visit)
{
    // An unknown object skips just its own list; the change lists are still searched by index.
    // Nothing filters duplicates, so an instance standing in two of the lists is visited twice.
    if (object) {
        for (const ObjectInstanceNode* node = object->allInstances.head; node;) {
            // Read before visit runs, because a visit that writes a variable may unlink this node.
            const ObjectInstanceNode* next = node->next;
            if (node->instance && node->instance->IsLive())
                visit(node->instance);
            node = next;
        }
    }
    ForEachLiveMatching(g_ObjectChangeList, objectIndex, visit);
    if (withActivations)
        ForEachLiveMatching(g_ActivationChangeList, objectIndex, visit);
}

// The visitor cannot stop the walk, so it keeps the first instance and ignores the rest. The
// object's own list therefore wins over the changed instances, and those over the reactivated
// ones.
CInstance* FirstLiveOfObject(int32_t objectIndex)
{
    CInstance* found = nullptr;
    const CObject* object = Object_Find(objectIndex);
    ForEachLiveOfObject(object, objectIndex, true, [&](CInstance* instance) {
        if (!found)
            found = instance;
    });
    return found;
}

bool ReadInstance(CInstance* instance, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite, bool grow)
{
    RValue* cell = FindOwnOrInherited(instance, id);
    // A read that prepares a write needs an array to index into. When neither the instance nor its
    // prototype has the variable, an empty array is made in the instance's own slot, so the
    // prototype is not touched.
    if (!cell && forWrite) {
        cell = instance->GetSlot(id);
        // Releases what the slot held before its fields are overwritten.
        RValue_Free(cell);
        cell->arr = Array_Create();
        cell->flags = 0;
        cell->kind = VALUE_ARRAY;
        // Comes after the array is stored: the collector has to learn that the instance now refers
        // to a new array.
        GC_WriteBarrier(instance, cell->arr);
    }
    return cell && RValue_GetIndexed(out, cell, instance, arrayIndex, forWrite, grow);
}

bool Variable_GetOnInstanceId(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite, bool grow)
{
    // A missing instance is not an error here: true is returned with out untouched, so
    // Variable_GetOnTarget prints nothing and hands on the unset value it stored at the start.
    CInstance* instance = FindPresent(target);
    if (!instance)
        return true;
    return ReadInstance(instance, id, arrayIndex, out, forWrite, grow);
}

bool Variable_GetOnObjectIndex(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite, bool grow)
{
    // Reads from one instance, the first live one, even if it lacks the variable and a later one
    // has it. With no live instance it returns true and leaves out alone, like the read by id.
    CInstance* instance = FirstLiveOfObject(target);
    if (!instance)
        return true;
    return ReadInstance(instance, id, arrayIndex, out, forWrite, grow);
}

// The last live instance of the room that has the variable gives the value.
bool GetOnAll(int32_t id, int32_t arrayIndex, RValue* out, bool forWrite, bool grow)
{
    if (!Room_Current)
        return false;
    bool found = false;
    for (CInstance* instance = Room_Current->activeHead; instance; instance = instance->nextInstance) {
        if (!instance->IsLive())
            continue;
        // Instances without the variable are passed over, and forWrite does not create it for them
        // as ReadInstance would. One successful read is enough for true, and each later one
        // overwrites out.
        RValue* cell = FindOwnOrInherited(instance, id);
        if (cell && RValue_GetIndexed(out, cell, instance, arrayIndex, forWrite, grow))
            found = true;
    }
    return found;
}

// Self is named by the id of the instance the interpreter runs, when it runs one.
int32_t MessageTarget(int32_t target)
{
    if (target != TARGET_SELF || !g_pCurrentVMState || !g_pCurrentVMState->frame)
        return target;
    const VXObjectBase* self = g_pCurrentVMState->frame->self;
    // The frame's self may be a struct; the kind test is what makes the cast to CInstance valid.
    if (!self || self->objectKind != OBJECT_KIND_INSTANCE)
        return target;
    return static_cast<const CInstance*>(self)->id;
}

void ReportFailedRead(int32_t target, int32_t id, int32_t arrayIndex)
{
    // Relies on the flags being cleared before the read, otherwise an earlier failure would pick
    // the message. An index error comes first: index 7 in an array of 3 prints "[7] out of range
    // [3]".
    if (g_ArrayIndexError.failed) {
        Error_Print("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", g_ArrayIndexError.index,
                    g_ArrayIndexError.length, target, id, id, arrayIndex);
    } else if (g_VariableNotFound) {
        Error_Print("Unable to find any instance for object index '%d' name '%s'", target, Object_GetName(target));
    } else {
        Error_Print("Variable Get %d (%d, %d)", MessageTarget(target), id, arrayIndex);
    }
}

// A value target that names no instance or struct: a pointer value
// (PointerValue.h), or a struct value without its object. Numbers name
// instances and objects.
bool NamesNothing(const RValue* target)
{
    const uint32_t kind = RValue_Kind(target);
    return kind == VALUE_PTR || (kind == VALUE_OBJECT && !target->obj);
}

bool WriteArray(CInstance* instance, int32_t id, int32_t arrayIndex, const RValue* value)
{
    // Keeps the instance reachable should a collection run during the write. GetSlot is used
    // rather than a lookup, so the value lands in the instance itself even when the prototype has
    // the variable.
    GCRootScope root(instance);
    RValue_SetIndexed(instance->GetSlot(id), value, instance, arrayIndex);
    return true;
}

}  // namespace

bool Variable_GetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite, bool grow)
{
    // The readers below may leave out untouched and still succeed, and ReportFailedRead chooses
    // its text by the two flags, so all three are reset first.
    RValue_SetUnset(out);
    g_ArrayIndexError.failed = false;
    g_VariableNotFound = false;
    bool found = false;
    // The named targets are compared before the ranges, so they get their own branches whatever
    // range their values lie in.
    if (target == TARGET_ALL) {
        // Without a room the read fails silently, as this return passes by the report at the end.
        if (!Room_Current)
            return false;
        found = GetOnAll(id, arrayIndex, out, forWrite, grow);
    } else if (target == TARGET_GLOBAL) {
        found = g_pGlobalObject && Variable_GetOnObject(g_pGlobalObject, id, arrayIndex, out, forWrite, grow);
    } else if (target == TARGET_NOONE) {
        // Reading from noone succeeds and gives undefined, not the unset value.
        RValue_SetUndefined(out);
        return true;
    } else if (target < 0) {
        found = false;
    } else if (target >= kVariableTargetFirstId) {
        found = Variable_GetOnInstanceId(target, id, arrayIndex, out, forWrite, grow);
    } else {
        found = Variable_GetOnObjectIndex(target, id, arrayIndex, out, forWrite, grow);
    }
    if (!found)
        ReportFailedRead(target, id, arrayIndex);
    return found;
}

bool Variable_SetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, const RValue* value)
{
    // With several instances the result is that of the last write: if the second of three fails
    // and the third succeeds, the caller gets true.
    bool result = false;
    if (target == TARGET_ALL) {
        int32_t written = 0;
        for (CInstance* instance = Room_Current ? Room_Current->activeHead : nullptr; instance;) {
            // Taken before the write, which may run a setter that changes the room's list.
            CInstance* next = instance->nextInstance;
            if (instance->IsLive()) {
                result = Variable_SetOnObject(instance, id, arrayIndex, value);
                ++written;
            }
            instance = next;
        }
        // Also reached without a current room, since the loop then has nothing to walk.
        if (written == 0)
            Error_Print("Unable to find any instance for object index '%d'", TARGET_ALL);
        return result;
    }
    if (target < 0)
        return false;
    if (target >= kVariableTargetFirstId) {
        // Looked up without FindPresent to tell two cases apart: an unknown id is reported, while
        // an instance already being destroyed fails silently.
        CInstance* instance = Instance_FindById(target);
        if (!instance) {
            Error_Print("Unable to find any instance for object index '%d'", target);
            return false;
        }
        if (instance->instanceFlags & kGone)
            return false;
        return Variable_SetOnObject(instance, id, arrayIndex, value);
    }
    const CObject* object = Object_Find(target);
    int32_t written = 0;
    ForEachLiveOfObject(object, target, true, [&](CInstance* instance) {
        result = Variable_SetOnObject(instance, id, arrayIndex, value);
        ++written;
    });
    // Counts attempted writes, not successful ones, so a write that fails on an existing instance
    // does not print this.
    if (written == 0)
        Error_Print("Unable to find any instance for object index '%d' name '%s'", target,
                    object ? Object_GetName(target) : "(null)");
    return result;
}

// Prints no messages, and returns true for all and for any non-negative target even when no
// instance was there to write to.
bool Variable_SetArrayOnTarget(int32_t target, int32_t id, int32_t arrayIndex, const RValue* value)
{
    if (target == TARGET_ALL) {
        for (CInstance* instance = Room_Current ? Room_Current->activeHead : nullptr; instance;) {
            CInstance* next = instance->nextInstance;
            if (instance->IsLive())
                WriteArray(instance, id, arrayIndex, value);
            instance = next;
        }
        return true;
    }
    if (target < 0)
        return false;
    if (target >= kVariableTargetFirstId) {
        if (CInstance* instance = FindPresent(target))
            WriteArray(instance, id, arrayIndex, value);
        return true;
    }
    // Passing false leaves out g_ActivationChangeList, which Variable_SetOnTarget does include.
    ForEachLiveOfObject(Object_Find(target), target, false,
                        [&](CInstance* instance) { WriteArray(instance, id, arrayIndex, value); });
    return true;
}

bool Variable_GetOnValue(const RValue* target, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite, bool grow)
{
    // Must come before the target is used: a struct value without its object would otherwise be
    // passed on as a null object.
    if (NamesNothing(target)) {
        RValue_SetUnset(out);
        Error_Print("Unable to get variable %s from object %p\n", Variable_GetName(0, id), target->ptr);
        return false;
    }
    // The number path resets the flags and reports by itself, so the code below serves structs
    // alone.
    if (RValue_Kind(target) != VALUE_OBJECT)
        return Variable_GetOnTarget(RValue_GetInt32(target), id, arrayIndex, out, forWrite, grow);
    VXObjectBase* object = target->obj;
    g_ArrayIndexError.failed = false;
    g_VariableNotFound = false;
    if (Variable_GetOnObject(object, id, arrayIndex, out, forWrite, grow))
        return true;
    // A struct that is no instance has no object index and appears as -1 in the messages.
    const CInstance* instance = Instance_FromObject(object);
    const int32_t number = instance ? instance->objectIndex : -1;
    if (g_ArrayIndexError.failed) {
        Error_Print("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", g_ArrayIndexError.index,
                    g_ArrayIndexError.length, number, id, id, arrayIndex);
    } else if (g_VariableNotFound) {
        Error_Print("Unable to find any instance for object index '%d' name '%s'", number, Object_GetName(number));
    } else {
        Error_Print("Unable to get variable %s from object %p\n", Variable_GetName(0, id), static_cast<void*>(object));
    }
    return false;
}

// The two paths differ: a struct or instance value goes through Variable_SetOnObject, a number
// through the plain array write, which skips setters.
bool Variable_SetOnValue(const RValue* target, int32_t id, int32_t arrayIndex, const RValue* value)
{
    if (NamesNothing(target))
        return false;
    if (RValue_Kind(target) == VALUE_OBJECT)
        return Variable_SetOnObject(target->obj, id, arrayIndex, value);
    return Variable_SetArrayOnTarget(RValue_GetInt32(target), id, arrayIndex, value);
}

bool Variable_GetOnTargetVM(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite, bool grow)
{
    g_VariableNotFound = false;
    CInstance* instance = nullptr;
    if (target == TARGET_ALL) {
        // Stops at the first live instance whether or not it has the variable, whereas
        // Variable_GetOnTarget takes the last one that has it.
        for (CInstance* i = Room_Current ? Room_Current->activeHead : nullptr; i && !instance; i = i->nextInstance) {
            if (i->IsLive())
                instance = i;
        }
    } else if (target >= kVariableTargetFirstId) {
        instance = FindPresent(target);
    } else if (target >= 0) {
        instance = FirstLiveOfObject(target);
    }
    if (instance)
        return Variable_GetOnObject(instance, id, arrayIndex, out, forWrite, grow);
    // Here a target without an instance is a failure, and the flag lets Variable_GetChecked name
    // the cause.
    g_VariableNotFound = true;
    return false;
}

bool Variable_GetChecked(int32_t target, int32_t id, int32_t arrayIndex, RValue* out)
{
    // Variable_GetOnTargetVM clears the not-found flag but not this one, so a stale index error
    // has to be removed here.
    g_ArrayIndexError.failed = false;
    if (Variable_GetOnTargetVM(target, id, arrayIndex, out, false, false))
        return true;
    ReportFailedRead(target, id, arrayIndex);
    return false;
}
