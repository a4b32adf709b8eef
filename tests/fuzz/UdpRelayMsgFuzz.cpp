// Outside bytes as a relay datagram: the reader must stay within it, and the
// relay client must handle whatever it reads.
#include <cstdint>
#include <cstring>

#include "host/net/Socket.h"
#include "multiplayer/lib/network/UdpRelayMsg.h"
#include "multiplayer/lib/network/UdpRelayProto.h"
#include "tests/fuzz/RollbackFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static rollbackfuzz::LoopbackUdp wire;
    if (size > 2048)
        return 0;
    UdpRelayMsg msg;
    UdpRelayMsg_Read(data, int32_t(size), &msg);
    UdpRelayMsg_Log("relay-recv", msg);

    // The relay is the socket itself, which drops the acknowledgements.
    UdpRelayProto client(&wire.udp, rollbackfuzz::kLoopback, wire.udp.Port());
    // Inputs of odd first byte find the client waiting for the relay's answer.
    if (size && (data[0] & 1))
        client.SendReliable(UdpRelayMsg_Make(UdpRelayMsgType::RequestInfo));
    client.OnMessage(host::SocketBindAddress(wire.udp.Port()), msg);
    UdpRelayEvent event;
    volatile uint32_t sum = 0;
    while (client.NextEvent(&event)) {
        if (event.type == UdpRelayEvent::EndGame)
            sum = sum + uint32_t(strlen(event.u.end_game.text));
        if (event.type == UdpRelayEvent::ChatMsg)
            sum = sum + uint32_t(strlen(event.u.chat.text));
        if (event.type == UdpRelayEvent::PlayerPrefs)
            sum = sum + event.u.prefs.length;
    }
    wire.udp.OnPoll();
    return 0;
}
