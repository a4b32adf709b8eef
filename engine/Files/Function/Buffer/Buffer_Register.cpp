/*
 * Start-up of the buffer builtins in one call: the mutexes are created before a row is added, so
 * none of these builtins is registered while they are still missing.
 */
#include "Files/Function/Buffer/Buffer_Register.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Buffer/Buffer_Rows.h"

void Buffer_Init()
{
    Buffer_CreateMutexes();
    Function_AddRows(g_BufferAccessRows);
    Function_AddRows(g_BufferFileRows);
    Function_AddRows(g_BufferAsyncRows);
    Function_AddRows(g_BufferPropertiesRows);
    Function_AddRows(g_BufferDigestRows);
    Function_AddRows(g_BufferSurfaceRows);
    Function_AddRows(g_BufferCompressRows);
    Function_AddRows(g_BufferVertexRows);
}
