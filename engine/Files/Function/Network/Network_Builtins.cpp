// The network builtins: each reads its arguments, checks the socket id and
// buffer it names, and calls the socket, server or send code with
// SocketMutex held.
#include <algorithm>
#include <cstring>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Result.h"
#include "Files/Function/Network/Network_Register.h"
#include "Files/Networking/Network_Config.h"
#include "Files/Networking/Network_CreateServer.h"
#include "Files/Networking/Network_Send.h"
#include "Files/Networking/Network_Sockets.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Files/Networking/Winsock/Winsock.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// Set after the first start and not cleared again in this file, so Winsock_Startup runs once from
// here however many builtins ask for it.
bool g_WinsockStarted = false;

// Builtins that create, connect or resolve call this first; the ones that work on an existing
// socket do not, since creating that socket already did.
void StartWinsock()
{
    if (g_WinsockStarted)
        return;
    Winsock_Startup();
    g_WinsockStarted = true;
}

// The range is tested before the array is indexed, so an id of any value can be passed in. Valid
// ids run from 0 to kSocketSlotCount - 1.
bool SlotInUse(int32_t id)
{
    return id >= 0 && id < kSocketSlotCount && g_SocketSlots[id].inUse;
}

// The socket of a slot in use that holds one (not a server); none for any other id.
vxSocket* SocketOfSlot(int32_t id)
{
    return SlotInUse(id) ? g_SocketSlots[id].socket : nullptr;
}

// The bytes a send takes: none for a missing buffer or a negative size; a
// size past the buffer's end is cut to it.
const uint8_t* SendBytes(int32_t buffer, int32_t* size)
{
    // The size is changed in place, so the caller sends and reports the cut figure: asking for 500
    // bytes of a 200-byte buffer leaves 200 in it.
    const IBuffer* source = Buffer_Get(buffer);
    if (!source || *size < 0)
        return nullptr;
    *size = std::min(*size, source->size);
    // The pointer is borrowed from the buffer, so it must be used before the buffer is freed or
    // resized. Sends start at the buffer's first byte, not at its current position.
    return source->data;
}

// Makes a socket of the given kind and returns its slot, or -1. The callers hold SocketMutex,
// since this fills a shared slot. The socket is not opened here; each caller decides that.
int32_t CreateSocket(int32_t kind)
{
    // The kinds that are refused are turned away before a slot is taken, so a refusal leaves
    // nothing to undo.
    if (kind == eSocketType_Bluetooth) {
        Error_Print("Error: Bluetooth not yet implemented");
        return -1;
    }
    if (Socket_IsWebSocketKind(kind) && !Network_IsWindows8OrNewer()) {
        g_pDebugConsole->Output("WebSocket is only available on Windows 8 and newer");
        return -1;
    }
    StartWinsock();
    const int32_t slot = Socket_AllocSlot();
    if (slot < 0) {
        Error_Print("Cannot allocate any more sockets");
        return -1;
    }
    auto* socket = new vxSocket(kind);
    g_SocketSlots[slot].socket = socket;
    // The socket keeps its own slot number, which ConnectAsync later hands back to the script as
    // its result.
    socket->id = slot;
    socket->AllocReceiveBuffer(kSocketReceiveBufferSize);
    return slot;
}

void F_NetworkCreateSocket(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t kind = Arg_GetInt32(args, 0);
    SocketMutexGuard lock;
    const int32_t slot = CreateSocket(kind);
    // A datagram socket can send without connecting first, so it is opened at once. Other kinds
    // are left unopened here, for the connect builtins to deal with.
    if (slot >= 0 && Socket_IsDatagramKind(kind))
        g_SocketSlots[slot].socket->Open();
    Result_SetReal(result, slot);
}

// Unlike network_create_socket, this opens a socket of every kind at once, then binds it to the
// port the script names.
void F_NetworkCreateSocketExt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t kind = Arg_GetInt32(args, 0);
    const int32_t port = Arg_GetInt32(args, 1);
    SocketMutexGuard lock;
    const int32_t slot = CreateSocket(kind);
    Result_SetReal(result, slot);
    if (slot < 0)
        return;
    vxSocket* socket = g_SocketSlots[slot].socket;
    socket->Open();
    // Kind 3 is opened but not bound, so the port has no effect for it.
    if (kind != 3 && socket->Bind(host::SocketBindAddress(uint16_t(port))) != 0) {
        // A socket that could not be bound is given up: its slot is freed, and the id already
        // stored in the result is replaced by -1, so the script does not keep an id that no longer
        // names a socket.
        FreeSocket(slot);
        Result_SetReal(result, -1.0);
    }
}

