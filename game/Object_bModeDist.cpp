// The Dist mode button: a press selects Dist (Mode 0); frames 2 and 3 while
// selected, 1 and 3 while hovered.
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Target.h"
#include "game/GameCode.h"
#include "game/GameSupport.h"
#include "game/data/Layout.h"

namespace {

RValue g_ModeDist = Game_Real(zandrel::kObjModeDist);

// (1 - Mode of objController) * 2
void DistSelectedFrame(RValue* out)
{
    // Mode 0 gives (1 - 0) * 2 = 2, the selected frame; Mode 1 gives 0.
    GameTemp mode;
    GameTemp notMode;
    Variable_GetChecked(zandrel::kObjController, g_Var_Mode.id, ARRAY_INDEX_NO_INDEX, &mode);
    // The subtraction works in place, so it needs a copy: done on g_One itself it would change the
    // constant for every unit.
    RValue_Assign(&notMode, &g_One);
    RValue_SubAssign(&notMode, &mode);
    RValue_MulInt(out, &notMode, 2);
}

}  // namespace

LXL_EVENT(lxl_Object_bModeDist_Step_1)
{
    CallStackScope frame("lxl_Object_bModeDist_Step_1");
    g_pCurrentSelf = self;
    GameTemp mouseX;
    GameTemp mouseY;
    GameTemp hit;
    GameTemp pressed;
    GameTemp image;
    frame.SetLine(1);
    Variable_BuiltIn_Get(self, g_Var_mouse_x.id, ARRAY_INDEX_NO_INDEX, &mouseX);
    Variable_BuiltIn_Get(self, g_Var_mouse_y.id, ARRAY_INDEX_NO_INDEX, &mouseY);
    RValue* pointArgs[] = {&mouseX, &mouseY, &g_ModeDist, &g_False, &g_False};
    Builtin_Call(self, other, &hit, 5, g_Fn_collision_point.index, pointArgs);
    // The hit is an instance number, or -4 when the pointer is away, and -4 counts as false.
    if (RValue_GetBool(&hit)) {
        frame.SetLine(3);
        RValue* pressArgs[] = {&g_One};
        Builtin_Call(self, other, &pressed, 1, g_Fn_mouse_check_button_pressed.index, pressArgs);
        if (RValue_GetBool(&pressed)) {
            frame.SetLine(4);
            // Written before the frame is worked out below, so a press already shows the selected
            // frame in this step. A plain write is enough because the value is a number.
            Game_WriteOnObjectPlain(zandrel::kObjController, g_Var_Mode.id, &g_Zero);
        }
        frame.SetLine(5);
        DistSelectedFrame(&image);
        // Hovering moves one frame on: 2 becomes 3 when selected, 0 becomes 1 when not.
        RValue_AddIntAssign(&image, 1);
    } else {
        frame.SetLine(7);
        DistSelectedFrame(&image);
    }
    Variable_SetOnObject(self, g_Var_image_index.id, ARRAY_INDEX_NO_INDEX, &image);
}
