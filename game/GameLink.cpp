/*
 * Holds the link entries that the compiled game code reads its ids from, and passes them to the
 * runner as tables in a GameLinkRecord. Filling the record first puts each id back to its starting
 * value. The record then carries pointers to the tables, not copies, so an id written through it
 * lands in the very entry that the game code reads. Table order matters: own variables are counted
 * from the front, and a code entry's id follows from its row. The string constants are made and
 * freed by a separate pair of calls.
 */
#include "game/GameLink.h"

#include "Files/Code/CallStack.h"
#include "Files/Code/Code_Function.h"
#include "game/GameCode.h"

// -1 stands until an id is written. ResetIds puts the same value back, so the two places must
// agree.
LinkVariable g_Var_ActiveMenu = {"ActiveMenu", -1};
LinkVariable g_Var_ActiveSubmenu = {"ActiveSubmenu", -1};
LinkVariable g_Var_DefaultSprite = {"DefaultSprite", -1};
LinkVariable g_Var_IsOpened = {"IsOpened", -1};
// This and the five menu_ entries below carry the names of scripts that also have code ids further
// down. They are separate entries: this one holds a variable id, g_Id_lxl_Script_LoadData a code
// id.
LinkVariable g_Var_LoadData = {"LoadData", -1};
LinkVariable g_Var_menu_add_sublist = {"menu_add_sublist", -1};
LinkVariable g_Var_menu_check_option = {"menu_check_option", -1};
LinkVariable g_Var_menu_close = {"menu_close", -1};
LinkVariable g_Var_menu_handle = {"menu_handle", -1};
LinkVariable g_Var_menu_init = {"menu_init", -1};
LinkVariable g_Var_Mode = {"Mode", -1};
LinkVariable g_Var_WaveMask = {"WaveMask", -1};
LinkVariable g_Var_image_index = {"image_index", -1};
LinkVariable g_Var_x = {"x", -1};
LinkVariable g_Var_sprite_index = {"sprite_index", -1};
LinkVariable g_Var_y = {"y", -1};
LinkVariable g_Var_mouse_x = {"mouse_x", -1};
LinkVariable g_Var_mouse_y = {"mouse_y", -1};
LinkVariable g_Var_working_directory = {"working_directory", -1};
LinkVariable g_Var_id = {"id", -1};
LinkVariable g_Var_Option = {"Option", -1};

// Builtins start from 0 rather than -1, again the value that ResetIds restores.
LinkBuiltin g_Fn_instance_create_layer = {"instance_create_layer", 0};
LinkBuiltin g_Fn_sprite_get_width = {"sprite_get_width", 0};
LinkBuiltin g_Fn_mouse_check_button_pressed = {"mouse_check_button_pressed", 0};
// The @ signs belong to the name being linked. A C++ identifier cannot hold them, so the variable
// goes without.
LinkBuiltin g_Fn_NewLXLArray = {"@@NewLXLArray@@", 0};
LinkBuiltin g_Fn_collision_point = {"collision_point", 0};
LinkBuiltin g_Fn_get_open_filename_ext = {"get_open_filename_ext", 0};
LinkBuiltin g_Fn_sprite_add = {"sprite_add", 0};
LinkBuiltin g_Fn_sprite_get_height = {"sprite_get_height", 0};
LinkBuiltin g_Fn_show_message = {"show_message", 0};
LinkBuiltin g_Fn_get_save_filename_ext = {"get_save_filename_ext", 0};
LinkBuiltin g_Fn_surface_create = {"surface_create", 0};
LinkBuiltin g_Fn_sprite_set_speed = {"sprite_set_speed", 0};
LinkBuiltin g_Fn_sprite_collision_mask = {"sprite_collision_mask", 0};
LinkBuiltin g_Fn_draw_clear = {"draw_clear", 0};
LinkBuiltin g_Fn_surface_save = {"surface_save", 0};
LinkBuiltin g_Fn_surface_free = {"surface_free", 0};
LinkBuiltin g_Fn_sprite_delete = {"sprite_delete", 0};
LinkBuiltin g_Fn_draw_texture_flush = {"draw_texture_flush", 0};
LinkBuiltin g_Fn_file_text_open_write = {"file_text_open_write", 0};
LinkBuiltin g_Fn_file_text_write_string = {"file_text_write_string", 0};
LinkBuiltin g_Fn_string = {"string", 0};
LinkBuiltin g_Fn_file_text_close = {"file_text_close", 0};
LinkBuiltin g_Fn_random_set_seed = {"random_set_seed", 0};
LinkBuiltin g_Fn_randomise = {"randomise", 0};

