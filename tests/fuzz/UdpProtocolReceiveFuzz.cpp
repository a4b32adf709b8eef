// Outside bytes as a datagram from the peer of a running endpoint: the
// endpoint must drop what is not whole or does not fit, and never trip an
// assertion of its own on it.
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/net/Socket.h"
#include "multiplayer/lib/network/Udp.h"
#include "multiplayer/lib/network/UdpProtocol.h"
#include "tests/fuzz/RollbackFuzzSupport.h"

namespace {

using rollbackfuzz::kLoopback;

// The endpoint's socket, and a peer socket that reads what it sends.
struct Wire : rollbackfuzz::LoopbackUdp {
    Wire()
    {
        peer = host::SocketOpenDatagram();
        host::SocketSetNonBlocking(peer, true);
        host::SocketBind(peer, host::SocketBindAddress(0));
        host::SocketAddressV4 bound;
        host::SocketLocalName(peer, &bound);
        peerPort = host::PortFromNetwork(bound.port);
    }
    // The sync request the endpoint sent last.
    bool LastRequest(uint32_t* random)
    {
        uint8_t bytes[UDP_MSG_MAX_SIZE];
        bool found = false;
        for (;;) {
            const int length = host::SocketReceiveFrom(peer, bytes, int(sizeof bytes), 0, nullptr);
            if (length < 0)
                return found;
            UdpMsg msg;
            if (UdpMsg_Read(bytes, length, &msg) && msg.hdr.type == UdpMsgType::SyncRequest) {
                *random = msg.u.sync_request.random_request;
                found = true;
            }
        }
    }

    host::SocketHandle peer;
    uint16_t peerPort = 0;
};

constexpr uint16_t kPeerMagic = 0x4242;

std::vector<uint8_t> Written(UdpMsg msg, uint16_t sequence)
{
    msg.hdr.magic = kPeerMagic;
    msg.hdr.sequence_number = sequence;
    std::vector<uint8_t> bytes(UDP_MSG_MAX_SIZE);
    bytes.resize(size_t(UdpMsg_Write(msg, bytes.data())));
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Wire wire;
    if (size > 2048)
        return 0;
    PollList poll;
    UdpProtocol endpoint;
    endpoint.Attach(&wire.udp, &poll, 0, kLoopback, wire.peerPort, nullptr, 0, 2);
    endpoint.StartSync();
    for (uint16_t i = 0; i < UDP_SYNC_ROUND_TRIPS; ++i) {
        UdpMsg reply = UdpMsg_Make(UdpMsgType::SyncReply);
        if (!wire.LastRequest(&reply.u.sync_reply.random_reply))
            return 0;
        const std::vector<uint8_t> bytes = Written(reply, i);
        endpoint.Receive(bytes.data(), int32_t(bytes.size()));
    }
    // Inputs of odd first byte carry the peer's magic, so that the checks
    // behind it are reached as well.
    std::vector<uint8_t> datagram(data, data + size);
    if (size >= 7 && (data[0] & 1)) {
        datagram[5] = uint8_t(kPeerMagic);
        datagram[6] = uint8_t(kPeerMagic >> 8);
    }
    endpoint.QueueInput(GameInput{0, 0, 2, {1, 2}});
    endpoint.Receive(datagram.data(), int32_t(datagram.size()));
    UdpProtocolEvent event;
    // Read every input event's frame; a peer's frames can be any number.
    volatile uint32_t frames = 0;
    while (endpoint.NextEvent(&event)) {
        if (event.type == UdpProtocolEvent::Input)
            frames = frames ^ uint32_t(event.u.input.frame);
    }
    return 0;
}
