#include "game/GameLink.h"

#include "Files/Code/CallStack.h"
#include "Files/Code/GameLink.h"

bool Game_FillLinkRecord(GameLinkRecord* record)
{
    *record = GameLinkRecord{};
    record->callStackHead = &g_pCallStackHead;
    return false;
}
