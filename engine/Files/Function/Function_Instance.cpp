// Creating, destroying, finding, copying and changing instances, and the
// direct entry points compiled code calls for destroy and exists.
#include "Files/Code/Arguments.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Function/Function_GameBuiltins.h"
#include "Files/Function/Function_InstanceRef.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceIterator.h"
#include "Files/Object/Instance_Commands.h"
#include "Files/Object/Instance_Destroy.h"
#include "Files/Object/Instance_Position.h"
#include "Files/Room/Room.h"
#include "Files/Room/Room_Load.h"
#include "Files/Room/Room_Table.h"
#include "Platform/ErrorPrint.h"

namespace {

// The n-th live instance of the target in iteration order, or null.
CInstance* NthAlive(VXObjectBase* self, VXObjectBase* other, int32_t target, int32_t n)
{
    // The iteration visits each object the target stands for, and only live instances use up the
    // count. With n = 2, the first live instance compares 2, the second 1 and the third 0, so the
    // third is returned. A negative n would step away from zero, so callers pass zero or more.
    InstanceIterator it;
    InstanceIterator_Begin(&it, target, self, other, false);
    for (VXObjectBase* object = InstanceIterator_Get(&it); object;
         InstanceIterator_Next(&it), object = InstanceIterator_Get(&it)) {
        CInstance* instance = Instance_FromObject(object);
        // The order of the three tests matters: the decrement runs only once the object has proved
        // to be a live instance, so other objects do not shift the numbering.
        if (instance && instance->IsLive() && n-- == 0)
            return instance;
    }
    return nullptr;
}

// Asks for live instance number 0, so the search stops at the first one and nothing is counted.
bool Exists(VXObjectBase* self, VXObjectBase* other, int32_t target)
{
    return NthAlive(self, other, target, 0) != nullptr;
}

// The optional fifth argument of the create builtins: a struct whose members the instance gets.
VXObjectBase* CreateStruct(int argc, RValue* args)
{
    // Fewer than five arguments means no struct was given, which is allowed and prints nothing.
    if (argc < 5)
        return nullptr;
    // A fifth argument of the wrong kind, or an object value holding null, prints the error and
    // yields null. The callers still go on to create the instance, just without the extra members.
    if (RValue_Kind(&args[4]) == VALUE_OBJECT && args[4].obj)
        return args[4].obj;
    Error_Print("argument 5 needs to be a struct");
    return nullptr;
}

// A found instance, or the real noone.
void SetFound(RValue& result, const CInstance* instance)
{
    // The miss is written as the plain real -4 here, while SetCreated writes a ref whose id is -4.
    // Scripts therefore get a different value kind from a failed search than from a failed
    // creation.
    if (instance)
        Result_SetInstanceRef(result, instance->id);
    else
        RValue_SetReal(&result, INSTANCE_NOONE);
}

void SetCreated(RValue& result, const CInstance* instance)
{
    // A failed creation is noone: a ref of -1 would name self to every later call.
    Result_SetInstanceRef(result, instance ? instance->id : INSTANCE_NOONE);
}

}  // namespace

// The script order is x, y, depth, object, while the command takes the object first. The optional
// struct comes from CreateStruct.
void F_InstanceCreateDepth(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    const float x = Arg_GetFloat(args, 0);
    const float y = Arg_GetFloat(args, 1);
    const int32_t depth = Arg_GetInt32(args, 2);
    const int32_t object = Arg_GetInt32(args, 3);
    VXObjectBase* variables = CreateStruct(argc, args);
    // The result is already a valid noone ref while the command runs, and SetCreated then replaces
    // it with the outcome.
    Result_SetInstanceRef(result, INSTANCE_NOONE);
    SetCreated(result, Command_CreateInstanceDepth(object, x, y, depth, nullptr, variables));
}

// Works like F_InstanceCreateDepth, but the third argument picks a layer either by name or by
// number.
void F_InstanceCreateLayer(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    const float x = Arg_GetFloat(args, 0);
    const float y = Arg_GetFloat(args, 1);
    const int32_t object = Arg_GetInt32(args, 3);
    VXObjectBase* variables = CreateStruct(argc, args);
    Result_SetInstanceRef(result, INSTANCE_NOONE);
    // Text in the argument selects the lookup by name. When RValue_Text gives null, the same
    // argument is read as an integer and passed as the layer's number.
    if (const char* layerName = RValue_Text(&args[2])) {
        SetCreated(result, Command_CreateInstanceLayerName(object, x, y, layerName, nullptr, variables));
        return;
    }
    SetCreated(result, Command_CreateInstanceLayer(object, x, y, Arg_GetInt32(args, 2), nullptr, variables));
}

// Without arguments the target is -1, the calling instance, and the destroy event runs. A second
// argument of false suppresses that event.
void F_InstanceDestroy(RValue&, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args)
{
    const int32_t target = argc >= 1 ? Arg_GetInt32(args, 0) : -1;
    const bool executeEvent = argc >= 2 ? Arg_GetBool(args, 1) : true;
    Instance_Destroy(self, other, target, executeEvent, false);
}

