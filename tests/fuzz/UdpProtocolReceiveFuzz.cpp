// Outside bytes as the datagrams of player 2 in a running two-player
// session, cut where the separator stands: after each datagram player 1's
// game runs a frame, so that the inputs they carry reach the input queues,
// the predictions and the roll-backs. Whatever they say, the session drops
// what is not whole or does not fit, and never trips an assertion of its own.
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/net/Socket.h"
#include "multiplayer/lib/network/UdpMsg.h"
#include "tests/fuzz/RollbackFuzzSupport.h"
#include "tests/multiplayer/Peer2PeerTestSupport.h"

namespace {

using rollbackfuzz::kLoopback;

constexpr uint16_t kPeerMagic = 0x4242;
constexpr char kSeparator[] = "\xF0\x0D\xFA\xCE";
constexpr size_t kSeparatorSize = sizeof kSeparator - 1;
constexpr size_t kMaxInput = 16384;

// Player 2's socket, which reads what the session sends it.
struct Peer {
    Peer()
    {
        host::SocketSetBindAddress(kLoopback);
        socket = host::SocketOpenDatagram();
        host::SocketSetNonBlocking(socket, true);
        host::SocketBind(socket, host::SocketBindAddress(0));
        host::SocketLocalName(socket, &address);
    }
    // The sync request the session sent last.
    bool LastRequest(uint32_t* random)
    {
        uint8_t bytes[UDP_MSG_MAX_SIZE];
        bool found = false;
        for (;;) {
            const int length = host::SocketReceiveFrom(socket, bytes, int(sizeof bytes), 0, nullptr);
            if (length < 0)
                return found;
            UdpMsg msg;
            if (UdpMsg_Read(bytes, length, &msg) && msg.hdr.type == UdpMsgType::SyncRequest) {
                *random = msg.u.sync_request.random_request;
                found = true;
            }
        }
    }

    host::SocketHandle socket;
    host::SocketAddressV4 address;
};

std::vector<uint8_t> Written(UdpMsg msg, uint16_t sequence)
{
    msg.hdr.magic = kPeerMagic;
    msg.hdr.sequence_number = sequence;
    std::vector<uint8_t> bytes(UDP_MSG_MAX_SIZE);
    bytes.resize(size_t(UdpMsg_Write(msg, bytes.data())));
    return bytes;
}

// Player 1 here, player 2 at the peer's socket, past the handshake.
bool Synchronize(Peer& peer, Peer2PeerBackend& backend)
{
    int32_t handle = -1;
    int32_t address = 0;
    memcpy(&address, kLoopback, sizeof address);
    backend.AddPlayer({PLAYER_LOCAL, 1}, &handle);
    backend.AddPlayer({PLAYER_REMOTE, 2, address, host::PortFromNetwork(peer.address.port)}, &handle);
    for (uint16_t i = 0; i < UDP_SYNC_ROUND_TRIPS; ++i) {
        UdpMsg reply = UdpMsg_Make(UdpMsgType::SyncReply);
        if (!peer.LastRequest(&reply.u.sync_reply.random_reply))
            return false;
        const std::vector<uint8_t> bytes = Written(reply, i);
        backend.OnMessage(peer.address, bytes.data(), int32_t(bytes.size()));
    }
    backend.Poll();
    return !backend.IsSynchronizing();
}

// A datagram of odd first byte carries the peer's magic, so that the checks
// behind it are reached as well.
void Deliver(Peer& peer, Peer2PeerBackend& backend, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> datagram(data, data + size);
    if (size >= 7 && (data[0] & 1)) {
        datagram[5] = uint8_t(kPeerMagic);
        datagram[6] = uint8_t(kPeerMagic >> 8);
    }
    backend.OnMessage(peer.address, datagram.data(), int32_t(datagram.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Peer peer;
    if (size > kMaxInput)
        return 0;
    p2ptest::PeerGame game(2, 0);
    Peer2PeerBackend backend(&game, "fuzz", 0, 2, p2ptest::kPeerInputSize, 0);
    game.backend = &backend;
    if (!Synchronize(peer, backend))
        return 0;
    const uint8_t* end = data + size;
    for (const uint8_t* at = data;;) {
        const auto* cut = static_cast<const uint8_t*>(memmem(at, size_t(end - at), kSeparator, kSeparatorSize));
        const uint8_t* stop = cut ? cut : end;
        Deliver(peer, backend, at, size_t(stop - at));
        game.Frame();
        if (!cut)
            break;
        at = cut + kSeparatorSize;
    }
    return 0;
}
