// The builtins that connect sockets, framed or raw, at once or in the
// background, and the one that resolves a host name.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Network/Network_Args.h"
#include "Files/Function/Network/Network_Rows.h"
#include "Files/Networking/Network_Config.h"
#include "Files/Networking/Network_Sockets.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Files/Networking/Winsock/Winsock.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// The socket of a slot in use that holds one (not a server); none for any other id.
vxSocket* SocketOfSlot(int32_t id)
{
    // The id is tested before it indexes the table, so a number from a script never reaches
    // g_SocketSlots unchecked.
    return NetworkArgs_SlotInUse(id) ? g_SocketSlots[id].socket : nullptr;
}

// The socket a connect builtin names, after "Illegal socket index" for any other id.
vxSocket* ConnectTarget(int32_t id)
{
    vxSocket* socket = SocketOfSlot(id);
    if (!socket)
        Error_Print("Illegal socket index");
    return socket;
}

// The result starts at 0, not the -1 of the other connect builtins, so a wrong argument count or
// an illegal socket index gives 0. Otherwise it is what the framed Connect returned.
void F_NetworkConnect(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetReal(result, 0.0);
    // The count is checked before the arguments are read, because the reads below go as far as
    // args[2].
    if (argc != 3) {
        Error_Print("Illegal argument count");
        return;
    }
    const int32_t id = Arg_GetInt32(args, 0);
    const char* address = Arg_GetString(args, 1);
    const int32_t port = Arg_GetInt32(args, 2);
    // The guard lasts to the end of the function, so finding the socket and connecting it happen
    // under one hold of the lock.
    SocketMutexGuard lock;
    NetworkArgs_StartWinsock();
    if (vxSocket* socket = ConnectTarget(id))
        Result_SetReal(result, socket->Connect(address, port, true));
}

// Failure to find the socket gives -1. The kind of the socket then picks the path: WebSocket kinds
// go through Connect with framing off, the others through ConnectRaw.
void F_NetworkConnectRaw(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = Arg_GetInt32(args, 0);
    const char* address = Arg_GetString(args, 1);
    const int32_t port = Arg_GetInt32(args, 2);
    Result_SetReal(result, -1.0);
    SocketMutexGuard lock;
    NetworkArgs_StartWinsock();
    vxSocket* socket = ConnectTarget(id);
    if (!socket)
        return;
    if (Socket_IsWebSocketKind(socket->kind))
        Result_SetReal(result, socket->Connect(address, port, false));
    else
        Result_SetReal(result, socket->ConnectRaw(address, port));
}

// Shared by the two async builtins, which differ only in framed. The caller must have made sure
// that three arguments are there.
void ConnectAsync(RValue& result, RValue* args, bool framed)
{
    const int32_t id = Arg_GetInt32(args, 0);
    const char* address = Arg_GetString(args, 1);
    const int32_t port = Arg_GetInt32(args, 2);
    Result_SetReal(result, -1.0);
    SocketMutexGuard lock;
    NetworkArgs_StartWinsock();
    vxSocket* socket = ConnectTarget(id);
    if (!socket)
        return;
    // The global flag is forced on for this one Connect and then put back, so the choice made with
    // option 1 of network_set_config survives. If it was false, it is true during the call and
    // false again after it.
    const bool before = g_network_async_connect;
    g_network_async_connect = true;
    const int32_t started = socket->Connect(address, port, framed);
    g_network_async_connect = before;
    // A started connect reports the socket's id, not Connect's own value: on socket 4, a return of
    // 0 gives 4, while a negative return leaves the -1 set above.
    if (started >= 0)
        Result_SetReal(result, socket->id);
}

// The -1 has to be set here on a wrong count, since ConnectAsync, which sets it otherwise, is not
// reached.
void F_NetworkConnectAsync(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (argc != 3) {
        Result_SetReal(result, -1.0);
        Error_Print("Illegal argument count");
        return;
    }
    ConnectAsync(result, args, true);
}

void F_NetworkConnectRawAsync(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ConnectAsync(result, args, false);
}

void F_NetworkResolve(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    NetworkArgs_StartWinsock();
    // The returned text belongs to this function and is freed only after the result has been set
    // from it. A null text becomes an empty string.
    char* text = Winsock_ResolveToText(Arg_GetString(args, 0));
    Result_SetString(result, text ? text : "");
    MemoryManager_Free(text);
}

const BuiltinRow kNetworkConnectRows[] = {
    {"network_connect", F_NetworkConnect, 3, 0},
    {"network_connect_raw", F_NetworkConnectRaw, 3, 0},
    {"network_connect_async", F_NetworkConnectAsync, 3, 0},
    {"network_connect_raw_async", F_NetworkConnectRawAsync, 3, 0},
};

// Kept apart from the connect rows because the registrar adds the send rows between the two.
const BuiltinRow kNetworkResolveRows[] = {
    {"network_resolve", F_NetworkResolve, 1, 0},
};

}  // namespace

// The extern declaration in Network_Rows.h gives this const external linkage. Without that include
// it would be private to this file and the registrar would not link.
const std::span<const BuiltinRow> g_NetworkConnectRows = kNetworkConnectRows;
const std::span<const BuiltinRow> g_NetworkResolveRows = kNetworkResolveRows;
