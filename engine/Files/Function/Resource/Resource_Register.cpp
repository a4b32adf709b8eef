// The registrar of the resource family. The order is behaviour: a name looked
// up finds its first row, and compiled code calls rows by index.
#include "Files/Function/Resource/Resource_Register.h"

#include "Files/Code/Code_Function.h"
#include "Files/Function/Resource/Resource_Rows.h"
#include "Lumbrix/GameHeader.h"

// Builds the resource part of the builtin table by passing each group of rows to Function_AddRows
// in one fixed sequence. Groups meant for version 2 game data sit at their own place in that
// sequence and not at its end, so g_GameVersion2 must be settled before this is called. A new
// group placed between two others shifts the index of every row after it.
void InitResourceFunctions()
{
    Function_AddRows(g_ResourceSpriteInfoRows);
    Function_AddRows(g_ResourceSpriteSettingsRows);
    Function_AddRows(g_ResourceSpriteCreateRows);
    Function_AddRows(g_ResourceSpriteTextureRows);
    // Without this group the nine-slice rows and all later ones move up, so indices differ between
    // the two kinds of game data.
    if (g_GameVersion2)
        Function_AddRows(g_ResourceSpriteSpeedRows);
    Function_AddRows(g_ResourceNineSliceRows);
    if (g_GameVersion2)
        Function_AddRows(g_ResourceTextureGroupRows);
    Function_AddRows(g_ResourceFontRows);
    Function_AddRows(g_ResourceScriptRows);
    Function_AddRows(g_ResourcePathRows);
    Function_AddRows(g_ResourceTimeLineRows);
    Function_AddRows(g_ResourceObjectRows);
    Function_AddRows(g_ResourceRoomRows);
    if (g_GameVersion2)
        Function_AddRows(g_ResourceRoomViewportRows);
    Function_AddRows(g_ResourceRoomViewEnabledRows);
    Function_AddRows(g_ResourceRoomCopyRows);
    if (g_GameVersion2)
        Function_AddRows(g_ResourceRoomCameraRows);
    Function_AddRows(g_ResourceAssetRows);
    if (g_GameVersion2) {
        Function_AddRows(g_ResourceSequenceRows);
        Function_AddRows(g_ResourceAnimCurveRows);
        Function_AddRows(g_ResourceSequenceTableRows);
        Function_AddRows(g_ResourceAnimCurveTableRows);
        Function_AddRows(g_ResourceSequenceNewRows);
        Function_AddRows(g_ResourceEffectRows);
    }
    Function_AddRows(g_ResourceTagRows);
}
