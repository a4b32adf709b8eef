// The registrar of the game variables, after the instance variables: the
// registry's count when it starts is the instance-builtin count.
#include <iterator>

#include "Files/Variable/Variable_Rows.h"
#include "Files/Variable/Variable_System.h"

namespace {

// Null until Variable_SetRollbackRegistrar stores one; while it is null, Variable_RegisterRollback
// does nothing.
VariableRegistrar g_RollbackRegistrar = nullptr;

// The order here is not that of the row groups passed along with it: "room" belongs to the room
// rows, yet stands between "infinity" and "game_id", which belong to the info rows. Both spellings
// of the background colour names are listed, since each has a row of its own.
constexpr const char* kGameVariables[] = {
    "argument_relative",
    "argument",
    "argument0",
    "argument1",
    "argument2",
    "argument3",
    "argument4",
    "argument5",
    "argument6",
    "argument7",
    "argument8",
    "argument9",
    "argument10",
    "argument11",
    "argument12",
    "argument13",
    "argument14",
    "argument15",
    "argument_count",
    "debug_mode",
    "pointer_invalid",
    "pointer_null",
    "undefined",
    "NaN",
    "infinity",
    "room",
    "room_first",
    "room_last",
    "transition_kind",
    "transition_steps",
    "score",
    "lives",
    "health",
    "game_id",
    "game_display_name",
    "game_project_name",
    "game_save_id",
    "working_directory",
    "temp_directory",
    "program_directory",
    "instance_count",
    "instance_id",
    "room_width",
    "room_height",
    "room_caption",
    "room_speed",
    "room_persistent",
    "background_color",
    "background_showcolor",
    "background_colour",
    "background_showcolour",
    "background_visible",
    "background_foreground",
    "background_index",
    "background_x",
    "background_y",
    "background_width",
    "background_height",
    "background_htiled",
    "background_vtiled",
    "background_xscale",
    "background_yscale",
    "background_hspeed",
    "background_vspeed",
    "background_blend",
    "background_alpha",
    "view_enabled",
    "view_current",
    "view_visible",
    "view_xview",
    "view_yview",
    "view_wview",
    "view_hview",
    "view_xport",
    "view_yport",
    "view_wport",
    "view_hport",
    "view_angle",
    "view_hborder",
    "view_vborder",
    "view_hspeed",
    "view_vspeed",
    "view_object",
    "view_surface_id",
    "view_camera",
    "mouse_x",
    "mouse_y",
    "mouse_button",
    "mouse_lastbutton",
    "keyboard_key",
    "keyboard_lastkey",
    "keyboard_lastchar",
    "keyboard_string",
    "cursor_sprite",
    "show_score",
    "show_lives",
    "show_health",
    "caption_score",
    "caption_lives",
    "caption_health",
    "fps",
    "fps_real",
    "current_time",
    "current_year",
    "current_month",
    "current_day",
    "current_weekday",
    "current_hour",
    "current_minute",
    "current_second",
    "event_type",
    "event_number",
    "event_object",
    "event_action",
    "error_occurred",
    "error_last",
    "application_surface",
    "font_texture_page_size",
};

}  // namespace

void Variable_BuiltIn_RegisterGame()
{
    // Has to come before the first registration below; taken later, the count would include game
    // variables as well.
    g_BuiltinInstanceVariableCount = g_BuiltinVariableCount;
    // std::size takes the length from the list itself, so a name can be added without changing a
    // count.
    Variable_RegisterRows(kGameVariables, int32_t(std::size(kGameVariables)),
                          {VariableRows_GameArguments(), VariableRows_GameInfo(), VariableRows_GameRoom(),
                           VariableRows_GameScore(), VariableRows_GameBackgrounds(), VariableRows_GameViews(),
                           VariableRows_GameInput(), VariableRows_GameClock()});
    VexaFunctions_InitVariables();
    // Runs last, so whatever the rollback registrar adds comes after the game variables and those
    // of VexaFunctions_InitVariables.
    Variable_RegisterRollback();
}

// Only stores the pointer. Set after Variable_BuiltIn_RegisterGame has run, the registrar is not
// called until something calls Variable_RegisterRollback again. Null turns the step off.
void Variable_SetRollbackRegistrar(VariableRegistrar registrar)
{
    g_RollbackRegistrar = registrar;
}

// Each call runs the stored registrar anew; nothing here remembers an earlier run.
void Variable_RegisterRollback()
{
    if (g_RollbackRegistrar)
        g_RollbackRegistrar();
}