// Compiled ids are 100000 plus the entry's position in the code table.
LinkCodeId g_Id_lxl_GlobalScript_menu_add_sublist = {"lxl_GlobalScript_menu_add_sublist", 100000, 0};
// GameCode.h declares just the lxl_Script_ ids, since those scripts read their own on entry. The
// other code ids are used through their rows in g_Code.
LinkCodeId g_Id_lxl_Script_menu_add_sublist = {"lxl_Script_menu_add_sublist", 100001, 0};
LinkCodeId g_Id_lxl_GlobalScript_menu_close = {"lxl_GlobalScript_menu_close", 100002, 0};
LinkCodeId g_Id_lxl_Script_menu_close = {"lxl_Script_menu_close", 100003, 0};
LinkCodeId g_Id_lxl_GlobalScript_menu_check_option = {"lxl_GlobalScript_menu_check_option", 100004, 0};
LinkCodeId g_Id_lxl_Script_menu_check_option = {"lxl_Script_menu_check_option", 100005, 0};
LinkCodeId g_Id_lxl_GlobalScript_LoadData = {"lxl_GlobalScript_LoadData", 100006, 0};
LinkCodeId g_Id_lxl_Script_LoadData = {"lxl_Script_LoadData", 100007, 0};
LinkCodeId g_Id_lxl_GlobalScript_menu_init = {"lxl_GlobalScript_menu_init", 100008, 0};
LinkCodeId g_Id_lxl_Script_menu_init = {"lxl_Script_menu_init", 100009, 0};
LinkCodeId g_Id_lxl_GlobalScript_menu_handle = {"lxl_GlobalScript_menu_handle", 100010, 0};
LinkCodeId g_Id_lxl_Script_menu_handle = {"lxl_Script_menu_handle", 100011, 0};
// Object events begin here, at position 12. Before them each script takes two positions,
// GlobalScript first: LoadData has 100006 and 100007.
LinkCodeId g_Id_lxl_Object_bHelp_Create_0 = {"lxl_Object_bHelp_Create_0", 100012, 0};
LinkCodeId g_Id_lxl_Object_bHelp_Draw_73 = {"lxl_Object_bHelp_Draw_73", 100013, 0};
LinkCodeId g_Id_lxl_Object_objController_Create_0 = {"lxl_Object_objController_Create_0", 100014, 0};
LinkCodeId g_Id_lxl_Object_objController_Draw_72 = {"lxl_Object_objController_Draw_72", 100015, 0};
LinkCodeId g_Id_lxl_Object_bModeDist_Step_1 = {"lxl_Object_bModeDist_Step_1", 100016, 0};
LinkCodeId g_Id_lxl_Object_bModeHmp_Step_1 = {"lxl_Object_bModeHmp_Step_1", 100017, 0};
LinkCodeId g_Id_lxl_Object_b_sublist_Draw_73 = {"lxl_Object_b_sublist_Draw_73", 100018, 0};
LinkCodeId g_Id_lxl_Object_b_sublist_Draw_0 = {"lxl_Object_b_sublist_Draw_0", 100019, 0};
LinkCodeId g_Id_lxl_Object_bFile_Create_0 = {"lxl_Object_bFile_Create_0", 100020, 0};
LinkCodeId g_Id_lxl_Object_bFile_Draw_73 = {"lxl_Object_bFile_Draw_73", 100021, 0};
LinkCodeId g_Id_lxl_Object_bLoad_Step_1 = {"lxl_Object_bLoad_Step_1", 100022, 0};
LinkCodeId g_Id_lxl_Object_bView_Create_0 = {"lxl_Object_bView_Create_0", 100023, 0};
LinkCodeId g_Id_lxl_Object_bView_Draw_73 = {"lxl_Object_bView_Draw_73", 100024, 0};