// The entry for compiled code, with the same defaults as F_InstanceDestroy. Its arguments come as
// an array of pointers, so each one is dereferenced and read with the RValue getters instead of
// the Arg ones.
void LXL_instance_destroy(VXObjectBase* self, VXObjectBase* other, int32_t argc, RValue** args)
{
    const int32_t target = argc >= 1 ? RValue_GetInt32(args[0]) : -1;
    const bool executeEvent = argc >= 2 ? RValue_GetBool(args[1]) : true;
    Instance_Destroy(self, other, target, executeEvent, false);
}

void F_InstanceExists(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    // Undefined is answered with 0 before any conversion, so it is never read as a target number.
    const bool exists = RValue_Kind(&args[0]) != VALUE_UNDEFINED && Exists(self, other, Arg_GetInt32(args, 0));
    RValue_SetReal(&result, exists ? 1.0 : 0.0);
}

bool LXL_instance_exists(VXObjectBase* self, VXObjectBase* other, int32_t target)
{
    return Exists(self, other, target);
}

void F_InstanceFind(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    const int32_t target = Arg_GetInt32(args, 0);
    const int32_t n = Arg_GetInt32(args, 1);
    // A negative index gives noone without starting an iteration; zero names the first live
    // instance.
    SetFound(result, n >= 0 ? NthAlive(self, other, target, n) : nullptr);
}

void F_InstanceIdGet(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    // Reads the built-in variable as an array, with the script's argument as the index.
    Variable_BuiltIn_Get(self, Variable_BuiltIn_Find("instance_id"), Arg_GetInt32(args, 0), &result);
}

// Duplicates the calling instance into the current room and returns a ref to the copy. The real -1
// set at the start is what the script gets when there is no room or self is not an instance.
void F_InstanceCopy(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const bool performEvents = Arg_GetBool(args, 0);
    RValue_SetReal(&result, -1.0);
    if (!Room_Current)
        return;
    const CInstance* source = Instance_FromObject(self);
    if (!source) {
        Error_Print("current self is not an instance");
        return;
    }
    // The new id is one above the room's last, and it is stored back before the copy is built.
    // With a last id of 100005 the copy takes 100006, and an instance created by the copy's own
    // events can no longer be given that number.
    const int32_t id = Room_GetLastInstanceId() + 1;
    Room_SetLastInstanceId(id);
    auto* copy = new CInstance(source->x, source->y, id, source->objectIndex, false);
    Instance_CopyFrom(copy, source, true);
    // Set again after the copy so that the new id stands, whatever the copying did to the field.
    copy->id = id;
    // The room puts the copy on its layer afresh; the collision tree holds
    // no entry of the copy, whatever the source's flag says.
    copy->instanceFlags &= ~(INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_IN_COLLISION_TREE);
    Room_Current->AddInstance(copy);
    // The copy is already in the room when its events run, with pre-create before create. The
    // created flag is added only after both have returned.
    if (performEvents) {
        PerformOwnEvent(copy, copy, EVENT_PRE_CREATE, 0);
        PerformOwnEvent(copy, copy, EVENT_CREATE, 0);
        copy->instanceFlags |= INSTANCE_FLAG_CREATED;
    }
    Result_SetInstanceRef(result, copy->id);
}

void F_InstanceChange(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const int32_t object = Arg_GetInt32(args, 0);
    const bool performEvents = Arg_GetBool(args, 1);
    // The change applies to the calling instance; there is no target argument.
    Command_ChangeInstance(self, object, performEvents);
}

void F_InstanceNumber(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    const int32_t target = Arg_GetInt32(args, 0);
    // These two targets depend on the caller, and Command_InstanceNumber receives neither self nor
    // other, so they are resolved here. The count is then 1 for a live instance and 0 for a dead
    // one or for an object that is not an instance.
    if (target == -1 || target == -2) {
        const CInstance* instance = Instance_FromObject(target == -1 ? self : other);
        RValue_SetReal(&result, instance && instance->IsLive() ? 1.0 : 0.0);
        return;
    }
    RValue_SetReal(&result, Command_InstanceNumber(target));
}

void F_InstanceNearest(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const float x = Arg_GetFloat(args, 0);
    const float y = Arg_GetFloat(args, 1);
    // The object to search for is the third argument, after the point. SetFound turns a null
    // answer into noone.
    SetFound(result, Command_InstanceNearest(x, y, Arg_GetInt32(args, 2)));
}

void F_InstanceFurthest(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const float x = Arg_GetFloat(args, 0);
    const float y = Arg_GetFloat(args, 1);
    SetFound(result, Command_InstanceFurthest(x, y, Arg_GetInt32(args, 2)));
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
    // The last argument is the flag for performing events, read after the point and the new
    // object.
    Command_PositionChange(x, y, object, Arg_GetBool(args, 3));
}
