// A menu entry's sub-list: drawn at draw end, above the lists, and not by
// the runner's default drawing.
#include "Files/Function/Graphics/Graphics_Entries.h"
#include "Files/Object/Instance.h"
#include "game/GameCode.h"
#include "game/GameSupport.h"

LXL_EVENT(lxl_Object_b_sublist_Draw_0)
{
    CallStackScope frame("lxl_Object_b_sublist_Draw_0");
    g_pCurrentSelf = self;
}

LXL_EVENT(lxl_Object_b_sublist_Draw_73)
{
    CallStackScope frame("lxl_Object_b_sublist_Draw_73");
    g_pCurrentSelf = self;
    frame.SetLine(1);
    LXL_draw_self(Instance_FromObject(self));
}
