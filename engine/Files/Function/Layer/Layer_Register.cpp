// The registrar of the layer family. The order is behaviour: a name looked
// up finds its first row, and compiled code calls rows by index.
#include "Files/Function/Layer/Layer_Register.h"

#include "Files/Code/Code_Function.h"
#include "Files/Function/Layer/Layer_Rows.h"

void LayerFunctions_Init()
{
    Function_AddRows(g_LayerLayersRows);
    Function_AddRows(g_LayerElementsRows);
    Function_AddRows(g_LayerPropertiesRows);
    Function_AddRows(g_LayerHooksRows);
    Function_AddRows(g_LayerTargetRows);
    Function_AddRows(g_LayerBackgroundElementRows);
    Function_AddRows(g_LayerSpriteElementRows);
    Function_AddRows(g_LayerActivationRows);
    Function_AddRows(g_LayerTilemapElementRows);
    Function_AddRows(g_LayerTilemapSetRows);
    Function_AddRows(g_LayerTileSetRows);
    Function_AddRows(g_LayerTilemapGetRows);
    Function_AddRows(g_LayerTileDrawRows);
    Function_AddRows(g_LayerTilemapMaskRows);
    Function_AddRows(g_LayerTileRows);
    Function_AddRows(g_LayerTileElementRows);
    Function_AddRows(g_LayerInstanceRefRows);
    Function_AddRows(g_LayerSequenceElementRows);
    Function_AddRows(g_LayerSequenceExistsRows);
}
