// Finding, counting, creating, copying, changing and destroying instances,
// the position and place queries, and the direct entry points compiled code
// calls for destroy, exists and position_meeting.
#include "Files/Code/Arguments.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Collision/Collision_Query.h"
#include "Files/Function/Game/Game_DirectCalls.h"
#include "Files/Function/Game/Game_InstanceResult.h"
#include "Files/Function/Game/Game_Rows.h"
#include "Files/Object/InstanceTarget.h"
#include "Files/Object/Instance_Commands.h"
#include "Files/Object/Instance_Destroy.h"
#include "Files/Object/Instance_Position.h"
#include "Files/Object/Object.h"
#include "Lumbrix/FrameState.h"
#include "Platform/ErrorPrint.h"

namespace {

// The optional fifth argument of the create builtins: a struct whose members the instance gets.
VXObjectBase* CreationStruct(int argc, RValue* args)
{
    // The create rows declare four arguments, so args[4] may be touched only after this check.
    // Leaving the struct out is normal and is not reported.
    if (argc < 5)
        return nullptr;
    // The kind is tested before obj is read, because obj holds a pointer only for an object value.
    // A null object falls through to the error.
    if (RValue_Kind(&args[4]) == VALUE_OBJECT && args[4].obj)
        return args[4].obj;
    Error_Print("argument 5 needs to be a struct");
    return nullptr;
}

// Used by the create builtins, which answer with a ref even on failure. For noone, -4, the low 32
// bits are 0xFFFFFFFC below the tag. Result_SetFoundInstance differs: it gives the real -4 when
// nothing was found.
void SetCreated(RValue& result, const CInstance* instance)
{
    // A failed creation is noone: a ref of -1 would name self to every later call.
    Result_SetInstanceRef(result, instance ? instance->id : INSTANCE_NOONE);
}

void F_InstanceFind(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    const int32_t target = Arg_GetInt32(args, 0);
    const int32_t n = Arg_GetInt32(args, 1);
    // Counting starts at 0, so n = 0 is the first match. A negative n answers noone without a
    // search.
    Result_SetFoundInstance(result, n >= 0 ? Instance_NthOfTarget(self, other, target, n) : nullptr);
}

void F_InstanceExists(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    // The undefined test must stay on the left: it answers 0 before Arg_GetInt32 is asked to
    // convert a value that is no number.
    const bool exists = RValue_Kind(&args[0]) != VALUE_UNDEFINED &&
        LXL_instance_exists(self, other, Arg_GetInt32(args, 0));
    Result_SetReal(result, exists ? 1.0 : 0.0);
}

void F_InstanceNumber(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    const int32_t target = Arg_GetInt32(args, 0);
    // Self and other each name at most one instance, so the answer is 0 or 1 and is worked out
    // here. Command_InstanceNumber receives only the target and could not know which objects are
    // meant.
    if (target == TARGET_SELF || target == TARGET_OTHER) {
        const CInstance* instance = Instance_FromObject(target == TARGET_SELF ? self : other);
        // Null covers a self or other that is no instance; an instance that is no longer live
        // counts as 0 as well.
        Result_SetReal(result, instance && instance->IsLive() ? 1.0 : 0.0);
        return;
    }
    Result_SetReal(result, Command_InstanceNumber(target));
}

void F_InstancePosition(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The null last argument means no list is to be filled; the single instance returned is the
    // answer.
    Result_SetFoundInstance(
        result, Command_InstancePosition(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetInt32(args, 2), nullptr));
}

// Its row declares four arguments: the fifth, ordered, is read only when passed.
void F_InstancePositionList(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    const int32_t target = Arg_GetInt32(args, 2);
    // The argc test guards the read of args[4], which is missing when a script passes only the
    // four declared arguments. The order then stays as found.
    const bool ordered = argc > 4 && Arg_GetBool(args, 4);
    // x and y are used twice, by the query to find instances and by the helper to sort them by
    // distance. The lambda captures by reference, which holds because it runs before this call
    // returns.
    Result_SetListQuery(result, Arg_GetInt32(args, 3), ordered, x, y,
                        [&](CDS_List* found) { Command_InstancePosition(x, y, target, found); });
}

void F_InstanceNearest(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Reading into locals fixes the order in which the arguments are converted; C++ leaves the
    // order open for arguments written inside one call.
    const float x = Arg_GetFloat(args, 0);
    const float y = Arg_GetFloat(args, 1);
    Result_SetFoundInstance(result, Command_InstanceNearest(x, y, Arg_GetInt32(args, 2)));
}

void F_InstanceFurthest(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const float x = Arg_GetFloat(args, 0);
    const float y = Arg_GetFloat(args, 1);
    Result_SetFoundInstance(result, Command_InstanceFurthest(x, y, Arg_GetInt32(args, 2)));
}

void F_InstancePlace(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    // self goes along because the place queries test the calling instance at the given position,
    // while the position queries need only a point.
    Result_SetFoundInstance(
        result,
        Command_InstancePlace(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetInt32(args, 2), nullptr));
}

void F_InstancePlaceList(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    const int32_t target = Arg_GetInt32(args, 2);
    // The row declares all five arguments, so args[4] is read without the argc test that
    // F_InstancePositionList needs.
    Result_SetListQuery(result, Arg_GetInt32(args, 3), Arg_GetBool(args, 4), x, y,
                        [&](CDS_List* found) { Command_InstancePlace(self, x, y, target, found); });
}

void F_InstanceCreateDepth(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    const float x = Arg_GetFloat(args, 0);
    const float y = Arg_GetFloat(args, 1);
    const int32_t depth = Arg_GetInt32(args, 2);
    const int32_t object = Arg_GetInt32(args, 3);
    VXObjectBase* variables = CreationStruct(argc, args);
    // The result already holds noone while the creation runs; SetCreated replaces it once the
    // command has returned.
    Result_SetInstanceRef(result, INSTANCE_NOONE);
    SetCreated(result, Command_CreateInstanceDepth(object, x, y, depth, nullptr, variables));
}

void F_InstanceCreateLayer(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    const float x = Arg_GetFloat(args, 0);
    const float y = Arg_GetFloat(args, 1);
    const int32_t object = Arg_GetInt32(args, 3);
    VXObjectBase* variables = CreationStruct(argc, args);
    Result_SetInstanceRef(result, INSTANCE_NOONE);
    // A layer given as text is looked up by name, anything else is converted to a number: "Walls"
    // takes this branch, 3 the call below. The return keeps a named layer from creating a second
    // instance.
    if (const char* layerName = RValue_Text(&args[2])) {
        SetCreated(result, Command_CreateInstanceLayerName(object, x, y, layerName, nullptr, variables));
        return;
    }
    SetCreated(result, Command_CreateInstanceLayer(object, x, y, Arg_GetInt32(args, 2), nullptr, variables));
}

void F_InstanceCopy(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const bool performEvents = Arg_GetBool(args, 0);
    // A copy that fails answers the real -1, not the noone ref of the create builtins.
    Result_SetReal(result, -1.0);
    if (const CInstance* copy = Command_CopyInstance(self, performEvents))
        Result_SetInstanceRef(result, copy->id);
}

void F_InstanceChange(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const CInstance* instance = Instance_FromObject(self);
    // The pointer tests come first so that flags is read only through an object that is there. The
    // error needs both the managed flag and a read-only depth other than 0.
    if (instance && instance->object && (instance->object->flags & OBJECT_MANAGED) && Rollback_ReadOnlyDepth != 0)
        Error_Print("Unable to change managed object: %s", Rollback_ReadOnlyReason);
    const int32_t object = Arg_GetInt32(args, 0);
    const bool performEvents = Arg_GetBool(args, 1);
    Command_ChangeInstance(self, object, performEvents);
}

void F_InstanceDestroy(RValue&, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args)
{
    // Both arguments are optional. With none, self is destroyed and its event runs; with one, the
    // event still runs; a false second argument leaves the event out.
    const int32_t target = argc >= 1 ? Arg_GetInt32(args, 0) : TARGET_SELF;
    const bool executeEvent = argc >= 2 ? Arg_GetBool(args, 1) : true;
    Instance_Destroy(self, other, target, executeEvent, false);
}

void F_PositionEmpty(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Looks for any instance at the point and turns the answer round: a meeting gives 0, an empty
    // place 1.
    const bool meeting = Command_PositionMeeting(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), TARGET_ALL);
    Result_SetReal(result, meeting ? 0.0 : 1.0);
}

