// The registrar of the 3-D family. The order is behaviour: a name looked up
// finds its first row, and compiled code calls rows by index.
#include "Files/Function/Graphics3D/Graphics3D_Register.h"

#include "Files/Code/Code_Function.h"
#include "Files/Function/Graphics3D/Graphics3D_Rows.h"
#include "Files/Graphics/Graphics_MatrixStack.h"

void Graphics3D_Init()
{
    Function_AddRows(g_Graphics3DMatrixRows);
    Function_AddRows(g_Graphics3DGPUStateRows);
    Function_AddRows(g_Graphics3DLightsRows);
    MatrixStack_Clear();
}
