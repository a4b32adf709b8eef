// The controller: the mode, the active menu, and the generator every frame.
#include "Files/Code/Code_Function.h"
#include "Files/Function/Graphics/Graphics_Entries.h"
#include "game/GameCode.h"
#include "game/GameSupport.h"
#include "game/data/Layout.h"

LXL_EVENT(lxl_Object_objController_Create_0)
{
    CallStackScope frame("lxl_Object_objController_Create_0");
    g_pCurrentSelf = self;
    GameTemp seed;
    GameTemp scratch;
    frame.SetLine(1);
    Builtin_Call(self, other, &seed, 0, g_Fn_randomise.index, nullptr);
    // randomise answers with the seed it picked, and that same seed is then set explicitly.
    RValue* seedArgs[] = {&seed};
    Builtin_Call(self, other, &scratch, 1, g_Fn_random_set_seed.index, seedArgs);
    frame.SetLine(2);
    Game_WriteOwnPlain(self, g_Var_ActiveMenu.id, &g_Zero);
    frame.SetLine(3);
    // Mode 0 is Dist, so LoadData takes the Dist path until a mode button writes 1. It must exist
    // before the first Draw event, which reads it.
    Game_WriteOwnPlain(self, g_Var_Mode.id, &g_Zero);
    frame.SetLine(4);
    LXL_draw_set_font(zandrel::kFont);
}

LXL_EVENT(lxl_Object_objController_Draw_72)
{
    CallStackScope frame("lxl_Object_objController_Draw_72");
    g_pCurrentSelf = self;
    GameTemp scratch;
    frame.SetLine(1);
    // Runs with the controller as self, since the script reads Mode and swaps sprite_index on its
    // caller.
    lxl_Script_LoadData(self, other, scratch, 0, nullptr);
}