void F_PositionMeeting(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    // Goes through the same entry point as compiled code, so both resolve self and other alike.
    // The result is a bool, while position_empty answers with a real.
    Result_SetBool(
        result, LXL_position_meeting(self, other, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetInt32(args, 2)));
}

void F_PositionDestroy(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Command_PositionDestroy(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1));
}

void F_PositionChange(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const float x = Arg_GetFloat(args, 0);
    const float y = Arg_GetFloat(args, 1);
    const int32_t object = Arg_GetInt32(args, 2);
    Command_PositionChange(x, y, object, Arg_GetBool(args, 3));
}

void F_InstanceIdGet(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    // Reads the built-in variable instance_id as an array, with the script's argument as the
    // index. The getter writes straight into result.
    Variable_BuiltIn_Get(self, Variable_BuiltIn_Find("instance_id"), Arg_GetInt32(args, 0), &result);
}

}  // namespace

// The counterpart of F_InstanceDestroy for compiled code, with args as an array of pointers. The
// defaults, self and event on, are written out in both places and must be kept equal.
void LXL_instance_destroy(VXObjectBase* self, VXObjectBase* other, int32_t argc, RValue** args)
{
    const int32_t target = argc >= 1 ? RValue_GetInt32(args[0]) : TARGET_SELF;
    const bool executeEvent = argc >= 2 ? RValue_GetBool(args[1]) : true;
    Instance_Destroy(self, other, target, executeEvent, false);
}

