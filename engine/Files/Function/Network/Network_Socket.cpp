// The builtins that make sockets and servers, and the one that destroys them.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Network/Network_Args.h"
#include "Files/Function/Network/Network_Register.h"
#include "Files/Function/Network/Network_Rows.h"
#include "Files/Networking/Network_CreateServer.h"
#include "Files/Networking/Network_Sockets.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"

namespace {

// Gives a slot holding a new vxSocket, or -1 after a message. The system socket is not opened
// here; that is OpenSocket's part. Both callers hold the socket lock, which covers the step from
// the free slot to the filled one.
int32_t CreateSocket(int32_t kind)
{
    // The kind is refused before a slot is taken, so these early returns have nothing to undo.
    if (kind == eSocketType_Bluetooth) {
        Error_Print("Error: Bluetooth not yet implemented");
        return -1;
    }
    if (Socket_IsWebSocketKind(kind) && !Network_IsWindows8OrNewer()) {
        g_pDebugConsole->Output("WebSocket is only available on Windows 8 and newer");
        return -1;
    }
    NetworkArgs_StartWinsock();
    const int32_t slot = Socket_AllocSlot();
    if (slot < 0) {
        Error_Print("Cannot allocate any more sockets");
        return -1;
    }
    auto* socket = new vxSocket(kind);
    g_SocketSlots[slot].socket = socket;
    // The id mirrors the slot number, which lets the async connects report socket->id as the
    // script's handle.
    socket->id = slot;
    socket->AllocReceiveBuffer(kSocketReceiveBufferSize);
    return slot;
}

// Opens the slot's system socket; a socket that cannot be opened (no
// descriptor free) frees its slot, so that no id names a socket that was never made.
bool OpenSocket(int32_t slot)
{
    // The slot must already hold a socket, as it does after CreateSocket succeeds.
    vxSocket* socket = g_SocketSlots[slot].socket;
    socket->Open();
    if (socket->handle != host::kInvalidSocket)
        return true;
    g_pDebugConsole->Output("Error: Can't create socket\n");
    FreeSocket(slot);
    return false;
}

// Only datagram kinds open their system socket at once; for the others the slot is returned with
// the socket still unopened.
void F_NetworkCreateSocket(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t kind = Arg_GetInt32(args, 0);
    SocketMutexGuard lock;
    const int32_t slot = CreateSocket(kind);
    // The tests run from left to right. With slot -1 the first one holds, nothing is opened and
    // the -1 is passed on. A datagram socket in slot 3 gives 3 if it opens and -1 if not.
    const bool opened = slot < 0 || !Socket_IsDatagramKind(kind) || OpenSocket(slot);
    Result_SetReal(result, opened ? slot : -1);
}

// Unlike network_create_socket, this opens a socket of every kind straight away and then binds it
// to the port. A failure after the slot is taken frees it again before -1 is returned.
void F_NetworkCreateSocketExt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t kind = Arg_GetInt32(args, 0);
    const int32_t port = Arg_GetInt32(args, 1);
    SocketMutexGuard lock;
    const int32_t slot = CreateSocket(kind);
    Result_SetReal(result, slot);
    if (slot < 0)
        return;
    if (!OpenSocket(slot)) {
        Result_SetReal(result, -1.0);
        return;
    }
    // Kind 3 skips the bind, so its port is not used. For other kinds the cast keeps the low 16
    // bits of the port: 65616 binds to 80. Any nonzero return from Bind counts as failure.
    if (kind != 3 && g_SocketSlots[slot].socket->Bind(host::SocketBindAddress(uint16_t(port))) != 0) {
        FreeSocket(slot);
        Result_SetReal(result, -1.0);
    }
}

// Differs from the raw builtin only in the last argument, false here and true there.
void F_NetworkCreateServer(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    NetworkArgs_StartWinsock();
    Result_SetReal(result,
                   Network_CreateServer(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetIndex(args, 2), false));
}

void F_NetworkCreateServerRaw(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    NetworkArgs_StartWinsock();
    Result_SetReal(result,
                   Network_CreateServer(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetIndex(args, 2), true));
}

void F_NetworkDestroy(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetUndefined(result);
    FreeSocket(Arg_GetInt32(args, 0));
}

}  // namespace

// Defined outside the unnamed namespace because the header declares it for other files. As it is
// always true, the refusal of WebSocket kinds in CreateSocket is never taken.
bool Network_IsWindows8OrNewer()
{
    return true;
}

namespace {

const BuiltinRow kNetworkSocketRows[] = {
    {"network_create_socket", F_NetworkCreateSocket, 1, 0},
    {"network_create_socket_ext", F_NetworkCreateSocketExt, 2, 0},
    {"network_create_server", F_NetworkCreateServer, 3, 0},
    {"network_create_server_raw", F_NetworkCreateServerRaw, 3, 0},
};

// A table of its own, because the registrar adds the create rows first and this one only after the
// connect, send and resolve rows.
const BuiltinRow kNetworkDestroyRows[] = {
    {"network_destroy", F_NetworkDestroy, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_NetworkSocketRows = kNetworkSocketRows;
const std::span<const BuiltinRow> g_NetworkDestroyRows = kNetworkDestroyRows;
