// menu_check_option: [entry, sub-entry] chosen by this frame's press on the
// open list, [0, 0] when nothing was chosen.
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Function/Game/Game_DirectCalls.h"
#include "Files/Script/Script.h"
#include "Files/Variable/Variable_Target.h"
#include "game/GameCode.h"
#include "game/GameSupport.h"
#include "game/data/Layout.h"

namespace { }  // namespace

LXL_SCRIPT(lxl_GlobalScript_menu_check_option)
{
    CallStackScope frame("lxl_GlobalScript_menu_check_option");
    g_pCurrentSelf = self;
    RValue_Free(&result);
    RValue_SetUndefined(&result);
    frame.SetLine(1);
    GameTemp method;
    RValue_NewMethod(&method, lxl_Script_menu_check_option, self);
    Game_WriteOwn(self, g_Var_menu_check_option.id, &method);
    return result;
}

// ActiveSubmenu picks the source of the answer. When it is 0 or false, the list's own frame is the
// entry and the sub-entry is 0; otherwise ActiveSubmenu is the entry and the sub-list's frame is
// the sub-entry. The list sprite itself is not swapped here; menu_handle does that on its next
// call.
LXL_SCRIPT(lxl_Script_menu_check_option)
{
    CallStackScope frame("lxl_Script_menu_check_option");
    g_pCurrentSelf = self;
    RValue_Free(&result);
    RValue_SetUndefined(&result);
    Script_GetFunctionObject(g_Id_lxl_Script_menu_check_option.id);
    GameTemp activeMenu;
    GameTemp pressed;
    GameTemp entry;
    GameTemp subEntry;
    frame.SetLine(3);
    Variable_GetChecked(zandrel::kObjController, g_Var_ActiveMenu.id, ARRAY_INDEX_NO_INDEX, &activeMenu);
    // Both flags are needed: ActiveMenu says that some list is active, IsOpened that it is this
    // button's. The mouse is asked only when both hold.
    bool chosen = RValue_GetBool(&activeMenu) && RValue_GetBool(Game_ReadOwn(self, g_Var_IsOpened.id));
    if (chosen) {
        RValue* pressArgs[] = {&g_One};
        Builtin_Call(self, other, &pressed, 1, g_Fn_mouse_check_button_pressed.index, pressArgs);
        chosen = RValue_GetBool(&pressed);
    }
    if (chosen) {
        frame.SetLine(5);
        if (!RValue_GetBool(Game_ReadOwn(self, g_Var_ActiveSubmenu.id))) {
            frame.SetLine(7);
            Variable_GetOnObject(self, g_Var_image_index.id, ARRAY_INDEX_NO_INDEX, &entry, false, false);
            // Frame 0 is the title row or no entry at all, so such a press leaves the list open
            // and yields [0, 0]. Frame 3 closes the list and yields [3, 0].
            if (RValue_GetBool(&entry)) {
                frame.SetLine(9);
                Game_WriteOnObjectPlain(zandrel::kObjController, g_Var_ActiveMenu.id, &g_False);
                frame.SetLine(10);
                Game_WriteOwnPlain(self, g_Var_IsOpened.id, &g_False);
            }
            frame.SetLine(12);
            RValue_Free(&entry);
            Variable_GetOnObject(self, g_Var_image_index.id, ARRAY_INDEX_NO_INDEX, &entry, false, false);
            RValue* arrayArgs[] = {&entry, &g_Zero};
            Builtin_Call(self, other, &result, 2, g_Fn_NewLXLArray.index, arrayArgs);
            return result;
        }
        frame.SetLine(14);
        // Here the list closes whatever the sub-entry is. With ActiveSubmenu 2, a press on the
        // sub-list's third row gives [2, 3] and a press on the parent entry gives [2, 0].
        // ActiveSubmenu is left set and is cleared later by menu_handle.
        if (LXL_instance_exists(self, other, zandrel::kObjSublist)) {
            frame.SetLine(16);
            Game_WriteOnObjectPlain(zandrel::kObjController, g_Var_ActiveMenu.id, &g_False);
            frame.SetLine(17);
            Game_WriteOwnPlain(self, g_Var_IsOpened.id, &g_False);
            frame.SetLine(18);
            RValue_Assign(&entry, Game_ReadOwn(self, g_Var_ActiveSubmenu.id));
            Variable_GetChecked(zandrel::kObjSublist, g_Var_image_index.id, ARRAY_INDEX_NO_INDEX, &subEntry);
            RValue* arrayArgs[] = {&entry, &subEntry};
            Builtin_Call(self, other, &result, 2, g_Fn_NewLXLArray.index, arrayArgs);
            return result;
        }
        frame.SetLine(20);
        return result;
    }
    frame.SetLine(22);
    RValue* arrayArgs[] = {&g_Zero, &g_Zero};
    Builtin_Call(self, other, &result, 2, g_Fn_NewLXLArray.index, arrayArgs);
    return result;
}
