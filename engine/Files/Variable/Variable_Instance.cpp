// The registrar of the instance variables: these 90 take registry indexes 0
// to 89, in this order, so that every instance variable lies below the
// instance-builtin count.
#include <iterator>

#include "Files/Variable/Variable_Rows.h"

namespace {

// A name's place here is its registry index: "x" is 0, "alarm" is 16 and "drawn_by_sequence" is
// 89. Inserting or moving a name shifts the index of those after it.
constexpr const char* kInstanceVariables[] = {
    "x", "y", "xprevious", "yprevious", "xstart", "ystart", "hspeed", "vspeed", "direction", "speed",
    "friction", "gravity", "gravity_direction", "in_collision_tree", "object_index", "id", "alarm", "solid",
    "visible", "managed", "persistent", "depth", "bbox_left", "bbox_right", "bbox_top", "bbox_bottom",
    "sprite_index", "image_index", "image_single", "image_number", "sprite_width", "sprite_height",
    "sprite_xoffset", "sprite_yoffset", "image_xscale", "image_yscale", "image_angle", "image_alpha",
    "image_blend", "image_speed", "mask_index", "path_index", "path_position", "path_positionprevious",
    "path_speed", "path_scale", "path_orientation", "path_endaction", "timeline_index", "timeline_position",
    "timeline_speed", "timeline_running", "timeline_loop", "async_load", "event_data", "phy_rotation",
    "phy_position_x", "phy_position_y", "phy_angular_velocity", "phy_linear_velocity_x",
    "phy_linear_velocity_y", "phy_speed_x", "phy_speed_y", "phy_angular_damping", "phy_linear_damping",
    "phy_bullet", "phy_fixed_rotation", "phy_active", "phy_mass", "phy_inertia", "phy_com_x", "phy_com_y",
    "phy_speed", "phy_dynamic", "phy_kinematic", "phy_sleeping", "phy_position_xprevious",
    "phy_position_yprevious", "phy_collision_points", "phy_collision_x", "phy_collision_y", "phy_col_normal_x",
    "phy_col_normal_y", "display_aa", "delta_time", "webgl_enabled", "layer", "in_sequence",
    "sequence_instance", "drawn_by_sequence",
};
// Catches a name added or lost, including a forgotten comma, which would join two neighbouring
// literals into one and leave 89. It does not notice two names that have changed places.
static_assert(std::size(kInstanceVariables) == 90);

}  // namespace

void Variable_BuiltIn_RegisterInstance()
{
    // The name list fixes the order, while the getters and setters come from six tables grouped by
    // subject. The order inside those tables therefore differs from the indexes: "bbox_left" is
    // the first row of the image table but has index 22. A new instance variable needs both a name
    // in the list and a row in one of the tables.
    Variable_RegisterRows(kInstanceVariables, int32_t(std::size(kInstanceVariables)),
                          {VariableRows_InstanceMotion(), VariableRows_InstanceState(), VariableRows_InstanceImage(),
                           VariableRows_InstancePath(), VariableRows_InstancePhysics(),
                           VariableRows_InstanceGlobals()});
}