namespace {

// The game's own names first (12 of them), then the names the runner resolves.
LinkVariable* g_Variables[] = {
    &g_Var_ActiveMenu,
    &g_Var_ActiveSubmenu,
    &g_Var_DefaultSprite,
    &g_Var_IsOpened,
    &g_Var_LoadData,
    &g_Var_menu_add_sublist,
    &g_Var_menu_check_option,
    &g_Var_menu_close,
    &g_Var_menu_handle,
    &g_Var_menu_init,
    &g_Var_Mode,
    &g_Var_WaveMask,
    &g_Var_image_index,
    &g_Var_x,
    &g_Var_sprite_index,
    &g_Var_y,
    &g_Var_mouse_x,
    &g_Var_mouse_y,
    &g_Var_working_directory,
    &g_Var_id,
    &g_Var_Option,
    nullptr,
};

// Covers ActiveMenu to WaveMask. A new own variable must go in before image_index and raise this
// count, or the last own name falls outside it.
constexpr int32_t kOwnVariables = 12;
// Names counted beyond the own ones; none in this game.
constexpr int32_t kExtraVariables = 0;

// The closing null is the table's only end mark: the record gets no count of builtins, and
// ResetIds also stops there.
LinkBuiltin* g_Builtins[] = {
    &g_Fn_instance_create_layer,
    &g_Fn_sprite_get_width,
    &g_Fn_mouse_check_button_pressed,
    &g_Fn_NewLXLArray,
    &g_Fn_collision_point,
    &g_Fn_get_open_filename_ext,
    &g_Fn_sprite_add,
    &g_Fn_sprite_get_height,
    &g_Fn_show_message,
    &g_Fn_get_save_filename_ext,
    &g_Fn_surface_create,
    &g_Fn_sprite_set_speed,
    &g_Fn_sprite_collision_mask,
    &g_Fn_draw_clear,
    &g_Fn_surface_save,
    &g_Fn_surface_free,
    &g_Fn_sprite_delete,
    &g_Fn_draw_texture_flush,
    &g_Fn_file_text_open_write,
    &g_Fn_file_text_write_string,
    &g_Fn_string,
    &g_Fn_file_text_close,
    &g_Fn_random_set_seed,
    &g_Fn_randomise,
    nullptr,
};

// Scripts and events have different signatures, so the function's type is a template parameter and
// its address is stored as a plain void (*)(). It must be cast back to its real signature before a
// call; calling it through the stored type is undefined.
template <typename Function>
LinkCode Row(LinkCodeId& id, Function function)
{
    // The name comes from the id entry, so the two cannot differ. The entry's address is kept so
    // that ResetIds can rewrite its id.
    return LinkCode{id.name, reinterpret_cast<void (*)()>(function), &id};
}

// Code object i of the game data runs entry i.
LinkCode g_Code[] = {
    Row(g_Id_lxl_GlobalScript_menu_add_sublist, lxl_GlobalScript_menu_add_sublist),
    Row(g_Id_lxl_Script_menu_add_sublist, lxl_Script_menu_add_sublist),
    Row(g_Id_lxl_GlobalScript_menu_close, lxl_GlobalScript_menu_close),
    Row(g_Id_lxl_Script_menu_close, lxl_Script_menu_close),
    Row(g_Id_lxl_GlobalScript_menu_check_option, lxl_GlobalScript_menu_check_option),
    Row(g_Id_lxl_Script_menu_check_option, lxl_Script_menu_check_option),
    Row(g_Id_lxl_GlobalScript_LoadData, lxl_GlobalScript_LoadData),
    Row(g_Id_lxl_Script_LoadData, lxl_Script_LoadData),
    Row(g_Id_lxl_GlobalScript_menu_init, lxl_GlobalScript_menu_init),
    Row(g_Id_lxl_Script_menu_init, lxl_Script_menu_init),
    Row(g_Id_lxl_GlobalScript_menu_handle, lxl_GlobalScript_menu_handle),
    Row(g_Id_lxl_Script_menu_handle, lxl_Script_menu_handle),
    Row(g_Id_lxl_Object_bHelp_Create_0, lxl_Object_bHelp_Create_0),
    Row(g_Id_lxl_Object_bHelp_Draw_73, lxl_Object_bHelp_Draw_73),
    Row(g_Id_lxl_Object_objController_Create_0, lxl_Object_objController_Create_0),
    Row(g_Id_lxl_Object_objController_Draw_72, lxl_Object_objController_Draw_72),
    Row(g_Id_lxl_Object_bModeDist_Step_1, lxl_Object_bModeDist_Step_1),
    Row(g_Id_lxl_Object_bModeHmp_Step_1, lxl_Object_bModeHmp_Step_1),
    Row(g_Id_lxl_Object_b_sublist_Draw_73, lxl_Object_b_sublist_Draw_73),
    Row(g_Id_lxl_Object_b_sublist_Draw_0, lxl_Object_b_sublist_Draw_0),
    Row(g_Id_lxl_Object_bFile_Create_0, lxl_Object_bFile_Create_0),
    Row(g_Id_lxl_Object_bFile_Draw_73, lxl_Object_bFile_Draw_73),
    Row(g_Id_lxl_Object_bLoad_Step_1, lxl_Object_bLoad_Step_1),
    Row(g_Id_lxl_Object_bView_Create_0, lxl_Object_bView_Create_0),
    Row(g_Id_lxl_Object_bView_Draw_73, lxl_Object_bView_Draw_73),
};

constexpr uint32_t kEmbeddedDataSize = 24716;

// A new load (a restart, a chained game) starts from the compiled values,
// not from the ids the previous load gave.
void ResetIds()
{
    // Goes past the 12 own variables to the null, so the nine others lose their previous ids too.
    for (LinkVariable* const* at = g_Variables; *at; ++at)
        (*at)->id = -1;
    for (LinkBuiltin* const* at = g_Builtins; *at; ++at)
        (*at)->index = 0;
    // The id is worked out from the row, so g_Code must keep the order of the numbers at the
    // definitions: row 7 is lxl_Script_LoadData, 100007 there. A row inserted in the middle shifts
    // the id of each row after it.
    for (size_t i = 0; i < sizeof(g_Code) / sizeof(g_Code[0]); ++i)
        g_Code[i].idRecord->id = FUNCTION_ID_SCRIPT_BASE + int32_t(i);
}

}  // namespace

