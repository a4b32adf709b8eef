/*
 * Brings up the ds builtins at start-up: the mutex and the CRC32 table are made first, then each
 * family's row table is handed to Function_AddRows.
 */
#include "Files/Function/DataStructures/DataStructures_Register.h"

#include "Files/Base/Checksum.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/DataStructures/DataStructures_Rows.h"
#include "Files/Support/DS/Support_DS.h"

void DS_Init()
{
    DsMutex_Create();
    CRC32_InitTable();
    Function_AddRows(g_DataStructuresCommonRows);
    Function_AddRows(g_DataStructuresStackRows);
    Function_AddRows(g_DataStructuresQueueRows);
    Function_AddRows(g_DataStructuresListRows);
    Function_AddRows(g_DataStructuresMapRows);
    Function_AddRows(g_DataStructuresMapSecureRows);
    Function_AddRows(g_DataStructuresPriorityRows);
    Function_AddRows(g_DataStructuresGridRows);
    // Runs after the grid rows have been added, so the choice of the quiet bodies follows the
    // registration of the standard ones.
    if (!g_DsGridChecks)
        DS_SetGridAccess(false);
}
