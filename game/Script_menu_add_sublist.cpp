// menu_add_sublist (entry, sprite): while entry is highlighted in the open
// list, a sub-list shows beside it and tracks the pointer; it goes when
// another entry is highlighted.
#include "Files/Code/Code_Function.h"
#include "Files/Code/VM/WithIterator.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Function/Game/Game_DirectCalls.h"
#include "Files/Script/Script.h"
#include "Files/Variable/Variable_Target.h"
#include "game/GameCode.h"
#include "game/GameSupport.h"
#include "game/data/Layout.h"

namespace {

// The object index wrapped as a value, because the creation and destroy calls both take their
// arguments as pointers to values.
RValue g_Sublist = Game_Real(zandrel::kObjSublist);
// Name of the layer the sub-list is created on. It is filled by
// Script_menu_add_sublist_InitConstants, which has to run before the script first opens a
// sub-list.
RValue g_Instances;

}  // namespace

void Script_menu_add_sublist_InitConstants()
{
    GameConstant_Make(&g_Instances, "Instances");
}

// Releases the layer name, so the script must not create a sub-list after this.
void Script_menu_add_sublist_FreeConstants()
{
    GameConstant_Free(&g_Instances);
}

// Does not run the script itself: it binds lxl_Script_menu_add_sublist to self and stores that
// method on self under the script's name.
LXL_SCRIPT(lxl_GlobalScript_menu_add_sublist)
{
    CallStackScope frame("lxl_GlobalScript_menu_add_sublist");
    g_pCurrentSelf = self;
    RValue_Free(&result);
    RValue_SetUndefined(&result);
    frame.SetLine(1);
    GameTemp method;
    RValue_NewMethod(&method, lxl_Script_menu_add_sublist, self);
    Game_WriteOwn(self, g_Var_menu_add_sublist.id, &method);
    return result;
}