void F_NetworkCreateServer(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The socket layer must be running before Network_CreateServer makes its socket. The final
    // false is the only difference from the raw form, which passes true.
    StartWinsock();
    Result_SetReal(result,
                   Network_CreateServer(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), false));
}

void F_NetworkCreateServerRaw(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    StartWinsock();
    Result_SetReal(result,
                   Network_CreateServer(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), true));
}

// The socket a connect builtin names, after "Illegal socket index" for any other id.
vxSocket* ConnectTarget(const RValue* args)
{
    // A server's slot has no socket to connect, so its id gets the same message as an id that is
    // out of range or unused.
    vxSocket* socket = SocketOfSlot(Arg_GetInt32(args, 0));
    if (!socket)
        Error_Print("Illegal socket index");
    return socket;
}

void F_NetworkConnect(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // A refused call answers 0 here, while the raw and async forms answer -1, so a script's
    // failure test has to match the builtin it calls.
    Result_SetReal(result, 0.0);
    if (argc != 3) {
        Error_Print("Illegal argument count");
        return;
    }
    SocketMutexGuard lock;
    StartWinsock();
    if (vxSocket* socket = ConnectTarget(args))
        Result_SetReal(result, socket->Connect(Arg_GetString(args, 1), Arg_GetInt32(args, 2), true));
}

void F_NetworkConnectRaw(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // This stands as the answer when the id names no socket; otherwise the connect call's own
    // return value replaces it.
    Result_SetReal(result, -1.0);
    SocketMutexGuard lock;
    StartWinsock();
    vxSocket* socket = ConnectTarget(args);
    if (!socket)
        return;
    const char* address = Arg_GetString(args, 1);
    const int32_t port = Arg_GetInt32(args, 2);
    // WebSocket kinds go through Connect with its last argument false, where network_connect
    // passes true; the other kinds use ConnectWrap instead.
    if (Socket_IsWebSocketKind(socket->kind))
        Result_SetReal(result, socket->Connect(address, port, false));
    else
        Result_SetReal(result, socket->ConnectWrap(address, port));
}

// Shared by both async forms, which differ only in framed. Success gives the socket's id rather
// than Connect's return value, and failure gives -1.
void ConnectAsync(RValue& result, RValue* args, bool framed)
{
    Result_SetReal(result, -1.0);
    SocketMutexGuard lock;
    StartWinsock();
    vxSocket* socket = ConnectTarget(args);
    if (!socket)
        return;
    // This global is the setting that network_set_config changes with option 1. It is forced on
    // for this one Connect and then put back, so a script's own choice for the plain connect calls
    // survives. No return may come between the two assignments, or the setting would stay on.
    const bool before = g_network_async_connect;
    g_network_async_connect = true;
    const int32_t started = socket->Connect(Arg_GetString(args, 1), Arg_GetInt32(args, 2), framed);
    g_network_async_connect = before;
    if (started >= 0)
        Result_SetReal(result, socket->id);
}

void F_NetworkConnectAsync(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // The count is checked before ConnectAsync runs, so the -1 has to be set here too.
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

// The result stays -1 unless both the socket and the bytes are good; after that it is whatever the
// send returned.
void F_NetworkSendPacket(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, -1.0);
    SocketMutexGuard lock;
    vxSocket* socket = Socket_Get(Arg_GetInt32(args, 0));
    int32_t size = Arg_GetInt32(args, 2);
    const uint8_t* bytes = SendBytes(Arg_GetInt32(args, 1), &size);
    if (!socket || !bytes)
        return;
    // The third argument is true for packets and false for network_send_raw; the fourth asks for
    // text, which a packet does not.
    if (Socket_IsWebSocketKind(socket->kind))
        Result_SetReal(result, socket->SendWebSocket(bytes, size, true, false));
    else
        Result_SetReal(result, socket->WritePacket(bytes, size));
}

// These are bits of one options value, so 1 asks for binary, 2 for text, and 3 for both at once,
// which is reported as an invalid mix.
constexpr int32_t kSendBinary = 1;
constexpr int32_t kSendText = 2;