// Belongs at the start of a load: called later, it would wipe ids already written into the
// entries. The record must exist, as it is written to without a test. The result is false on every
// call and says nothing about what was filled in.
bool Game_FillLinkRecord(GameLinkRecord* record)
{
    ResetIds();
    record->embeddedData = nullptr;
    record->embeddedSize = kEmbeddedDataSize;
    // 12 + 0 = 12, although g_Variables lists 21 entries; the rest are found by reading on to the
    // null.
    record->ownVariableCount = kOwnVariables + kExtraVariables;
    record->ownVariableIdCount = kOwnVariables + kExtraVariables;
    // g_Code has no closing null, so its length, 25 rows, has to travel with it.
    record->codeCount = int32_t(sizeof(g_Code) / sizeof(g_Code[0]));
    record->variables = g_Variables;
    record->builtins = g_Builtins;
    record->code = g_Code;
    // The address of the head rather than its present value, so that the record's holder follows
    // the head as it changes.
    record->callStackHead = &g_pCallStackHead;
    return false;
}

// A unit that gains string constants needs a call here and its counterpart in Game_FreeConstants.
void Game_InitConstants()
{
    Script_menu_add_sublist_InitConstants();
    Script_LoadData_InitConstants();
    Object_bHelp_InitConstants();
}

void Game_FreeConstants()
{
    // Frees in the reverse order of Game_InitConstants, so a unit's constants go before those made
    // ahead of them.
    Object_bHelp_FreeConstants();
    Script_LoadData_FreeConstants();
    Script_menu_add_sublist_FreeConstants();
}
