// The session socket on loopback: held sends leave when the outermost batch
// ends, in order and to their own addresses, past one that fails; a poll
// hands over more datagrams than one receive call takes; a port the system
// picks is never shared.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/multiplayer/NetworkTestSupport.h"

namespace {

using nettest::Datagram;
using nettest::NetworkTest;
using nettest::RawSocket;

using UdpTest = NetworkTest;

struct UdpRecorder : Udp::Callbacks {
    void OnMessage(const host::SocketAddressV4& from, const uint8_t* data, int32_t length) override
    {
        received.emplace_back(host::PortFromNetwork(from.port), Datagram(data, data + length));
    }
    std::vector<std::pair<uint16_t, Datagram>> received;
};

struct Attached {
    Attached() { udp.Attach(0, &poll, &recorder); }
    UdpRecorder recorder;
    PollList poll;
    Udp udp;
};

TEST_F(UdpTest, HeldSendsLeaveAtTheEndInOrderToTheirAddresses)
{
    Attached station;
    RawSocket a, b;
    std::vector<Datagram> toA, toB;
    {
        UdpSendBatch outer(station.udp);
        {
            UdpSendBatch inner(station.udp);
            // More than the system takes in one call, and one that cannot leave.
            for (int32_t i = 0; i < 150; ++i) {
                const Datagram bytes = {uint8_t(i), uint8_t(i >> 8), 7};
                const uint16_t port = i == 75 ? 0 : i % 3 ? a.port : b.port;
                station.udp.SendTo(bytes.data(), int32_t(bytes.size()), 0, host::SocketBindAddress(port));
                if (port == a.port)
                    toA.push_back(bytes);
                else if (port == b.port)
                    toB.push_back(bytes);
            }
        }
        EXPECT_TRUE(a.ReceiveAll().empty());
    }
    EXPECT_EQ(a.ReceiveAll(), toA);
    EXPECT_EQ(b.ReceiveAll(), toB);
    EXPECT_EQ(station.udp.packets_sent, 150u);
    EXPECT_EQ(station.udp.bytes_sent, 450u);

    // Without a batch a send leaves at once.
    station.udp.SendTo(toA[0].data(), 3, 0, host::SocketBindAddress(a.port));
    EXPECT_EQ(a.ReceiveAll(), std::vector<Datagram>{toA[0]});
}

TEST_F(UdpTest, APollHandsOverEveryWaitingDatagramInOrderWithItsSender)
{
    Attached station;
    RawSocket a, b;
    std::vector<std::pair<uint16_t, Datagram>> sent;
    for (int32_t i = 0; i < 70; ++i) {
        const RawSocket& from = i % 2 ? a : b;
        const Datagram bytes(size_t(1 + i % 5), uint8_t(i));
        from.SendTo(station.udp.Port(), bytes);
        sent.emplace_back(from.port, bytes);
    }
    station.udp.OnPoll();
    EXPECT_EQ(station.recorder.received, sent);
    EXPECT_EQ(station.udp.packets_received, 70u);
}

TEST_F(UdpTest, APortTheSystemPicksIsTheSocketsAlone)
{
    Attached station;
    const host::SocketHandle other = host::SocketOpenDatagram();
    host::SocketSetOption(other, host::SocketOption::ReuseAddress, 1);
    EXPECT_NE(host::SocketBind(other, host::SocketBindAddress(station.udp.Port())), 0);
    host::SocketClose(other);
}

}  // namespace
