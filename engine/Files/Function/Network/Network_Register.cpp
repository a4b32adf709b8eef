// The registrar of the network family. The order is behaviour: a name looked
// up finds its first row, and compiled code calls rows by index.
#include "Files/Function/Network/Network_Register.h"

#include "Files/Code/Code_Function.h"
#include "Files/Function/Network/Network_Rows.h"
#include "Files/Networking/Network_Sockets.h"

void Network_Init()
{
    for (SocketSlot& slot : g_SocketSlots)
        slot = SocketSlot{};
    Function_AddRows(g_NetworkSocketRows);
    Function_AddRows(g_NetworkConnectRows);
    Function_AddRows(g_NetworkSendRows);
    Function_AddRows(g_NetworkResolveRows);
    Function_AddRows(g_NetworkDestroyRows);
    Function_AddRows(g_NetworkSettingsRows);
}
