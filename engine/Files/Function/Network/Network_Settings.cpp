// The builtins of the network settings: a socket's timeouts and the
// options of network_set_config.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Network/Network_Args.h"
#include "Files/Function/Network/Network_Rows.h"
#include "Files/Networking/Network_Config.h"
#include "Files/Networking/Network_Sockets.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// An id for which Socket_Get finds no socket gives 0 and changes nothing. The receive timeout
// comes before the send timeout, both in the arguments and in SetTimeouts.
void F_NetworkSetTimeout(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t receiveTimeout = Arg_GetInt32(args, 1);
    const int32_t sendTimeout = Arg_GetInt32(args, 2);
    Result_SetReal(result, 0.0);
    SocketMutexGuard lock;
    if (vxSocket* socket = Socket_Get(id))
        Result_SetReal(result, socket->SetTimeouts(receiveTimeout, sendTimeout));
}

// The socket of options 2 to 5; a server slot prints its message and gives none.
vxSocket* ConfigTarget(int32_t id, const char* serverMessage)
{
    // The slot must be known to be in use before the table is indexed. An id that fails this gives
    // no socket and prints nothing.
    if (!NetworkArgs_SlotInUse(id))
        return nullptr;
    if (g_SocketSlots[id].server) {
        if (serverMessage)
            Error_Print("%s", serverMessage);
        return nullptr;
    }
    return g_SocketSlots[id].socket;
}

// The row accepts any number of arguments, so each one is counted here before it is read. The
// result is -1 for an unknown option, SetLinger's value for option 4 when the socket is found, and
// 0 in the other cases.
void F_NetworkSetConfig(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetReal(result, 0.0);
    // A call with no arguments becomes option -1, which falls into the unknown parameter branch.
    const int32_t option = argc > 0 ? Arg_GetInt32(args, 0) : -1;
    if (option < 0 || option > 5) {
        Error_Print("network_set_config : unknown parameter");
        Result_SetReal(result, -1.0);
        return;
    }
    if (argc < 2)
        return;
    // Options 0 and 1 set values shared by the whole network code. They return before argument 1
    // is read as a socket id.
    if (option == 0) {
        g_network_connect_timeout = Arg_GetInt32(args, 1);
        return;
    }
    if (option == 1) {
        g_network_async_connect = Arg_GetBool(args, 1);
        return;
    }
    const int32_t id = Arg_GetInt32(args, 1);
    // The protocol stays null for option 5 without a third argument, which removes the one the
    // socket had.
    const char* protocol = option == 5 && argc > 2 ? Arg_GetString(args, 2) : nullptr;
    SocketMutexGuard lock;
    if (option == 2 || option == 3) {
        const char* message = option == 2 ? "unable to enable reliable UDP on a server it must be a socket"
                                          : "unable to disable reliable UDP on a server it must be a socket";
        // The same assignment serves both options: 2 makes reliable true and 3 makes it false.
        if (vxSocket* socket = ConfigTarget(id, message))
            socket->reliable = option == 2;
    } else if (option == 4) {
        // This option looks the socket up with Socket_Get instead of ConfigTarget, so it has no
        // server message of its own.
        if (vxSocket* socket = Socket_Get(id))
            Result_SetReal(result, socket->SetLinger());
    } else if (vxSocket* socket = ConfigTarget(id, "unable to set WS Protocol on a server it must be a socket")) {
        // The socket owns its protocol string, so the old one is freed before the field gets a
        // fresh duplicate or null.
        MemoryManager_Free(socket->subProtocol);
        socket->subProtocol = protocol ? String_Duplicate(protocol) : nullptr;
    }
}

const BuiltinRow kNetworkSettingsRows[] = {
    {"network_set_timeout", F_NetworkSetTimeout, 3, 0},
    {"network_set_config", F_NetworkSetConfig, BUILTIN_ANY_ARGUMENTS, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_NetworkSettingsRows = kNetworkSettingsRows;
