// menu_init: a menu button starts closed and remembers its resting sprite.
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Script/Script.h"
#include "game/GameCode.h"
#include "game/GameSupport.h"

LXL_SCRIPT(lxl_GlobalScript_menu_init)
{
    CallStackScope frame("lxl_GlobalScript_menu_init");
    g_pCurrentSelf = self;
    RValue_Free(&result);
    RValue_SetUndefined(&result);
    frame.SetLine(1);
    GameTemp method;
    RValue_NewMethod(&method, lxl_Script_menu_init, self);
    Game_WriteOwn(self, g_Var_menu_init.id, &method);
    return result;
}

// Has to run before the button's first menu_handle call, which reads IsOpened and compares
// sprite_index with DefaultSprite.
LXL_SCRIPT(lxl_Script_menu_init)
{
    CallStackScope frame("lxl_Script_menu_init");
    g_pCurrentSelf = self;
    RValue_Free(&result);
    RValue_SetUndefined(&result);
    Script_GetFunctionObject(g_Id_lxl_Script_menu_init.id);
    frame.SetLine(3);
    Game_WriteOwnPlain(self, g_Var_IsOpened.id, &g_Zero);
    frame.SetLine(4);
    Game_WriteOwnPlain(self, g_Var_ActiveSubmenu.id, &g_Zero);
    frame.SetLine(5);
    GameTemp sprite;
    // Must be read while the button still wears its resting sprite. Taken while the list is open,
    // this would store the list sprite, and closing could no longer bring the button back.
    Variable_GetOnObject(self, g_Var_sprite_index.id, ARRAY_INDEX_NO_INDEX, &sprite, false, false);
    Game_WriteOwn(self, g_Var_DefaultSprite.id, &sprite);
    return result;
}
