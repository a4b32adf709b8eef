// The external calls, window handles, GIF writer, clipboard and extension
// options join the family at their places when their bodies exist.
#include "Files/Function/Misc/Misc_Register.h"

#include "Files/Code/Code_Function.h"
#include "Files/Function/Misc/Misc_Rows.h"

void InitMiscFunctions()
{
    Function_AddRows(g_MiscEventRows);
    Function_AddRows(g_MiscDebugRows);
    Function_AddRows(g_MiscAlarmRows);
    Function_AddRows(g_MiscVariableRows);
    Function_AddRows(g_MiscCollectorRows);
    Function_AddRows(g_MiscDateRows);
    Function_AddRows(g_MiscGameSpeedRows);
}
