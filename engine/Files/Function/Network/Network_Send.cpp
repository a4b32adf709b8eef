// The builtins that send: packets and raw bytes on a socket, broadcasts,
// and UDP datagrams to an address, framed or raw.
#include <algorithm>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Network/Network_Rows.h"
#include "Files/Networking/Network_Send.h"
#include "Files/Networking/Network_Sockets.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Platform/ErrorPrint.h"

namespace {

// The bytes a send takes: none for a missing buffer or a negative size; a
// size past the buffer's end is cut to it.
const uint8_t* SendBytes(int32_t buffer, int32_t* size)
{
    // A null return covers both a missing buffer and a negative size, and leaves size as it was.
    // Otherwise size is rewritten: 100 asked of a 16-byte buffer becomes 16, and the caller must
    // send that many.
    const IBuffer* source = Buffer_Get(buffer);
    if (!source || *size < 0)
        return nullptr;
    *size = std::min(*size, source->size);
    return source->data;
}

// A missing socket, a missing buffer or a negative size gives -1 without a message. Otherwise the
// result is what the chosen send returned.
void F_NetworkSendPacket(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t handle = Arg_GetInt32(args, 0);
    const int32_t buffer = Arg_GetInt32(args, 1);
    int32_t size = Arg_GetIndex(args, 2);
    Result_SetReal(result, -1.0);
    SocketMutexGuard lock;
    vxSocket* socket = Socket_Get(handle);
    const uint8_t* bytes = SendBytes(buffer, &size);
    if (!socket || !bytes)
        return;
    // WebSocket kinds have their own send. Its third argument is true for packets here and false
    // in network_send_raw; the fourth asks for text, which a packet never does.
    if (Socket_IsWebSocketKind(socket->kind))
        Result_SetReal(result, socket->SendWebSocket(bytes, size, true, false));
    else
        Result_SetReal(result, socket->WritePacket(bytes, size));
}

// These are separate bits, so they are tested with & and both can be present in one options value.
constexpr int32_t kSendBinary = 1;
constexpr int32_t kSendText = 2;

// The fourth argument is optional and counts as 0 when absent. The messages about options only
// print: the send still goes ahead, and its return value is the result.
void F_NetworkSendRaw(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    const int32_t handle = Arg_GetInt32(args, 0);
    const int32_t buffer = Arg_GetInt32(args, 1);
    int32_t size = Arg_GetIndex(args, 2);
    const int32_t options = argc > 3 ? Arg_GetInt32(args, 3) : 0;
    Result_SetReal(result, -1.0);
    SocketMutexGuard lock;
    vxSocket* socket = Socket_Get(handle);
    const uint8_t* bytes = SendBytes(buffer, &size);
    if (!socket || !bytes)
        return;
    // Both bits together are reported first, so 3 and 7 give the first message, while 4 and 5 give
    // the second.
    if ((options & (kSendBinary | kSendText)) == (kSendBinary | kSendText))
        Error_Print("network_send_raw() - Invalid combined use of network_send_binary and network_send_text");
    else if (options > 3)
        Error_Print("network_send_raw() - Invalid 'options' parameter");
    if (Socket_IsWebSocketKind(socket->kind)) {
        // Only the text bit matters here: options 0 and 1 both send as not text, and 3 sends as
        // text.
        Result_SetReal(result, socket->SendWebSocket(bytes, size, false, (options & kSendText) != 0));
        return;
    }
    // Reached only for sockets that are not WebSockets, where neither option has an effect on the
    // WriteStream below.
    if (options & kSendBinary)
        Error_Print("network_send_raw() - Invalid use of network_send_binary option with non-WebSocket socket");
    else if (options & kSendText)
        Error_Print("network_send_raw() - Invalid use of network_send_text option with non-WebSocket socket");
    Result_SetReal(result, socket->WriteStream(bytes, size));
}

void F_NetworkSendBroadcast(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t handle = Arg_GetInt32(args, 0);
    const int32_t port = Arg_GetInt32(args, 1);
    const int32_t buffer = Arg_GetInt32(args, 2);
    int32_t size = Arg_GetIndex(args, 3);
    Result_SetReal(result, -1.0);
    SocketMutexGuard lock;
    vxSocket* socket = Socket_Get(handle);
    const uint8_t* bytes = SendBytes(buffer, &size);
    // The buffer is looked up again because SendBytes returns null for a negative size as well.
    // Only a missing buffer prints the message; a negative size just gives -1.
    if (!Buffer_Get(buffer))
        Error_Print("Illegal Buffer ID");
    if (!socket || !bytes)
        return;
    const int32_t sent = socket->SendBroadcast(port, bytes, size);
    // Success reports the size after it was cut, not SendBroadcast's own value: 100 bytes asked of
    // a 40-byte buffer gives 40. A negative return is passed on unchanged.
    Result_SetReal(result, sent < 0 ? sent : size);
}

// The body of both UDP builtins, which differ only in framed. The socket is passed on as a number,
// so finding it is left to Network_SendUDP; only the buffer and size are checked here, and a bad
// one gives -1.
void SendUdp(RValue& result, RValue* args, bool framed)
{
    const int32_t handle = Arg_GetInt32(args, 0);
    const char* address = Arg_GetString(args, 1);
    const int32_t port = Arg_GetInt32(args, 2);
    const int32_t buffer = Arg_GetInt32(args, 3);
    int32_t size = Arg_GetIndex(args, 4);
    Result_SetReal(result, -1.0);
    if (const uint8_t* bytes = SendBytes(buffer, &size))
        Result_SetReal(result, Network_SendUDP(handle, address, port, bytes, size, framed));
}

void F_NetworkSendUdp(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SendUdp(result, args, true);
}

void F_NetworkSendUdpRaw(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SendUdp(result, args, false);
}

// Two rows share a line, and they count from left to right and then down, so
// network_send_broadcast is the third. A row put in between would move the index of those after
// it.
const BuiltinRow kNetworkSendRows[] = {
    {"network_send_packet", F_NetworkSendPacket, 3, 0},       {"network_send_raw", F_NetworkSendRaw, 3, 0},
    {"network_send_broadcast", F_NetworkSendBroadcast, 4, 0}, {"network_send_udp", F_NetworkSendUdp, 5, 0},
    {"network_send_udp_raw", F_NetworkSendUdpRaw, 5, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_NetworkSendRows = kNetworkSendRows;
