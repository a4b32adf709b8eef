// Deactivating and reactivating instances: by object, all at once, or by a
// rectangle of the room.
#include "Files/Code/Arguments.h"
#include "Files/Function/Game/Game_Rows.h"
#include "Files/Object/Instance_Activation.h"

namespace {

// x, y, width and height.
InstanceRegion RegionArgs(const RValue* args)
{
    const float left = Arg_GetFloat(args, 0), top = Arg_GetFloat(args, 1);
    // Turns position and size into edges: 10, 20, 30, 40 becomes left 10, top 20, right 40, bottom
    // 60.
    return {left, top, left + Arg_GetFloat(args, 2), top + Arg_GetFloat(args, 3)};
}

void F_InstanceDeactivateAll(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    Instance_DeactivateAll(self, Arg_GetBool(args, 0));
}

void F_InstanceDeactivateObject(RValue&, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    // Both self and other are passed on along with the object number, unlike in the other
    // deactivating calls, which pass self alone.
    Instance_DeactivateObject(self, other, Arg_GetInt32(args, 0));
}

void F_InstanceDeactivateRegion(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const InstanceRegion region = RegionArgs(args);
    // Read after the four region numbers; the second flag exists for deactivation only.
    const bool inside = Arg_GetBool(args, 4), notme = Arg_GetBool(args, 5);
    Instance_DeactivateRegion(self, region, inside, notme);
}

void F_InstanceActivateAll(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Instance_ActivateAll();
}

void F_InstanceActivateObject(RValue&, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    Instance_ActivateObject(self, other, Arg_GetInt32(args, 0));
}

void F_InstanceActivateRegion(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const InstanceRegion region = RegionArgs(args);
    // Takes one flag and no self, so the calling instance plays no part in the choice.
    Instance_ActivateRegion(region, Arg_GetBool(args, 4));
}

// Script name, handler, and an argument count that matches the highest index the handler reads.
// Change the count together with the handler.
const BuiltinRow kGameActivationRows[] = {
    {"instance_deactivate_all", F_InstanceDeactivateAll, 1, 0},
    {"instance_deactivate_object", F_InstanceDeactivateObject, 1, 0},
    {"instance_deactivate_region", F_InstanceDeactivateRegion, 6, 0},
    {"instance_activate_all", F_InstanceActivateAll, 0, 0},
    {"instance_activate_object", F_InstanceActivateObject, 1, 0},
    {"instance_activate_region", F_InstanceActivateRegion, 5, 0},
};

}  // namespace

// A view, not a copy: the table it points to has static storage and lasts as long as the program.
const std::span<const BuiltinRow> g_GameActivationRows = kGameActivationRows;
