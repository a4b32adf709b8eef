// The registrars of the vertex family. The order is behaviour: a name looked
// up finds its first row, and compiled code calls rows by index.
#include "Files/Function/Vertex/Vertex_Register.h"

#include "Files/Code/Code_Function.h"
#include "Files/Function/Vertex/Vertex_Rows.h"

void InitVertexBufferFunctions()
{
    Function_AddRows(g_VertexBufferRows);
    Function_AddRows(g_VertexWriteRows);
    Function_AddRows(g_VertexQueryRows);
}

void InitVertexFormatFunctions()
{
    Function_AddRows(g_VertexFormatRows);
}
