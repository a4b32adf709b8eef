/*
 * Hands one flag to both groups of builtins, so they always switch together.
 */
#include "Files/Function/Function_Checked.h"

#include "Files/Function/DataStructures/DataStructures_Register.h"
#include "Files/Function/Vertex/Vertex_Register.h"

void Runner_SetCheckedBuiltins(bool checked)
{
    DS_SetGridAccess(checked);
    VertexBuffer_SetChecked(checked);
}
