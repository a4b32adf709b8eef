/*
 * Registers the time-source builtins by adding three row tables, in the order Time_Rows.h declares
 * them.
 */
#include "Files/Function/Time/Time_Register.h"

#include "Files/Code/Code_Function.h"
#include "Files/Function/Time/Time_Rows.h"

void InitTimeFunctions()
{
    Function_AddRows(g_TimeSourceRows);
    Function_AddRows(g_TimeBpmRows);
    Function_AddRows(g_TimeCallLaterRows);
}
