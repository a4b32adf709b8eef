// The registrar of the multiplayer family. The order is behaviour: a name
// looked up finds its first row, and compiled code calls rows by index.
#include "Files/Function/Multiplayer/Multiplayer_Register.h"

#include "Files/Code/Code_Function.h"
#include "Files/Function/Multiplayer/Multiplayer_Rows.h"

void Rollback_Init()
{
    Function_AddRows(g_MultiplayerRows);
}
