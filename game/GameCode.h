// The compiled game's functions and the link entries they read their ids
// from. Every id is read from its entry at the moment of use: the runner
// writes them while it loads the game.
#pragma once

#include "Files/Code/GameLink.h"
#include "Files/Code/Value/RValue.h"

// Variables, in the order of the variable table.
extern LinkVariable g_Var_ActiveMenu;
extern LinkVariable g_Var_ActiveSubmenu;
extern LinkVariable g_Var_DefaultSprite;
extern LinkVariable g_Var_IsOpened;
extern LinkVariable g_Var_LoadData;
extern LinkVariable g_Var_menu_add_sublist;
extern LinkVariable g_Var_menu_check_option;
extern LinkVariable g_Var_menu_close;
extern LinkVariable g_Var_menu_handle;
extern LinkVariable g_Var_menu_init;
extern LinkVariable g_Var_Mode;
extern LinkVariable g_Var_WaveMask;
extern LinkVariable g_Var_image_index;
extern LinkVariable g_Var_x;
extern LinkVariable g_Var_sprite_index;
extern LinkVariable g_Var_y;
extern LinkVariable g_Var_mouse_x;
extern LinkVariable g_Var_mouse_y;
extern LinkVariable g_Var_working_directory;
extern LinkVariable g_Var_id;
extern LinkVariable g_Var_Option;

// Builtins called by table index, in the order of the builtin table.
extern LinkBuiltin g_Fn_instance_create_layer;
extern LinkBuiltin g_Fn_sprite_get_width;
extern LinkBuiltin g_Fn_mouse_check_button_pressed;
extern LinkBuiltin g_Fn_NewLXLArray;
extern LinkBuiltin g_Fn_collision_point;
extern LinkBuiltin g_Fn_get_open_filename_ext;
extern LinkBuiltin g_Fn_sprite_add;
extern LinkBuiltin g_Fn_sprite_get_height;
extern LinkBuiltin g_Fn_show_message;
extern LinkBuiltin g_Fn_get_save_filename_ext;
extern LinkBuiltin g_Fn_surface_create;
extern LinkBuiltin g_Fn_sprite_set_speed;
extern LinkBuiltin g_Fn_sprite_collision_mask;
extern LinkBuiltin g_Fn_draw_clear;
extern LinkBuiltin g_Fn_surface_save;
extern LinkBuiltin g_Fn_surface_free;
extern LinkBuiltin g_Fn_sprite_delete;
extern LinkBuiltin g_Fn_draw_texture_flush;
extern LinkBuiltin g_Fn_file_text_open_write;
extern LinkBuiltin g_Fn_file_text_write_string;
extern LinkBuiltin g_Fn_string;
extern LinkBuiltin g_Fn_file_text_close;
extern LinkBuiltin g_Fn_random_set_seed;
extern LinkBuiltin g_Fn_randomise;

// The scripts' own ids (Script_GetFunctionObject on entry).
extern LinkCodeId g_Id_lxl_Script_menu_add_sublist;
extern LinkCodeId g_Id_lxl_Script_menu_close;
extern LinkCodeId g_Id_lxl_Script_menu_check_option;
extern LinkCodeId g_Id_lxl_Script_LoadData;
extern LinkCodeId g_Id_lxl_Script_menu_init;
extern LinkCodeId g_Id_lxl_Script_menu_handle;

// Compiled functions take the whole signature whether they use it or not.
#define LXL_SCRIPT(name)                                                                                               \
    RValue& name(VXObjectBase* self, [[maybe_unused]] VXObjectBase* other, RValue& result, [[maybe_unused]] int argc,  \
                 [[maybe_unused]] RValue** args)
#define LXL_EVENT(name) void name(VXObjectBase* self, [[maybe_unused]] VXObjectBase* other)

LXL_SCRIPT(lxl_GlobalScript_menu_add_sublist);
LXL_SCRIPT(lxl_Script_menu_add_sublist);
LXL_SCRIPT(lxl_GlobalScript_menu_close);
LXL_SCRIPT(lxl_Script_menu_close);
LXL_SCRIPT(lxl_GlobalScript_menu_check_option);
LXL_SCRIPT(lxl_Script_menu_check_option);
LXL_SCRIPT(lxl_GlobalScript_LoadData);
LXL_SCRIPT(lxl_Script_LoadData);
LXL_SCRIPT(lxl_GlobalScript_menu_init);
LXL_SCRIPT(lxl_Script_menu_init);
LXL_SCRIPT(lxl_GlobalScript_menu_handle);
LXL_SCRIPT(lxl_Script_menu_handle);
LXL_EVENT(lxl_Object_bHelp_Create_0);
LXL_EVENT(lxl_Object_bHelp_Draw_73);
LXL_EVENT(lxl_Object_objController_Create_0);
LXL_EVENT(lxl_Object_objController_Draw_72);
LXL_EVENT(lxl_Object_bModeDist_Step_1);
LXL_EVENT(lxl_Object_bModeHmp_Step_1);
LXL_EVENT(lxl_Object_b_sublist_Draw_73);
LXL_EVENT(lxl_Object_b_sublist_Draw_0);
LXL_EVENT(lxl_Object_bFile_Create_0);
LXL_EVENT(lxl_Object_bFile_Draw_73);
LXL_EVENT(lxl_Object_bLoad_Step_1);
LXL_EVENT(lxl_Object_bView_Create_0);
LXL_EVENT(lxl_Object_bView_Draw_73);

// The units' string constants: made before the first game code runs, freed
// after the last.
void Script_menu_add_sublist_InitConstants();
void Script_menu_add_sublist_FreeConstants();
void Script_LoadData_InitConstants();
void Script_LoadData_FreeConstants();
void Object_bHelp_InitConstants();
void Object_bHelp_FreeConstants();
