// The physics variables of an instance. No instance has a body until
// bodies can be bound, so these are the rows' paths without a body: reads
// give undefined, writes are refused.
#include "Files/Object/Object.h"
#include "Files/Room/Room.h"
#include "Files/Variable/Variable_InstanceAccess.h"
#include "Platform/ErrorPrint.h"

namespace {

bool Variable_GetPhysics(CInstance*, int32_t, RValue* out)
{
    RValue_SetUndefined(out);
    return true;
}

// A property of the body.
bool Variable_SetBodyProperty(CInstance* instance, int32_t, const RValue*)
{
    Error_Print("Can not set the physics property for object \"%s\", as physics have not been enabled for this object.",
                Object_GetName(instance->objectIndex));
    return false;
}

// A property measured in the room's world: without a room there is nothing to set.
bool Variable_SetWorldProperty(CInstance* instance, int32_t index, const RValue* value)
{
    if (!Room_Current)
        return true;
    if (Room_Current->physicsWorld)
        return Variable_SetBodyProperty(instance, index, value);
    Error_Print("Can not set any physics properties as physics has not been in this room.");
    return false;
}

constexpr auto kRead = InstanceRow<Variable_GetPhysics>;
constexpr auto kBody = InstanceRow<Variable_GetPhysics, Variable_SetBodyProperty>;
constexpr auto kWorld = InstanceRow<Variable_GetPhysics, Variable_SetWorldProperty>;

constexpr BuiltinVariableRow kVariableInstancePhysicsRows[] = {
    kBody("phy_rotation"),
    kWorld("phy_position_x"),
    kWorld("phy_position_y"),
    kBody("phy_angular_velocity"),
    kWorld("phy_linear_velocity_x"),
    kWorld("phy_linear_velocity_y"),
    kWorld("phy_speed_x"),
    kWorld("phy_speed_y"),
    kBody("phy_angular_damping"),
    kBody("phy_linear_damping"),
    kBody("phy_bullet"),
    kBody("phy_fixed_rotation"),
    kBody("phy_active"),
    kRead("phy_mass"),
    kRead("phy_inertia"),
    kRead("phy_com_x"),
    kRead("phy_com_y"),
    kRead("phy_speed"),
    kRead("phy_dynamic"),
    kRead("phy_kinematic"),
    kRead("phy_sleeping"),
    kRead("phy_position_xprevious"),
    kRead("phy_position_yprevious"),
    kRead("phy_collision_points"),
    kRead("phy_collision_x"),
    kRead("phy_collision_y"),
    kRead("phy_col_normal_x"),
    kRead("phy_col_normal_y"),
};

}  // namespace

BuiltinVariableRows VariableRows_InstancePhysics()
{
    return RowsOf(kVariableInstancePhysicsRows);
}