// The open list's image_index is the number of its highlighted entry, and that decides the call.
// If it equals entry, the sub-list is created, or tracked when it is there already; if not, the
// sub-list is destroyed unless it belongs to the entry that is highlighted. ActiveSubmenu carries
// the owner's number between calls.
LXL_SCRIPT(lxl_Script_menu_add_sublist)
{
    CallStackScope frame("lxl_Script_menu_add_sublist");
    g_pCurrentSelf = self;
    RValue_Free(&result);
    RValue_SetUndefined(&result);
    Script_GetFunctionObject(g_Id_lxl_Script_menu_add_sublist.id);
    GameTemp undefinedEntry;
    GameTemp undefinedSprite;
    const RValue* entry = Game_Argument(argc, args, 0, &undefinedEntry);
    const RValue* sprite = Game_Argument(argc, args, 1, &undefinedSprite);
    GameTemp imageIndex;
    RValue* sublistArgs[] = {&g_Sublist};
    frame.SetLine(3);
    // While the list is closed, image_index is the button's hover frame, 0 or 1. Without this
    // exit, hovering the closed button would look like entry 1 being highlighted.
    if (!RValue_GetBool(Game_ReadOwn(self, g_Var_IsOpened.id))) {
        frame.SetLine(4);
        return result;
    }
    frame.SetLine(6);
    Variable_GetOnObject(self, g_Var_image_index.id, ARRAY_INDEX_NO_INDEX, &imageIndex, false, false);
    if (Game_Equal(&imageIndex, entry)) {
        frame.SetLine(8);
        // Create only when there is none, or every call during the hover would add another
        // instance.
        if (!LXL_instance_exists(self, other, zandrel::kObjSublist)) {
            frame.SetLine(10);
            // x + sprite_get_width(sprite_index) - 1, y + entry * 22 - 1
            GameTemp x;
            GameTemp y;
            GameTemp spriteIndex;
            GameTemp width;
            GameTemp offset;
            GameTemp left;
            GameTemp top;
            GameTemp layer;
            GameTemp object;
            GameTemp created;
            // The sub-list starts on the list's last pixel column, so the two borders overlap: x
            // 10 and width 120 give 129. Its top is the first row that menu_handle counts as this
            // entry: y 0 and entry 2 give 2 * 22 - 1 = 43.
            Variable_GetOnObject(self, g_Var_x.id, ARRAY_INDEX_NO_INDEX, &x, false, false);
            Variable_GetOnObject(self, g_Var_sprite_index.id, ARRAY_INDEX_NO_INDEX, &spriteIndex, false, false);
            RValue* widthArgs[] = {&spriteIndex};
            Builtin_Call(self, other, &width, 1, g_Fn_sprite_get_width.index, widthArgs);
            RValue_Assign(&offset, &x);
            RValue_AddAssign(&offset, &width);
            RValue_SubInt(&left, &offset, 1);
            Variable_GetOnObject(self, g_Var_y.id, ARRAY_INDEX_NO_INDEX, &y, false, false);
            RValue_MulInt(&offset, entry, zandrel::kListEntryHeight);
            RValue_Assign(&top, &y);
            RValue_AddAssign(&top, &offset);
            RValue_SubInt(&top, &top, 1);
            RValue_Assign(&layer, &g_Instances);
            RValue_Assign(&object, &g_Sublist);
            RValue* createArgs[] = {&left, &top, &layer, &object};
            Builtin_Call(self, other, &created, 4, g_Fn_instance_create_layer.index, createArgs);
            frame.SetLine(11);
            // Inside the loop self is the new sub-list, so the sprite and frame are written to it
            // and not to the button. Frame 0 means that no sub-entry is highlighted.
            WithIterator with;
            if (WithIterator_Begin(&with, &self, &other, &created) > 0) {
                do {
                    g_pCurrentSelf = self;
                    frame.SetLine(13);
                    Variable_SetOnObject(self, g_Var_sprite_index.id, ARRAY_INDEX_NO_INDEX, sprite);
                    frame.SetLine(14);
                    Variable_SetOnObject(self, g_Var_image_index.id, ARRAY_INDEX_NO_INDEX, &g_Zero);
                } while (WithIterator_Next(&with, &self));
            }
            // Hands self and other back to the button. g_pCurrentSelf is a separate global and has
            // to be set again by hand, as the lines below read and write the button's variables.
            WithIterator_End(&with, &self, &other);
            g_pCurrentSelf = self;
            frame.SetLine(16);
            // Remembers which entry owns the sub-list. The final comparison in this script and
            // menu_check_option both depend on it.
            RValue_Free(&imageIndex);
            Variable_GetOnObject(self, g_Var_image_index.id, ARRAY_INDEX_NO_INDEX, &imageIndex, false, false);
            Game_WriteOwn(self, g_Var_ActiveSubmenu.id, &imageIndex);
            return result;
        }
        GameTemp mouseX;
        GameTemp mouseY;
        frame.SetLine(20);
        Variable_BuiltIn_Get(self, g_Var_mouse_x.id, ARRAY_INDEX_NO_INDEX, &mouseX);
        Variable_BuiltIn_Get(self, g_Var_mouse_y.id, ARRAY_INDEX_NO_INDEX, &mouseY);
        if (LXL_position_meeting(self, other, float(RValue_GetReal(&mouseX)), float(RValue_GetReal(&mouseY)),
                                 zandrel::kObjSublist)) {
            frame.SetLine(22);
            // (mouse_y - b_sublist.y - 2) div 22 + 1
            GameTemp sublistY;
            GameTemp row;
            Variable_GetChecked(zandrel::kObjSublist, g_Var_y.id, ARRAY_INDEX_NO_INDEX, &sublistY);
            RValue_Assign(&row, &mouseY);
            RValue_SubAssign(&row, &sublistY);
            // Pointer at 80 over a sub-list at y 43: 80 - 43 - 2 = 35, 35 div 22 = 1, plus 1 gives
            // entry 2. Frames count entries from 1 because 0 is kept for no highlight.
            RValue_SubInt(&row, &row, 2);
            const RValue number = Game_Real(double(Game_DivInt(RValue_GetReal(&row), zandrel::kListEntryHeight) + 1));
            Game_WriteOnObjectPlain(zandrel::kObjSublist, g_Var_image_index.id, &number);
        } else {
            frame.SetLine(25);
            // Off the sub-list its highlight is cleared, so a press on the parent entry is
            // reported with sub-entry 0.
            Game_WriteOnObjectPlain(zandrel::kObjSublist, g_Var_image_index.id, &g_Zero);
        }
        return result;
    }
    frame.SetLine(29);
    // With ActiveSubmenu 2 and entry 2 highlighted, a call for entry 3 gets here and must leave
    // the sub-list alone. Once entry 4 is highlighted, 4 differs from 2 and the sub-list goes.
    if (!Game_Equal(&imageIndex, Game_ReadOwn(self, g_Var_ActiveSubmenu.id))) {
        frame.SetLine(30);
        LXL_instance_destroy(self, other, 1, sublistArgs);
    }
    return result;
}
