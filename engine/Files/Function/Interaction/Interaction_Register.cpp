/*
 * Hands the dialogs the game's display name as default caption, then adds the family's row tables
 * one after another, gestures last. The sequence of calls fixes each row's place, so it must stay
 * as it is.
 */
#include "Files/Function/Interaction/Interaction_Register.h"

#include "Files/Code/Code_Function.h"
#include "Files/Dialog/Dialog.h"
#include "Files/Function/Interaction/Interaction_Rows.h"
#include "Lumbrix/GameHeader.h"

void InitInteractionFunctions()
{
    Dialog_SetDefaultCaption(g_GameHeader.displayName);
    Function_AddRows(g_InteractionDialogRows);
    Function_AddRows(g_InteractionHighScoreRows);
    Function_AddRows(g_InteractionDialogQueryRows);
    Function_AddRows(g_InteractionFileDialogRows);
    Function_AddRows(g_InteractionInputRows);
    Gesture_RegisterFunctions();
}

void Gesture_RegisterFunctions()
{
    Function_AddRows(g_InteractionGestureRows);
}
