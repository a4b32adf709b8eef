// menu_close: the button's list closes and no list is active.
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Script/Script.h"
#include "game/GameCode.h"
#include "game/GameSupport.h"
#include "game/data/Layout.h"

LXL_SCRIPT(lxl_GlobalScript_menu_close)
{
    CallStackScope frame("lxl_GlobalScript_menu_close");
    g_pCurrentSelf = self;
    RValue_Free(&result);
    RValue_SetUndefined(&result);
    frame.SetLine(1);
    GameTemp method;
    RValue_NewMethod(&method, lxl_Script_menu_close, self);
    Game_WriteOwn(self, g_Var_menu_close.id, &method);
    return result;
}

// Changes just the two flags. The list sprite, ActiveSubmenu and an open sub-list stay until the
// button's next menu_handle call finds IsOpened false and tidies them up. Self must be the button,
// since IsOpened is written there, while ActiveMenu is written on the controller.
LXL_SCRIPT(lxl_Script_menu_close)
{
    CallStackScope frame("lxl_Script_menu_close");
    g_pCurrentSelf = self;
    RValue_Free(&result);
    RValue_SetUndefined(&result);
    Script_GetFunctionObject(g_Id_lxl_Script_menu_close.id);
    frame.SetLine(3);
    Game_WriteOwnPlain(self, g_Var_IsOpened.id, &g_False);
    frame.SetLine(4);
    Game_WriteOnObjectPlain(zandrel::kObjController, g_Var_ActiveMenu.id, &g_False);
    return result;
}
