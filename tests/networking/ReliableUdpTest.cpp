// Reliable UDP between two sockets of the table through a relay that can
// drop or duplicate datagrams, on a clock the test moves.
#include <functional>

#include "Files/Networking/Reliable/Reliable_Datagram.h"
#include "tests/networking/ServerTestSupport.h"

namespace {

using dstest::Real;
using dstest::Str;

int64_t g_FakeNow = 0;
int64_t FakeClock()
{
    return g_FakeNow;
}

struct Seen {
    bool towardsB;
    std::string bytes;
    int Type() const { return bytes.size() > 4 ? uint8_t(bytes[4]) : -1; }
};

// Sits between A and B on 127.0.0.1: what A sends it goes on to B and back,
// as many times as copies() says (0 drops it).
class Relay {
public:
    Relay(int portA, int portB) : m_portA(portA), m_portB(portB)
    {
        m_handle = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_handle, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(m_handle, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~Relay() { close(m_handle); }

    void Pump()
    {
        char bytes[65536];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        for (ssize_t n;
             (n = recvfrom(m_handle, bytes, sizeof bytes, 0, reinterpret_cast<sockaddr*>(&from), &length)) >= 0;
             length = sizeof from) {
            const Seen datagram{ntohs(from.sin_port) == m_portA, std::string(bytes, size_t(n))};
            seen.push_back(datagram);
            sockaddr_in to = from;
            to.sin_port = htons(uint16_t(datagram.towardsB ? m_portB : m_portA));
            for (int copy = copies ? copies(datagram) : 1; copy > 0; --copy)
                sendto(m_handle, bytes, size_t(n), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
    }

    int Count(bool towardsB, int type) const
    {
        int count = 0;
        for (const Seen& datagram : seen)
            count += datagram.towardsB == towardsB && datagram.Type() == type;
        return count;
    }

    int port = 0;
    std::vector<Seen> seen;
    std::function<int(const Seen&)> copies;

private:
    int m_handle = -1;
    int m_portA, m_portB;
};

class ReliableUdpTest : public srvtest::NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        g_FakeNow = 1000000;
        g_ReliableClock = FakeClock;
        portA = srvtest::FreePort(SOCK_DGRAM);
        portB = srvtest::FreePort(SOCK_DGRAM);
        a = Number(Call("network_create_socket_ext", {Real(1), Real(portA)}));
        b = Number(Call("network_create_socket_ext", {Real(1), Real(portB)}));
        ASSERT_GE(a, 0);
        ASSERT_GE(b, 0);
        Number(Call("network_set_config", {Real(2), Real(a)}));
        Number(Call("network_set_config", {Real(2), Real(b)}));
        relay = std::make_unique<Relay>(portA, portB);
    }

    double SendFromA(const std::string& bytes)
    {
        const double buffer = buffertest::NewBuffer(int(bytes.size()), BUFFER_FIXED);
        memcpy(Buffer_Get(int32_t(buffer))->data, bytes.data(), bytes.size());
        return Number(Call("network_send_udp",
                           {Real(a), Str("127.0.0.1"), Real(relay->port), Real(buffer), Real(double(bytes.size()))}));
    }

    // Frames until the relay has nothing more to pass on.
    void Settle()
    {
        for (int i = 0; i < 20; ++i) {
            relay->Pump();
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::vector<srvtest::NetEvent> DataOf(double id) const
    {
        std::vector<srvtest::NetEvent> found;
        for (const srvtest::NetEvent& event : EventsOf(kNetworkEventData)) {
            if (event.Number("id") == int(id))
                found.push_back(event);
        }
        return found;
    }

    int portA = 0, portB = 0;
    double a = -1, b = -1;
    std::unique_ptr<Relay> relay;
};

TEST_F(ReliableUdpTest, ADuplicateIsDeliveredOnce)
{
    relay->copies = [](const Seen&) { return 2; };
    EXPECT_EQ(SendFromA(std::string(100, 'r')), 100);
    Settle();
    ASSERT_EQ(DataOf(b).size(), 1u);
    EXPECT_EQ(DataOf(b)[0].data, std::string(100, 'r'));
    ASSERT_EQ(relay->Count(true, RELIABLE_DATA), 1);
    EXPECT_EQ(relay->seen[0].bytes.size(), 112u);
    const std::string from = " from 127.0.0.1:" + std::to_string(relay->port) + "\n";
    EXPECT_NE(Log().find("Already received packet "), std::string::npos) << Log();
    EXPECT_NE(Log().find(from), std::string::npos) << Log();
}

TEST_F(ReliableUdpTest, ALostDatagramIsResentAfterThreeSecondsAndAcknowledgedAfterOne)
{
    int forwarded = 0;
    relay->copies = [&forwarded](const Seen& datagram) {
        return datagram.towardsB && datagram.Type() == RELIABLE_DATA && forwarded++ == 0 ? 0 : 1;
    };
    SendFromA("lost once");
    Settle();
    EXPECT_TRUE(DataOf(b).empty());
    g_FakeNow += 2900000;
    Settle();
    EXPECT_EQ(relay->Count(true, RELIABLE_DATA), 1) << "not resent before 3 s";
    g_FakeNow += 200000;
    Settle();
    ASSERT_EQ(relay->Count(true, RELIABLE_DATA), 2);
    ASSERT_EQ(DataOf(b).size(), 1u);
    EXPECT_EQ(DataOf(b)[0].data, "lost once");
    g_FakeNow += 900000;
    Settle();
    EXPECT_EQ(relay->Count(false, RELIABLE_ACK), 0) << "no acknowledgement before 1 s";
    g_FakeNow += 200000;
    Settle();
    EXPECT_EQ(relay->Count(false, RELIABLE_ACK), 1);
    g_FakeNow += 3100000;
    Settle();
    EXPECT_EQ(relay->Count(true, RELIABLE_DATA), 2) << "acknowledged: no more resends";
}

TEST_F(ReliableUdpTest, TwoHundredFiftyFourWaitingAreAcknowledgedAtOnceInOneDatagram)
{
    for (int i = 0; i < 254; ++i)
        SendFromA("n" + std::to_string(i));
    Settle();
    EXPECT_EQ(DataOf(b).size(), 254u);
    ASSERT_EQ(relay->Count(false, RELIABLE_ACK), 1) << "no time has passed";
    for (const Seen& datagram : relay->seen) {
        if (!datagram.towardsB && datagram.Type() == RELIABLE_ACK) {
            EXPECT_EQ(datagram.bytes.size(), 12u + 4u * 254u);
        }
    }
}

TEST_F(ReliableUdpTest, ADamagedDatagramIsDroppedWithItsLine)
{
    relay->copies = [](const Seen& datagram) { return datagram.towardsB ? 0 : 1; };
    SendFromA("whole");
    relay->Pump();
    std::string damaged = relay->seen.at(0).bytes;
    damaged[14] ^= 1;
    const int out = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(portB));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(out, damaged.data(), damaged.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    sendto(out, "abc", 3, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    close(out);
    Settle();
    EXPECT_TRUE(DataOf(b).empty());
    EXPECT_NE(Log().find("does not match, discarding!\n"), std::string::npos) << Log();
    EXPECT_NE(Log().find("(unknown type).  discarding!\n"), std::string::npos) << Log();
}

TEST_F(ReliableUdpTest, ADatagramNeverAcknowledgedIsGivenUpAfterTwentyResends)
{
    relay->copies = [](const Seen&) { return 0; };
    SendFromA("nobody hears");
    for (int resend = 0; resend < 22; ++resend) {
        g_FakeNow += 3100000;
        Settle();
    }
    EXPECT_EQ(relay->Count(true, RELIABLE_DATA), 21) << "the first send and twenty resends";
    EXPECT_NE(Log().find("after 20 resends\n"), std::string::npos) << Log();
}

TEST_F(ReliableUdpTest, WithTheSendersFullTheLongestIdleIsForgotten)
{
    for (int port = 1; port <= kReliableMaxPeers; ++port) {
        g_FakeNow += 1;
        ASSERT_TRUE(Reliable_RecordReceipt(int32_t(b), "10.0.0.1", port, 7));
    }
    EXPECT_FALSE(Reliable_RecordReceipt(int32_t(b), "10.0.0.1", 1, 7)) << "still known: a duplicate";
    g_FakeNow += 1;
    ASSERT_TRUE(Reliable_RecordReceipt(int32_t(b), "10.0.0.2", 1, 7));
    EXPECT_TRUE(Reliable_RecordReceipt(int32_t(b), "10.0.0.1", 2, 7)) << "port 2 was the longest idle";
}

}  // namespace
