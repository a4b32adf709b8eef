/*
 * Registers the platform family's builtins by handing their row tables to Function_AddRows in a
 * fixed sequence. The platform's hook is registered before the first table. Early set-up and
 * shutdown are passed straight on to the platform's own hooks.
 */
#include "Files/Function/Vexa/Vexa_Register.h"

#include "Files/Code/Code_Function.h"
#include "Files/Function/Vexa/Vexa_Rows.h"
#include "Files/Platform/Platform_Hooks.h"

void VexaFunctions_Init()
{
    Platform_RegisterHook();
    Function_AddRows(g_VexaVirtualKeyRows);
    // The numbered stub blocks are spread between the real tables; each index is added once, in
    // rising order.
    Function_AddRows(g_VexaRealStubRows[0]);
    Function_AddRows(g_VexaCloudRows);
    Function_AddRows(g_VexaUrlRows);
    Function_AddRows(g_VexaRealStubRows[1]);
    Function_AddRows(g_VexaSystemRows);
    Function_AddRows(g_VexaDisplayRows);
    Function_AddRows(g_VexaRealStubRows[2]);
    Function_AddRows(g_VexaDeviceRows);
    Function_AddRows(g_VexaPauseRows);
    Function_AddRows(g_VexaHashRows);
    Function_AddRows(g_VexaNetworkRows);
    Function_AddRows(g_VexaAnalyticsRows);
    Function_AddRows(g_VexaRealStubRows[3]);
    Function_AddRows(g_VexaSurfaceRows);
    Function_AddRows(g_VexaRealStubRows[4]);
    Function_AddRows(g_VexaStringStubRows);
    Function_AddRows(g_VexaMinusOneStubRows[0]);
    Function_AddRows(g_VexaPlaybackRows);
    Function_AddRows(g_VexaMinusOneStubRows[1]);
    Function_AddRows(g_VexaVideoRows);
    Function_AddRows(g_VexaMinusOneStubRows[2]);
}

// Separate from VexaFunctions_Init, which does not add these names itself.
void Win8Functions_Init()
{
    Function_AddRows(g_Win8StubRows);
    Function_AddRows(g_UWPStubRows);
}

void VexaFunctions_EarlyInit()
{
    Platform_EarlyInitHook();
}

void VexaFunctions_Shutdown()
{
    Platform_ShutdownHook();
}
