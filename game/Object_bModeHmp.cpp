// The Hmp mode button: a press selects Hmp (Mode 1); frames 2 and 3 while
// selected, 1 and 3 while hovered.
#include "Files/Code/Code_Function.h"
#include "Files/Code/VM/WithIterator.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Target.h"
#include "game/GameCode.h"
#include "game/GameSupport.h"
#include "game/data/Layout.h"

namespace {

RValue g_ModeHmp = Game_Real(zandrel::kObjModeHmp);
// The with loop takes its target as a value by address, while the direct reads and writes use the
// plain object number.
RValue g_Controller = Game_Real(zandrel::kObjController);

// Mode of objController * 2
void HmpSelectedFrame(RValue* out)
{
    // Mode 1 gives 2, the selected frame; Mode 0 gives 0. The hover branch adds 1 to either.
    GameTemp mode;
    Variable_GetChecked(zandrel::kObjController, g_Var_Mode.id, ARRAY_INDEX_NO_INDEX, &mode);
    RValue_MulInt(out, &mode, 2);
}

}  // namespace

LXL_EVENT(lxl_Object_bModeHmp_Step_1)
{
    CallStackScope frame("lxl_Object_bModeHmp_Step_1");
    g_pCurrentSelf = self;
    GameTemp mouseX;
    GameTemp mouseY;
    GameTemp hit;
    GameTemp pressed;
    GameTemp image;
    frame.SetLine(1);
    Variable_BuiltIn_Get(self, g_Var_mouse_x.id, ARRAY_INDEX_NO_INDEX, &mouseX);
    Variable_BuiltIn_Get(self, g_Var_mouse_y.id, ARRAY_INDEX_NO_INDEX, &mouseY);
    RValue* pointArgs[] = {&mouseX, &mouseY, &g_ModeHmp, &g_False, &g_False};
    Builtin_Call(self, other, &hit, 5, g_Fn_collision_point.index, pointArgs);
    if (RValue_GetBool(&hit)) {
        frame.SetLine(3);
        RValue* pressArgs[] = {&g_One};
        Builtin_Call(self, other, &pressed, 1, g_Fn_mouse_check_button_pressed.index, pressArgs);
        if (RValue_GetBool(&pressed)) {
            frame.SetLine(4);
            WithIterator with;
            // The iterator gets the addresses of self and other and changes them while the loop
            // runs. The body of a do loop runs before its test, so the count must be above 0
            // first.
            if (WithIterator_Begin(&with, &self, &other, &g_Controller) > 0) {
                do {
                    // self is another instance on each pass, and the runtime's current self has to
                    // follow it.
                    g_pCurrentSelf = self;
                    frame.SetLine(5);
                    // The write goes to the object and so reaches all its instances on each pass;
                    // repeating it stores the same 1 again.
                    Game_WriteOnObjectPlain(zandrel::kObjController, g_Var_Mode.id, &g_One);
                } while (WithIterator_Next(&with, &self));
            }
            // Stands outside the test, so it also runs when no controller was found. It gives self
            // and other back to the button.
            WithIterator_End(&with, &self, &other);
            // Must come after the iterator's end, when self is the button again; the image_index
            // write at the bottom relies on that too.
            g_pCurrentSelf = self;
        }
        frame.SetLine(7);
        HmpSelectedFrame(&image);
        RValue_AddIntAssign(&image, 1);
    } else {
        frame.SetLine(9);
        HmpSelectedFrame(&image);
    }
    Variable_SetOnObject(self, g_Var_image_index.id, ARRAY_INDEX_NO_INDEX, &image);
}
