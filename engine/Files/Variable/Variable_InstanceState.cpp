// Identity, flags, depth, layer and alarms of an instance.
#include <cstring>

#include "Files/Code/Arguments.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Collision/CollisionTree.h"
#include "Files/Layer/Layer.h"
#include "Files/Object/Instance_Lists.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room.h"
#include "Files/Variable/Variable_InstanceAccess.h"

namespace {

// These bits lie above the low 32, so OR-ing them over a non-negative 32-bit id leaves the id
// readable in the low half.
constexpr int64_t kStateReferenceBits = 0x7FF8000000000000;

bool Variable_Get_object_index(CInstance* instance, int32_t, RValue* out)
{
    RValue_SetReal(out, instance->objectIndex);
    return true;
}

bool Variable_Get_id(CInstance* instance, int32_t, RValue* out)
{
    // className may be null, so it is tested before strcmp. An object of class "Object" gets the
    // plain real -1 instead of a reference.
    if (instance->className && strcmp(instance->className, "Object") == 0) {
        RValue_SetReal(out, -1.0);
        return true;
    }
    // Id 100001 becomes 0x7FF80000000186A1. Payload, flags and kind are all set by hand because no
    // setter is used for references here.
    out->v64 = int64_t(instance->id) | kStateReferenceBits;
    out->flags = 0;
    out->kind = VALUE_REF;
    return true;
}

bool Variable_Get_sequence_instance(CInstance* instance, int32_t, RValue* out)
{
    if (!instance->sequenceInstance) {
        RValue_SetUndefined(out);
        return true;
    }
    // A temporary that only borrows the pointer: it is never freed here, and RValue_Copy fills the
    // result from it.
    RValue held{};
    held.obj = instance->sequenceInstance;
    held.kind = VALUE_OBJECT;
    RValue_Copy(out, &held);
    return true;
}

bool Variable_Set_drawn_by_sequence(CInstance* instance, int32_t, const RValue* value)
{
    // Goes through Arg_GetBool, treating the value as argument 0, and so does not share the
    // rounding of the flags below.
    Variable_SetFlag(instance, INSTANCE_FLAG_DRAWN_BY_SEQUENCE, Arg_GetBool(value, 0));
    return true;
}

template <uint32_t Flag>
bool Variable_SetRoundedFlag(CInstance* instance, int32_t, const RValue* value)
{
    // Any non-zero rounded value sets the flag: 0.6 and -1 turn it on, while 0.5 rounds to the
    // even 0 and turns it off. Variable_RoundedFlag differs, as it treats -1 as off.
    Variable_SetFlag(instance, Flag, Variable_RoundFloat(Variable_Real(value)) != 0);
    return true;
}

bool Variable_Set_solid(CInstance* instance, int32_t, const RValue* value)
{
    if (Variable_RoundFloat(Variable_Real(value)) != 0) {
        instance->instanceFlags |= INSTANCE_FLAG_SOLID;
        instance->MarkBoundingBoxDirty();
        return true;
    }
    instance->instanceFlags &= ~INSTANCE_FLAG_SOLID;
    const uint32_t objectFlags = instance->object ? instance->object->flags : 0;
    // Being solid is one of several reasons to be in the tree. The instance leaves it only if the
    // tree does not take all objects and its object has neither collision flag; a missing object
    // counts as having none.
    if (!CollisionTree_AllObjects && !(objectFlags & (OBJECT_COLLISIONS | OBJECT_IN_COLLISION_TREE)))
        CollisionTree_RemoveInstance(instance);
    return true;
}

bool Variable_Set_depth(CInstance* instance, int32_t, const RValue* value)
{
    // Narrowed before the comparison because the field is a float: a double 0.1 would never equal
    // its stored form, and every write would queue a change.
    const float depth = float(Variable_Real(value));
    if (depth == instance->depth)
        return true;
    instance->depth = depth;
    // The new depth can be read at once, while the instance is only queued here and not moved.
    InstanceList_AddOnce(&g_DepthChangeList, instance, INSTANCE_PENDING_DEPTH);
    return true;
}

// Layers the room made for a bare depth are not the game's to name.
bool Variable_Get_layer(CInstance* instance, int32_t, RValue* out)
{
    // The layer id is looked up only when the flag says the instance is on a layer, as the field
    // can hold an id that matches none.
    const CLayer* layer = (instance->instanceFlags & INSTANCE_FLAG_ON_LAYER) && Room_Current
        ? Layer_FindByID(Room_Current, instance->layerId)
        : nullptr;
    // No room, no layer and a managed layer all read as -1.
    RValue_SetReal(out, layer && !layer->managed ? instance->layerId : -1);
    return true;
}

bool Variable_Set_layer(CInstance* instance, int32_t, const RValue* value)
{
    const int32_t layerId = Real_ToInt32(Variable_Real(value));
    CRoom* room = Room_Current;
    // Must come before layerId is overwritten, while the field still names the layer being left.
    if (room)
        Layer_RemoveInstance(room, instance);
    // Stored even if the room has no such layer or there is no room. The instance is then added to
    // none.
    instance->layerId = layerId;
    if (CLayer* layer = room ? Layer_FindByID(room, layerId) : nullptr)
        Layer_AddInstance(room, layer, instance);
    return true;
}

// Alarms 0 to 11; any other index, none included, is alarm 0.
int32_t AlarmIndex(int32_t arrayIndex)
{
    // 11 stays 11, while 12 and -1 both become 0, so the alarm calls below get an index within
    // range.
    return arrayIndex >= 0 && arrayIndex < INSTANCE_ALARMS ? arrayIndex : 0;
}

bool Variable_Get_alarm(CInstance* instance, int32_t arrayIndex, RValue* out)
{
    RValue_SetReal(out, instance->GetAlarm(AlarmIndex(arrayIndex)));
    return true;
}

bool Variable_Set_alarm(CInstance* instance, int32_t arrayIndex, const RValue* value)
{
    // The value goes straight to Real_ToInt32, without the round-to-even step of Variable_Round.
    instance->SetAlarm(AlarmIndex(arrayIndex), Real_ToInt32(Variable_Real(value)));
    return true;
}

// Rows with only a getter are read-only. Variables sharing a flag getter can still differ in how
// they are written: solid also updates the collision tree, and visible rounds.
constexpr BuiltinVariableRow kVariableInstanceStateRows[] = {
    InstanceRow<Variable_GetFlag<INSTANCE_FLAG_IN_COLLISION_TREE>>("in_collision_tree"),
    InstanceRow<Variable_Get_object_index>("object_index"),
    InstanceRow<Variable_Get_id>("id"),
    InstanceRow<Variable_Get_alarm, Variable_Set_alarm>("alarm"),
    InstanceRow<Variable_GetFlag<INSTANCE_FLAG_SOLID>, Variable_Set_solid>("solid"),
    InstanceRow<Variable_GetFlag<INSTANCE_FLAG_VISIBLE>, Variable_SetRoundedFlag<INSTANCE_FLAG_VISIBLE>>("visible"),
    InstanceRow<Variable_GetFlag<INSTANCE_FLAG_MANAGED>>("managed"),
    InstanceRow<Variable_GetFlag<INSTANCE_FLAG_PERSISTENT>, Variable_SetRoundedFlag<INSTANCE_FLAG_PERSISTENT>>(
        "persistent"),
    InstanceRow<Variable_GetFloatField<&CInstance::depth>, Variable_Set_depth>("depth"),
    InstanceRow<Variable_Get_layer, Variable_Set_layer>("layer"),
    InstanceRow<Variable_GetFlag<INSTANCE_FLAG_IN_SEQUENCE>>("in_sequence"),
    InstanceRow<Variable_Get_sequence_instance>("sequence_instance"),
    InstanceRow<Variable_GetFlag<INSTANCE_FLAG_DRAWN_BY_SEQUENCE>, Variable_Set_drawn_by_sequence>("drawn_by_sequence"),
};

}  // namespace

BuiltinVariableRows VariableRows_InstanceState()
{
    return RowsOf(kVariableInstanceStateRows);
}
