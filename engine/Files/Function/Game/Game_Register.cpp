// game_load, game_save and their buffer forms join at their place with game saving.
#include "Files/Function/Game/Game_Register.h"

#include "Files/Code/Code_Function.h"
#include "Files/Function/Game/Game_Rows.h"

void InitGameFunctions()
{
    Function_AddRows(g_GameMovementRows);
    Function_AddRows(g_GameMotionPlanningRows);
    Function_AddRows(g_GameCollisionRows);
    Function_AddArgvRows(g_GameCollisionArgvRows);
    Function_AddRows(g_GameInstanceRows);
    Function_AddRows(g_GameActivationRows);
    Function_AddRows(g_GameControlRows);
    Function_AddRows(g_GameGeometryRows);
}
