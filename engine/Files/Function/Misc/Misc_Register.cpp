/*
 * Adds the row tables of the miscellaneous builtins to the function table in a fixed order that
 * sets the rows' positions. The game header must be loaded first, because its restricted flag
 * decides whether the external rows go in.
 */
#include "Files/Function/Misc/Misc_Register.h"

#include "Files/Code/Code_Function.h"
#include "Files/Function/Misc/Misc_Rows.h"
#include "Lumbrix/GameHeader.h"

void InitMiscFunctions()
{
    Function_AddRows(g_MiscEventRows);
    // A restricted game may not reach native code of its own.
    if (!g_GameHeader.restricted)
        Function_AddRows(g_MiscExternalRows);
    Function_AddRows(g_MiscWindowRows);
    Function_AddRows(g_MiscDebugRows);
    Function_AddRows(g_MiscGifRows);
    Function_AddRows(g_MiscAlarmRows);
    Function_AddRows(g_MiscVariableRows);
    Function_AddRows(g_MiscCollectorRows);
    Function_AddRows(g_MiscClipboardRows);
    Function_AddRows(g_MiscDateRows);
    Function_AddRows(g_MiscGameSpeedRows);
    Function_AddRows(g_MiscExtensionRows);
}
