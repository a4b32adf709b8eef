// The registrar of the graphics family. The order is behaviour: a name
// looked up finds its first row, and compiled code calls rows by index.
#include "Files/Function/Graphics/Graphics_Register.h"

#include "Files/Code/Code_Function.h"
#include "Files/Function/Graphics/Graphics_Rows.h"

void InitGraphicFunctions()
{
    Function_AddRows(g_GraphicsDisplayRows);
    Function_AddRows(g_GraphicsDrawEventRows);
    Function_AddRows(g_GraphicsDisplayTimingRows);
    Function_AddRows(g_GraphicsWindowRows);
    Function_AddRows(g_GraphicsDrawStateRows);
    Function_AddRows(g_GraphicsColourRows);
    Function_AddRows(g_GraphicsShapesRows);
    Function_AddRows(g_GraphicsPathRows);
    Function_AddRows(g_GraphicsShapesColourRows);
    Function_AddRows(g_GraphicsPrimitiveRows);
    Function_AddRows(g_GraphicsSpriteUVsRows);
    Function_AddRows(g_GraphicsFontInfoRows);
    Function_AddRows(g_GraphicsSpriteInfoRows);
    Function_AddRows(g_GraphicsFontTextureRows);
    Function_AddRows(g_GraphicsTextureInfoRows);
    Function_AddRows(g_GraphicsTextRows);
    Function_AddRows(g_GraphicsSpriteDrawRows);
    Function_AddRows(g_GraphicsSurfaceRows);
    Function_AddRows(g_GraphicsSkeletonRows);
    Function_AddRows(g_GraphicsBlendModeRows);
    Function_AddRows(g_GraphicsSkeletonDataRows);
    Function_AddRows(g_GraphicsAntiAliasRows);
}
