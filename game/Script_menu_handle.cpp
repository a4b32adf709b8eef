// menu_handle (list_sprite): one step of a menu button's state machine, then
// the button is drawn. Lists open by a press, or by hovering while another
// list is active, and close by a press outside them.
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Function/Game/Game_DirectCalls.h"
#include "Files/Function/Graphics/Graphics_Entries.h"
#include "Files/Object/Instance.h"
#include "Files/Script/Script.h"
#include "Files/Variable/Variable_Target.h"
#include "game/GameCode.h"
#include "game/GameSupport.h"
#include "game/data/Layout.h"

namespace {

RValue g_SublistObject = Game_Real(zandrel::kObjSublist);

}  // namespace

LXL_SCRIPT(lxl_GlobalScript_menu_handle)
{
    CallStackScope frame("lxl_GlobalScript_menu_handle");
    g_pCurrentSelf = self;
    RValue_Free(&result);
    RValue_SetUndefined(&result);
    frame.SetLine(1);
    GameTemp method;
    RValue_NewMethod(&method, lxl_Script_menu_handle, self);
    Game_WriteOwn(self, g_Var_menu_handle.id, &method);
    return result;
}

// IsOpened and sprite_index together give three states. Closed with DefaultSprite is resting and
// waits for the pointer; closed with another sprite has just been closed and is tidied up; opened
// follows the pointer over the list. image_index is a hover frame in the first state and an entry
// number in the last.
LXL_SCRIPT(lxl_Script_menu_handle)
{
    CallStackScope frame("lxl_Script_menu_handle");
    g_pCurrentSelf = self;
    RValue_Free(&result);
    RValue_SetUndefined(&result);
    Script_GetFunctionObject(g_Id_lxl_Script_menu_handle.id);
    GameTemp undefinedArgument;
    const RValue* listSprite = Game_Argument(argc, args, 0, &undefinedArgument);
    GameTemp mouseX;
    GameTemp mouseY;
    GameTemp selfId;
    GameTemp sprite;
    GameTemp activeMenu;
    GameTemp opened;
    GameTemp pressed;
    GameTemp entry;
    GameTemp y;
    RValue* pressArgs[] = {&g_One};
    RValue* sublistArgs[] = {&g_SublistObject};
    frame.SetLine(3);
    if (!RValue_GetBool(Game_ReadOwn(self, g_Var_IsOpened.id))) {
        frame.SetLine(5);
        Variable_GetOnObject(self, g_Var_sprite_index.id, ARRAY_INDEX_NO_INDEX, &sprite, false, false);
        // A closed button that still wears its list sprite was closed since its last call, by
        // menu_close, by menu_check_option or by another button taking over.
        if (Game_Equal(&sprite, Game_ReadOwn(self, g_Var_DefaultSprite.id))) {
            frame.SetLine(7);
            Variable_BuiltIn_Get(self, g_Var_mouse_x.id, ARRAY_INDEX_NO_INDEX, &mouseX);
            Variable_BuiltIn_Get(self, g_Var_mouse_y.id, ARRAY_INDEX_NO_INDEX, &mouseY);
            // Testing against this button's own id keeps other instances under the pointer from
            // counting as a hover.
            Variable_GetOnObject(self, g_Var_id.id, ARRAY_INDEX_NO_INDEX, &selfId, false, false);
            if (LXL_position_meeting(self, other, float(RValue_GetReal(&mouseX)), float(RValue_GetReal(&mouseY)),
                                     RValue_GetInt32(&selfId))) {
                frame.SetLine(9);
                Variable_SetOnObject(self, g_Var_image_index.id, ARRAY_INDEX_NO_INDEX, &g_One);
                frame.SetLine(10);
                // ActiveMenu is false when no list is active and otherwise the id of the button
                // that opened its list, hence a truth test first and then the comparison with this
                // button's id.
                Variable_GetChecked(zandrel::kObjController, g_Var_ActiveMenu.id, ARRAY_INDEX_NO_INDEX, &activeMenu);
                bool takeOver = RValue_GetBool(&activeMenu);
                if (takeOver) {
                    RValue_Free(&selfId);
                    Variable_GetOnObject(self, g_Var_id.id, ARRAY_INDEX_NO_INDEX, &selfId, false, false);
                    takeOver = !Game_Equal(&activeMenu, &selfId);
                }
                bool open = takeOver;
                if (takeOver) {
                    frame.SetLine(12);
                    Variable_GetOnValue(&activeMenu, g_Var_IsOpened.id, ARRAY_INDEX_NO_INDEX, &opened, false, false);
                    // Clears the flag on the other button only. That button restores its own
                    // sprite in its next menu_handle call, and ActiveMenu needs no clearing
                    // because it is overwritten below.
                    if (RValue_GetBool(&opened)) {
                        frame.SetLine(13);
                        Variable_SetOnValue(&activeMenu, g_Var_IsOpened.id, ARRAY_INDEX_NO_INDEX, &g_False);
                    }
                } else {
                    frame.SetLine(20);
                    Builtin_Call(self, other, &pressed, 1, g_Fn_mouse_check_button_pressed.index, pressArgs);
                    open = RValue_GetBool(&pressed);
                }
                if (open) {
                    // Taking over and opening by a press run the same steps; just the reported
                    // script line differs.
                    frame.SetLine(takeOver ? 14 : 21);
                    RValue_Free(&selfId);
                    Variable_GetOnObject(self, g_Var_id.id, ARRAY_INDEX_NO_INDEX, &selfId, false, false);
                    Game_WriteOnObject(zandrel::kObjController, g_Var_ActiveMenu.id, &selfId);
                    frame.SetLine(takeOver ? 15 : 22);
                    Game_WriteOwnPlain(self, g_Var_IsOpened.id, &g_True);
                    frame.SetLine(takeOver ? 16 : 23);
                    Variable_SetOnObject(self, g_Var_sprite_index.id, ARRAY_INDEX_NO_INDEX, listSprite);
                    frame.SetLine(takeOver ? 17 : 24);
                    // The frame was set to 1 for the hover above. On the list sprite that would
                    // highlight entry 1, so it goes back to 0; a menu_check_option call later in
                    // the same frame then reads the opening press as no choice.
                    Variable_SetOnObject(self, g_Var_image_index.id, ARRAY_INDEX_NO_INDEX, &g_Zero);
                }
            } else {
                frame.SetLine(28);
                Variable_SetOnObject(self, g_Var_image_index.id, ARRAY_INDEX_NO_INDEX, &g_Zero);
            }
        } else {
            // Tidies up after a close: no owner entry, first frame, resting sprite and no
            // sub-list. With DefaultSprite back, the next call takes the resting branch, so
            // hovering is noticed again from then on.
            frame.SetLine(33);
            Game_WriteOwnPlain(self, g_Var_ActiveSubmenu.id, &g_False);
            frame.SetLine(34);
            Variable_SetOnObject(self, g_Var_image_index.id, ARRAY_INDEX_NO_INDEX, &g_Zero);
            frame.SetLine(35);
            Variable_SetOnObject(self, g_Var_sprite_index.id, ARRAY_INDEX_NO_INDEX,
                                 Game_ReadOwn(self, g_Var_DefaultSprite.id));
            frame.SetLine(36);
            if (LXL_instance_exists(self, other, zandrel::kObjSublist)) {
                frame.SetLine(37);
                LXL_instance_destroy(self, other, 1, sublistArgs);
            }
        }
    } else {
        frame.SetLine(42);
        Variable_BuiltIn_Get(self, g_Var_mouse_x.id, ARRAY_INDEX_NO_INDEX, &mouseX);
        Variable_BuiltIn_Get(self, g_Var_mouse_y.id, ARRAY_INDEX_NO_INDEX, &mouseY);
        const float px = float(RValue_GetReal(&mouseX));
        const float py = float(RValue_GetReal(&mouseY));
        Variable_GetOnObject(self, g_Var_id.id, ARRAY_INDEX_NO_INDEX, &selfId, false, false);
        // Taken once, so that the branch and the line reported further down agree.
        const bool withSublist = LXL_instance_exists(self, other, zandrel::kObjSublist);
        bool onButton;
        if (!withSublist) {
            frame.SetLine(44);
            // Without a sub-list no entry may own one. A stale number here would make
            // menu_check_option look for a sub-list instead of reporting the plain entry.
            Game_WriteOwnPlain(self, g_Var_ActiveSubmenu.id, &g_False);
            frame.SetLine(45);
            // The instance now wears the list sprite, so this covers the entries as well as the
            // title.
            onButton = LXL_position_meeting(self, other, px, py, RValue_GetInt32(&selfId));
            if (!onButton) {
                frame.SetLine(47);
                Builtin_Call(self, other, &pressed, 1, g_Fn_mouse_check_button_pressed.index, pressArgs);
                if (RValue_GetBool(&pressed)) {
                    // The callee frees and resets the result it is given, so it gets a temporary
                    // of its own.
                    GameTemp closeResult;
                    lxl_Script_menu_close(self, other, closeResult, 0, nullptr);
                } else {
                    frame.SetLine(50);
                    Variable_SetOnObject(self, g_Var_image_index.id, ARRAY_INDEX_NO_INDEX, &g_Zero);
                }
            }
        } else {
            frame.SetLine(56);
            onButton = LXL_position_meeting(self, other, px, py, RValue_GetInt32(&selfId));
            // With a sub-list open, the pointer may be on either of the two without a press
            // closing them. Off the button, image_index is left as it was: the parent entry stays
            // highlighted, and menu_add_sublist keeps the sub-list.
            if (!onButton && !LXL_position_meeting(self, other, px, py, zandrel::kObjSublist)) {
                frame.SetLine(58);
                Builtin_Call(self, other, &pressed, 1, g_Fn_mouse_check_button_pressed.index, pressArgs);
                if (RValue_GetBool(&pressed)) {
                    GameTemp closeResult;
                    lxl_Script_menu_close(self, other, closeResult, 0, nullptr);
                }
            }
        }
        if (onButton) {
            frame.SetLine(withSublist ? 61 : 53);
            // (mouse_y - y + 1) div 22: the title row is entry 0.
            Variable_GetOnObject(self, g_Var_y.id, ARRAY_INDEX_NO_INDEX, &y, false, false);
            // With y 0, a pointer at 20 gives 21 div 22 = 0, the title; 21 gives 22 div 22 = 1,
            // the first entry; 50 gives 51 div 22 = 2.
            RValue_Assign(&entry, &mouseY);
            RValue_SubAssign(&entry, &y);
            RValue_AddIntAssign(&entry, 1);
            const RValue row = Game_Real(double(Game_DivInt(RValue_GetReal(&entry), zandrel::kListEntryHeight)));
            Variable_SetOnObject(self, g_Var_image_index.id, ARRAY_INDEX_NO_INDEX, &row);
        }
    }
    frame.SetLine(66);
    // Reached from all the states above, with sprite and frame already settled. A new early return
    // would leave the button undrawn for that step.
    LXL_draw_self(Instance_FromObject(self));
    return result;
}
