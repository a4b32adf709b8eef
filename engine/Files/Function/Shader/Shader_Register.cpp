// The registrar of the shader family. The order is behaviour: a name looked
// up finds its first row, and compiled code calls rows by index.
#include "Files/Function/Shader/Shader_Register.h"

#include "Files/Code/Code_Function.h"
#include "Files/Function/Shader/Shader_Rows.h"

void InitShaderFunctions()
{
    Function_AddRows(g_ShaderChoiceRows);
    Function_AddRows(g_ShaderInfoRows);
    Function_AddRows(g_ShaderUniformsRows);
    Function_AddRows(g_ShaderTexturesRows);
}
