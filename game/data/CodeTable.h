// The names of the game's code entries in the order of its link table: code
// entry i of the data file runs row i of the compiled game, so objects,
// scripts and start-up code refer to the rows by these positions.
#pragma once

#include <array>
#include <string_view>

namespace zandrel {

constexpr std::array<std::string_view, 25> kCodeNames = {
    "lxl_GlobalScript_menu_add_sublist",  // 0
    "lxl_Script_menu_add_sublist",
    "lxl_GlobalScript_menu_close",
    "lxl_Script_menu_close",
    "lxl_GlobalScript_menu_check_option",
    "lxl_Script_menu_check_option",  // 5
    "lxl_GlobalScript_LoadData",
    "lxl_Script_LoadData",
    "lxl_GlobalScript_menu_init",
    "lxl_Script_menu_init",
    "lxl_GlobalScript_menu_handle",  // 10
    "lxl_Script_menu_handle",
    "lxl_Object_bHelp_Create_0",
    "lxl_Object_bHelp_Draw_73",
    "lxl_Object_objController_Create_0",
    "lxl_Object_objController_Draw_72",  // 15
    "lxl_Object_bModeDist_Step_1",
    "lxl_Object_bModeHmp_Step_1",
    "lxl_Object_b_sublist_Draw_73",
    "lxl_Object_b_sublist_Draw_0",
    "lxl_Object_bFile_Create_0",  // 20
    "lxl_Object_bFile_Draw_73",
    "lxl_Object_bLoad_Step_1",
    "lxl_Object_bView_Create_0",
    "lxl_Object_bView_Draw_73",
};

// The six scripts in the order of the code table.
constexpr std::array<std::string_view, 6> kScriptNames = {"menu_add_sublist", "menu_close", "menu_check_option",
                                                          "LoadData",         "menu_init",  "menu_handle"};

// The position of a name in the code table, -1 when it has none.
constexpr int CodeIndex(std::string_view name)
{
    for (size_t i = 0; i < kCodeNames.size(); ++i) {
        if (kCodeNames[i] == name)
            return int(i);
    }
    return -1;
}

}  // namespace zandrel