void F_NetworkSendRaw(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetReal(result, -1.0);
    SocketMutexGuard lock;
    vxSocket* socket = Socket_Get(Arg_GetInt32(args, 0));
    int32_t size = Arg_GetInt32(args, 2);
    const uint8_t* bytes = SendBytes(Arg_GetInt32(args, 1), &size);
    if (!socket || !bytes)
        return;
    // With no fourth argument neither bit is set, and a WebSocket send is then not marked as text.
    const int32_t options = argc > 3 ? Arg_GetInt32(args, 3) : 0;
    // The checks on options only print; the send still goes ahead. With 3 both bits are set, and
    // since only the text bit is looked at below, a WebSocket sends the data as text.
    if ((options & (kSendBinary | kSendText)) == (kSendBinary | kSendText))
        Error_Print("network_send_raw() - Invalid combined use of network_send_binary and network_send_text");
    else if (options > 3)
        Error_Print("network_send_raw() - Invalid 'options' parameter");
    if (Socket_IsWebSocketKind(socket->kind)) {
        Result_SetReal(result, socket->SendWebSocket(bytes, size, false, (options & kSendText) != 0));
        return;
    }
    // Text and binary matter only to WebSocket kinds. For others the option is reported and the
    // bytes are written just as they would be without it.
    if (options & kSendBinary)
        Error_Print("network_send_raw() - Invalid use of network_send_binary option with non-WebSocket socket");
    else if (options & kSendText)
        Error_Print("network_send_raw() - Invalid use of network_send_text option with non-WebSocket socket");
    Result_SetReal(result, socket->Write(bytes, size));
}

void F_NetworkSendBroadcast(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, -1.0);
    SocketMutexGuard lock;
    vxSocket* socket = Socket_Get(Arg_GetInt32(args, 0));
    int32_t size = Arg_GetInt32(args, 3);
    const uint8_t* bytes = SendBytes(Arg_GetInt32(args, 2), &size);
    // The buffer is looked up again because null bytes can also come from a negative size; only a
    // missing buffer earns this message.
    if (!Buffer_Get(Arg_GetInt32(args, 2)))
        Error_Print("Illegal Buffer ID");
    if (!socket || !bytes)
        return;
    const int32_t sent = socket->SendBroadcast(Arg_GetInt32(args, 1), bytes, size);
    // On success the script gets the size after cutting, not the count SendBroadcast returned; a
    // negative return is passed on as it is.
    Result_SetReal(result, sent < 0 ? sent : size);
}

// The arguments are the socket, address, port, buffer and size, in that order. The bytes are
// settled first, so a missing buffer or a negative size gives -1 before Network_SendUDP is
// reached.
void SendUdp(RValue& result, RValue* args, bool framed)
{
    Result_SetReal(result, -1.0);
    int32_t size = Arg_GetInt32(args, 4);
    const uint8_t* bytes = SendBytes(Arg_GetInt32(args, 3), &size);
    if (!bytes)
        return;
    Result_SetReal(
        result,
        Network_SendUDP(Arg_GetInt32(args, 0), Arg_GetString(args, 1), Arg_GetInt32(args, 2), bytes, size, framed));
}

void F_NetworkSendUdp(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SendUdp(result, args, true);
}

void F_NetworkSendUdpRaw(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SendUdp(result, args, false);
}

void F_NetworkResolve(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // A name lookup needs the socket layer as much as a socket does, and it may be the first
    // network call a script makes.
    StartWinsock();
    char* text = Winsock_ResolveToText(Arg_GetString(args, 0));
    // A lookup that gives no text becomes an empty string. The text is released right after this,
    // so the result must hold its own copy by then.
    Result_SetString(result, text ? text : "");
    MemoryManager_Free(text);
}

void F_NetworkDestroy(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The result is undefined whatever the id was, so the script gets no sign of whether a socket
    // was there.
    Result_SetUndefined(result);
    FreeSocket(Arg_GetInt32(args, 0));
}

void F_NetworkSetTimeout(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // This 0 remains when the id has no socket; otherwise the return value of SetTimeouts replaces
    // it.
    Result_SetReal(result, 0.0);
    SocketMutexGuard lock;
    if (vxSocket* socket = Socket_Get(Arg_GetInt32(args, 0)))
        Result_SetReal(result, socket->SetTimeouts(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2)));
}

