// Shared fixtures of the rollback network tests, all on loopback: a fake
// millisecond clock, a station (a socket with one endpoint or a relay client
// behind it), and a scripted peer or relay on a plain socket of the test's.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "host/net/Socket.h"
#include "multiplayer/lib/Rollback_Clock.h"
#include "multiplayer/lib/network/Udp.h"
#include "multiplayer/lib/network/UdpMsg.h"
#include "multiplayer/lib/network/UdpProtocol.h"
#include "multiplayer/lib/network/UdpRelayMsg.h"
#include "multiplayer/lib/network/UdpRelayProto.h"

namespace nettest {

constexpr uint8_t kLoopback[4] = {127, 0, 0, 1};

inline uint32_t g_Now = 100000;

inline uint32_t FakeNow()
{
    return g_Now;
}

// The fake clock and loopback sockets for a test's lifetime.
class NetworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_Now = 100000;
        Rollback_SetClockSource(FakeNow);
        host::SocketSetBindAddress(kLoopback);
    }
    void TearDown() override
    {
        Rollback_SetClockSource(nullptr);
        const uint8_t any[4] = {0, 0, 0, 0};
        host::SocketSetBindAddress(any);
    }
};

using Datagram = std::vector<uint8_t>;

// A plain non-blocking datagram socket on loopback.
class RawSocket {
public:
    RawSocket()
    {
        handle = host::SocketOpenDatagram();
        host::SocketSetNonBlocking(handle, true);
        host::SocketBind(handle, host::SocketBindAddress(0));
        host::SocketAddressV4 bound;
        host::SocketLocalName(handle, &bound);
        port = host::PortFromNetwork(bound.port);
    }
    ~RawSocket() { host::SocketClose(handle); }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    void SendTo(uint16_t to, const Datagram& bytes) const
    {
        host::SocketAddressV4 address = host::SocketBindAddress(to);
        ASSERT_EQ(host::SocketSendTo(handle, bytes.data(), int(bytes.size()), 0, address), int(bytes.size()));
    }
    // Every datagram waiting now.
    std::vector<Datagram> ReceiveAll() const
    {
        std::vector<Datagram> received;
        for (;;) {
            Datagram bytes(2048);
            const int length = host::SocketReceiveFrom(handle, bytes.data(), int(bytes.size()), 0, nullptr);
            if (length < 0)
                return received;
            bytes.resize(size_t(length));
            received.push_back(bytes);
        }
    }

    host::SocketHandle handle;
    uint16_t port = 0;
};

// Polls until the socket has taken in more datagrams; loopback delivers at
// once, the loop only covers a scheduler's delay.
inline void PollUntilReceived(PollList& poll, const Udp& udp, uint32_t before)
{
    for (int32_t i = 0; i < 1000 && udp.packets_received == before; ++i) {
        for (IPollSink* sink : poll)
            sink->OnPoll();
        if (udp.packets_received == before)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A socket with one endpoint behind it.
class Station : public Udp::Callbacks {
public:
    Station() { udp.Attach(0, &poll, this); }

    void OnMessage(const host::SocketAddressV4& from, const uint8_t* data, int32_t length) override
    {
        if (endpoint.Accepts(from, data, length))
            endpoint.Receive(data, length);
        else
            ++refused;
    }
    void OnRelayMessage(const host::SocketAddressV4& from, const UdpRelayMsg& msg, int32_t) override
    {
        if (relay)
            relay->OnMessage(from, msg);
    }

    void AttachTo(uint16_t port, int32_t input_size = 2)
    {
        endpoint.Attach(&udp, &poll, 0, kLoopback, port, status, 0, input_size);
    }
    void Poll()
    {
        for (IPollSink* sink : poll)
            sink->OnPoll();
    }
    std::vector<UdpProtocolEvent> Events()
    {
        std::vector<UdpProtocolEvent> events;
        UdpProtocolEvent event;
        while (endpoint.NextEvent(&event))
            events.push_back(event);
        return events;
    }

    PollList poll;
    Udp udp;
    UdpProtocol endpoint;
    std::unique_ptr<UdpRelayProto> relay;
    ConnectStatus status[UDP_MSG_MAX_PLAYERS] = {{0, -1, -1}, {0, -1, -1}, {0, -1, -1}, {0, -1, -1}};
    int32_t refused = 0;
};

// A peer written by the test: it stamps its magic and sequence on what it
// sends and reads what the station's endpoint sent.
class ScriptedPeer {
public:
    explicit ScriptedPeer(Station& to) : station(to) { }

    Datagram Bytes(UdpMsg msg)
    {
        msg.hdr.magic = magic;
        msg.hdr.sequence_number = sequence++;
        Datagram bytes(UDP_MSG_MAX_SIZE);
        bytes.resize(size_t(UdpMsg_Write(msg, bytes.data())));
        return bytes;
    }
    // Sends the bytes and polls the station until it has them.
    void Deliver(const Datagram& bytes)
    {
        const uint32_t before = station.udp.packets_received;
        socket.SendTo(station.udp.Port(), bytes);
        PollUntilReceived(station.poll, station.udp, before);
    }
    void Send(const UdpMsg& msg) { Deliver(Bytes(msg)); }
    // What the endpoint sent, in order.
    std::vector<UdpMsg> Read()
    {
        std::vector<UdpMsg> msgs;
        for (const Datagram& bytes : socket.ReceiveAll()) {
            UdpMsg msg;
            EXPECT_TRUE(UdpMsg_Read(bytes.data(), int32_t(bytes.size()), &msg));
            msgs.push_back(msg);
        }
        return msgs;
    }
    std::vector<UdpMsg> ReadOf(UdpMsgType type)
    {
        std::vector<UdpMsg> of;
        for (const UdpMsg& msg : Read())
            if (msg.hdr.type == type)
                of.push_back(msg);
        return of;
    }
    // Answers the endpoint's handshake: five sync replies.
    void Synchronize()
    {
        station.endpoint.StartSync();
        for (int32_t i = 0; i < UDP_SYNC_ROUND_TRIPS; ++i) {
            const std::vector<UdpMsg> requests = ReadOf(UdpMsgType::SyncRequest);
            ASSERT_EQ(requests.size(), 1u);
            UdpMsg reply = UdpMsg_Make(UdpMsgType::SyncReply);
            reply.u.sync_reply.random_reply = requests[0].u.sync_request.random_request;
            Send(reply);
        }
        ASSERT_EQ(station.endpoint.CurrentState(), UdpProtocol::State::Running);
    }

    Station& station;
    RawSocket socket;
    uint16_t magic = 0x5151;
    uint16_t sequence = 0;
};

}  // namespace nettest
