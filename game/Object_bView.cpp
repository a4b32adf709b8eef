// The View menu button: its entries only close the list.
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Function/Math/Math_Direct.h"
#include "game/GameCode.h"
#include "game/GameSupport.h"
#include "game/data/Layout.h"

namespace {

// A file-scope value, because menu_handle receives its sprite through an array of pointers.
RValue g_ViewList = Game_Real(zandrel::kSprViewList);

}  // namespace

LXL_EVENT(lxl_Object_bView_Create_0)
{
    CallStackScope frame("lxl_Object_bView_Create_0");
    g_pCurrentSelf = self;
    GameTemp scratch;
    frame.SetLine(1);
    lxl_Script_menu_init(self, other, scratch, 0, nullptr);
}

LXL_EVENT(lxl_Object_bView_Draw_73)
{
    CallStackScope frame("lxl_Object_bView_Draw_73");
    g_pCurrentSelf = self;
    GameTemp scratch;
    GameTemp option;
    GameTemp entry;
    frame.SetLine(1);
    RValue* handleArgs[] = {&g_ViewList};
    lxl_Script_menu_handle(self, other, scratch, 1, handleArgs);
    frame.SetLine(2);
    lxl_Script_menu_check_option(self, other, option, 0, nullptr);
    LXL_array_get(&entry, &option, 0, false);
    // Any entry number that counts as true takes the same path, so the entries do not differ here;
    // 0 leaves the list as menu_handle left it.
    if (RValue_GetBool(&entry)) {
        frame.SetLine(3);
        // scratch is passed again because the results of both menu scripts go unread.
        lxl_Script_menu_close(self, other, scratch, 0, nullptr);
    }
}