// The socket of options 2 to 5; a server slot prints its message and gives none.
vxSocket* ConfigTarget(int32_t id, const char* serverMessage)
{
    if (!SlotInUse(id))
        return nullptr;
    // The server test comes before the socket is handed out, so a script that names a server is
    // told why nothing changed, while an unused id is passed over in silence.
    if (g_SocketSlots[id].server) {
        if (serverMessage)
            Error_Print("%s", serverMessage);
        return nullptr;
    }
    return g_SocketSlots[id].socket;
}

// Options 0 and 1 change settings shared by all connections and take a value. From option 2 on,
// the second argument is a socket id instead. The result is 0 unless the option is unknown or
// option 4 supplies its own.
void F_NetworkSetConfig(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetReal(result, 0.0);
    // A call with no arguments becomes option -1 and so ends as an unknown parameter.
    const int32_t option = argc > 0 ? Arg_GetInt32(args, 0) : -1;
    if (option < 0 || option > 5) {
        Error_Print("network_set_config : unknown parameter");
        Result_SetReal(result, -1.0);
        return;
    }
    // A known option with nothing after it changes nothing and answers 0.
    if (argc < 2)
        return;
    if (option == 0) {
        g_network_connect_timeout = Arg_GetInt32(args, 1);
        return;
    }
    if (option == 1) {
        g_network_async_connect = Arg_GetBool(args, 1);
        return;
    }
    // The lock is taken only from here on, because the remaining options reach into the socket
    // slots.
    SocketMutexGuard lock;
    const int32_t id = Arg_GetInt32(args, 1);
    if (option == 2 || option == 3) {
        const char* message = option == 2 ? "unable to enable reliable UDP on a server it must be a socket"
                                          : "unable to disable reliable UDP on a server it must be a socket";
        // Options 2 and 3 share this line: 2 sets the flag to true and 3 sets it to false.
        if (vxSocket* socket = ConfigTarget(id, message))
            socket->reliable = option == 2;
    } else if (option == 4) {
        // Option 4 prints nothing for an id without a socket, and it is the one option here whose
        // result comes from the socket.
        if (vxSocket* socket = Socket_Get(id))
            Result_SetReal(result, socket->SetLinger());
    } else if (vxSocket* socket = ConfigTarget(id, "unable to set WS Protocol on a server it must be a socket")) {
        // The socket owns this string, so the old one is freed before it is replaced. The new one
        // is a duplicate because the argument's text belongs to the script's value. Leaving out
        // the third argument clears the protocol to null.
        MemoryManager_Free(socket->subProtocol);
        const char* text = argc > 2 ? Arg_GetString(args, 2) : nullptr;
        socket->subProtocol = text ? String_Duplicate(text) : nullptr;
    }
}

// network_set_config takes any number of arguments because its options differ in how many they
// need; it checks argc itself.
const BuiltinRow kNetworkRows[] = {
    {"network_create_socket", F_NetworkCreateSocket, 1, 0},
    {"network_create_socket_ext", F_NetworkCreateSocketExt, 2, 0},
    {"network_create_server", F_NetworkCreateServer, 3, 0},
    {"network_create_server_raw", F_NetworkCreateServerRaw, 3, 0},
    {"network_connect", F_NetworkConnect, 3, 0},
    {"network_connect_raw", F_NetworkConnectRaw, 3, 0},
    {"network_connect_async", F_NetworkConnectAsync, 3, 0},
    {"network_connect_raw_async", F_NetworkConnectRawAsync, 3, 0},
    {"network_send_packet", F_NetworkSendPacket, 3, 0},
    {"network_send_raw", F_NetworkSendRaw, 3, 0},
    {"network_send_broadcast", F_NetworkSendBroadcast, 4, 0},
    {"network_send_udp", F_NetworkSendUdp, 5, 0},
    {"network_send_udp_raw", F_NetworkSendUdpRaw, 5, 0},
    {"network_resolve", F_NetworkResolve, 1, 0},
    {"network_destroy", F_NetworkDestroy, 1, 0},
    {"network_set_timeout", F_NetworkSetTimeout, 3, 0},
    {"network_set_config", F_NetworkSetConfig, BUILTIN_ANY_ARGUMENTS, 0},
};

}  // namespace

bool Network_IsWindows8OrNewer()
{
    return true;
}

// Puts each slot back to its empty state and then adds the rows. It belongs at start-up, before a
// socket exists, because a socket still held in a slot would no longer be reachable by its id.
void Network_Init()
{
    for (SocketSlot& slot : g_SocketSlots)
        slot = SocketSlot{};
    Function_AddRows(kNetworkRows);
}
