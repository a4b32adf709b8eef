// The Help menu button: any entry of its list shows the about box.
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Function/Math/Math_Direct.h"
#include "game/GameCode.h"
#include "game/GameSupport.h"
#include "game/data/Layout.h"

namespace {

RValue g_HelpList = Game_Real(zandrel::kSprHelpList);
// Holds no text until Object_bHelp_InitConstants has run, which must happen before the first Draw
// event passes it to the message box.
RValue g_AboutText;

}  // namespace

void Object_bHelp_InitConstants()
{
    // The adjacent literals join into one string whose line breaks are the \n marks alone; the
    // third piece gives an empty line.
    GameConstant_Make(&g_AboutText,
                      "Zandrel Data Generator, designed for use\n"
                      "with Zandrel Framework\n"
                      "\n"
                      "Version: 1.1\n"
                      "Built by the Zandrel tools team");
}

void Object_bHelp_FreeConstants()
{
    GameConstant_Free(&g_AboutText);
}

LXL_EVENT(lxl_Object_bHelp_Create_0)
{
    CallStackScope frame("lxl_Object_bHelp_Create_0");
    g_pCurrentSelf = self;
    GameTemp scratch;
    frame.SetLine(1);
    lxl_Script_menu_init(self, other, scratch, 0, nullptr);
}

LXL_EVENT(lxl_Object_bHelp_Draw_73)
{
    CallStackScope frame("lxl_Object_bHelp_Draw_73");
    g_pCurrentSelf = self;
    GameTemp scratch;
    GameTemp option;
    GameTemp entry;
    frame.SetLine(1);
    RValue* handleArgs[] = {&g_HelpList};
    lxl_Script_menu_handle(self, other, scratch, 1, handleArgs);
    frame.SetLine(2);
    lxl_Script_menu_check_option(self, other, option, 0, nullptr);
    LXL_array_get(&entry, &option, 0, false);
    // A truth test and not a comparison with one number, so entries 1 and 2 both lead to the box
    // while 0 shows nothing.
    if (RValue_GetBool(&entry)) {
        frame.SetLine(3);
        RValue* messageArgs[] = {&g_AboutText};
        // scratch still holds the result of menu_handle here and is reused, since neither result
        // is read.
        Builtin_Call(self, other, &scratch, 1, g_Fn_show_message.index, messageArgs);
    }
}
