/*
 * Collects the ids of the live managed instances, then follows the variables of the persistent
 * ones through arrays and structs and warns about each reference to an id outside that set.
 * RollbackRefCheck_Init has to run before a walk, as it empties both maps and fills the known ids.
 * Variables and values call each other recursively, and the visited map, shared by the walks of
 * one check, opens each container only once.
 */
#include "multiplayer/RollbackRefCheck.h"

#include <vector>

#include "Files/Code/Value/Array.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Object/Instance.h"
#include "Platform/Console.h"
#include "multiplayer/RollbackSerialiser.h"

namespace {

const char* VariableName(int32_t id)
{
    const char* name = Variable_GetName(-1, id);
    return name ? name : "<unknown variable>";
}

}  // namespace

void RollbackRefCheck_Init(RollbackRefCheck* check, std::span<CInstance* const> instances)
{
    check->visited.Clear();
    check->known.Clear();
    for (const CInstance* instance : instances)
        check->known.Insert(instance->id, true);
}

void RollbackRefCheck_WalkInstance(RollbackRefCheck* check, CInstance* instance)
{
    if (instance->members)
        RollbackRefCheck_WalkVariables(check, instance, instance->members);
}

void RollbackRefCheck_WalkVariables(RollbackRefCheck* check, CInstance* instance, const MemberMap* variables)
{
    for (const auto& entry : *variables) {
        if (RValue_Kind(entry.value) != VALUE_UNSET)
            RollbackRefCheck_WalkValue(check, instance, entry.key, entry.value);
    }
}

void RollbackRefCheck_WalkValue(RollbackRefCheck* check, CInstance* instance, int32_t variableId, const RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_ARRAY: {
        RefDynamicArrayOfRValue* array = value->arr;
        if (!array || RollbackRefCheck_IsVisited(check, instance, array))
            return;
        // Entered before the elements are walked, so an array that holds itself is found visited
        // and the recursion ends.
        check->visited.Insert(array, true);
        for (int32_t i = 0; i < array->length; ++i)
            RollbackRefCheck_WalkValue(check, instance, variableId, &array->items[i]);
        return;
    }
    case VALUE_OBJECT: {
        VXObjectBase* object = value->obj;
        // An instance held as an object is not opened from here; the loop over the persistent
        // instances decides which ones are walked.
        if (!object || object->objectKind == OBJECT_KIND_INSTANCE ||
            RollbackRefCheck_IsVisited(check, instance, object))
            return;
        check->visited.Insert(object, true);
        if (object->members)
            RollbackRefCheck_WalkVariables(check, instance, object->members);
        return;
    }
    case VALUE_REF:
        // Only the low 32 bits are the id: 0x0000000100000064 looks up 100.
        if (!check->known.Find(int32_t(uint32_t(value->v64))))
            g_pDebugConsole->Output(
                "Warning! Object referenced in variable '%s' does not exist in the current room. Likely caused by "
                "creating the object in a different room. This reference will be replaced with 'undefined' in "
                "Rollback state.\n",
                VariableName(variableId));
        return;
    default:
        return;
    }
}

bool RollbackRefCheck_IsVisited(const RollbackRefCheck* check, const CInstance* instance, const VXObjectBase* object)
{
    // The walked instance is never entered in the visited map, so it is told by its address.
    return object == instance || check->visited.Find(object) != nullptr;
}

void Rollback_CheckInstanceReferences()
{
    std::vector<CInstance*> instances;
    Rollback_LiveManagedInstances(&instances);
    RollbackRefCheck check;
    RollbackRefCheck_Init(&check, instances);
    for (CInstance* instance : instances) {
        // The known ids cover all instances of the list, persistent or not, so a persistent
        // instance may refer to a non-persistent one without a warning.
        if (instance->instanceFlags & INSTANCE_FLAG_PERSISTENT)
            RollbackRefCheck_WalkInstance(&check, instance);
    }
}
