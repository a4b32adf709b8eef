// The registrar of the layer family. The order is behaviour: a name looked
// up finds its first row, and compiled code calls rows by index. The rows
// of the layers, backgrounds, sprites, tile sets, tile and sequence elements
// and tile drawing take their places around these as their binding files
// join the family.
#include "Files/Function/Layer/Layer_Register.h"

#include "Files/Code/Code_Function.h"
#include "Files/Function/Layer/Layer_Rows.h"

void LayerFunctions_Init()
{
    Function_AddRows(g_LayerTilemapSetRows);
    Function_AddRows(g_LayerTileSetRows);
    Function_AddRows(g_LayerTilemapGetRows);
    Function_AddRows(g_LayerTilemapMaskRows);
    Function_AddRows(g_LayerTileRows);
}
