// The Load button: its frame is the instance under the pointer, as a number
// (its id, or -4 when the pointer is away), wrapped to its frame count.
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "game/GameCode.h"
#include "game/GameSupport.h"
#include "game/data/Layout.h"

namespace {

RValue g_LoadButton = Game_Real(zandrel::kObjLoad);

}  // namespace

LXL_EVENT(lxl_Object_bLoad_Step_1)
{
    CallStackScope frame("lxl_Object_bLoad_Step_1");
    g_pCurrentSelf = self;
    GameTemp mouseX;
    GameTemp mouseY;
    GameTemp hit;
    frame.SetLine(1);
    Variable_BuiltIn_Get(self, g_Var_mouse_x.id, ARRAY_INDEX_NO_INDEX, &mouseX);
    Variable_BuiltIn_Get(self, g_Var_mouse_y.id, ARRAY_INDEX_NO_INDEX, &mouseY);
    RValue* pointArgs[] = {&mouseX, &mouseY, &g_LoadButton, &g_False, &g_False};
    Builtin_Call(self, other, &hit, 5, g_Fn_collision_point.index, pointArgs);
    const RValue frameNumber = Game_Real(RValue_GetReal(&hit));
    Variable_SetOnObject(self, g_Var_image_index.id, ARRAY_INDEX_NO_INDEX, &frameNumber);
}
