// The File menu button: its first entry ends the game, the others only close
// the list.
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Function/Game/Game_DirectCalls.h"
#include "game/GameCode.h"
#include "game/GameSupport.h"
#include "game/data/Layout.h"

namespace {

// Kept at file scope because scripts take their arguments as pointers, so the sprite number needs
// an address.
RValue g_FileList = Game_Real(zandrel::kSprFileList);

}  // namespace

LXL_EVENT(lxl_Object_bFile_Create_0)
{
    CallStackScope frame("lxl_Object_bFile_Create_0");
    g_pCurrentSelf = self;
    GameTemp scratch;
    frame.SetLine(1);
    lxl_Script_menu_init(self, other, scratch, 0, nullptr);
}

LXL_EVENT(lxl_Object_bFile_Draw_73)
{
    CallStackScope frame("lxl_Object_bFile_Draw_73");
    g_pCurrentSelf = self;
    GameTemp scratch;
    GameTemp option;
    GameTemp entry;
    frame.SetLine(1);
    RValue* handleArgs[] = {&g_FileList};
    lxl_Script_menu_handle(self, other, scratch, 1, handleArgs);
    frame.SetLine(2);
    lxl_Script_menu_check_option(self, other, option, 0, nullptr);
    frame.SetLine(3);
    // Element 0 of the script's answer is the chosen entry; an answer that is no array, or an
    // empty one, is reported and leaves entry undefined.
    Game_ReadLocalElement0(&entry, &option);
    static const RValue exitEntry = Game_Real(1.0);
    // The comparison is with the number 1, so an answer of 0 or 2 leaves the event without any
    // further step.
    if (Game_Equal(&entry, &exitEntry)) {
        frame.SetLine(5);
        LXL_game_end(0, nullptr);
    }
}