bool LXL_instance_exists(VXObjectBase* self, VXObjectBase* other, int32_t target)
{
    // A target exists when it has a match number 0. F_InstanceExists relies on this too, after it
    // has sorted out undefined.
    return Instance_NthOfTarget(self, other, target, 0) != nullptr;
}

bool LXL_position_meeting(VXObjectBase* self, VXObjectBase* other, float x, float y, int32_t obj)
{
    // The collision query gets no self or other, so a target that names one of them is first
    // turned into an id.
    return Collision_PositionMeeting(x, y, Instance_TargetId(self, other, obj));
}

namespace {

// The create rows and instance_position_list declare four arguments although a fifth may be read;
// those functions test argc first. instance_destroy takes any count and supplies its own defaults.
const BuiltinRow kGameInstanceRows[] = {
    {"instance_find", F_InstanceFind, 2, 0},
    {"instance_exists", F_InstanceExists, 1, 0},
    {"instance_number", F_InstanceNumber, 1, 0},
    {"instance_position", F_InstancePosition, 3, 0},
    {"instance_position_list", F_InstancePositionList, 4, 0},
    {"instance_nearest", F_InstanceNearest, 3, 0},
    {"instance_furthest", F_InstanceFurthest, 3, 0},
    {"instance_place", F_InstancePlace, 3, 0},
    {"instance_place_list", F_InstancePlaceList, 5, 0},
    {"instance_create_depth", F_InstanceCreateDepth, 4, 0},
    {"instance_create_layer", F_InstanceCreateLayer, 4, 0},
    {"instance_copy", F_InstanceCopy, 1, 0},
    {"instance_change", F_InstanceChange, 2, 0},
    {"instance_destroy", F_InstanceDestroy, BUILTIN_ANY_ARGUMENTS, 0},
    {"position_empty", F_PositionEmpty, 2, 0},
    {"position_meeting", F_PositionMeeting, 3, 0},
    {"position_destroy", F_PositionDestroy, 2, 0},
    {"position_change", F_PositionChange, 4, 0},
    {"instance_id_get", F_InstanceIdGet, 1, 0},
};

}  // namespace

// Only this span leaves the file; the rows and the functions they point to stay in the unnamed
// namespace.
const std::span<const BuiltinRow> g_GameInstanceRows = kGameInstanceRows;
