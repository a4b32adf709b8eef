// Reliable UDP between two sockets of the table through a relay that can
// drop, duplicate or hold datagrams, on a clock the test moves; a peer that
// behaves as the engine did before acknowledgements went unacknowledged;
// and a destroyed reliable socket whose id goes to a connection of another kind.
#include <netdb.h>

#include <deque>
#include <functional>
#include <set>

#include "Files/Networking/Network_Protocol.h"
#include "Files/Networking/Reliable/Reliable_Datagram.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "tests/networking/HandshakePeerSupport.h"
#include "tests/networking/PlainPeerSupport.h"
#include "tests/networking/ServerTestSupport.h"

namespace reliableudptest {
namespace {

using dstest::Real;
using dstest::Str;

int64_t g_FakeNow = 0;
int64_t FakeClock()
{
    return g_FakeNow;
}

// The CRC word of the datagrams recorded directly: every copy of one datagram carries the same.
constexpr uint32_t kCopy = 0x5EC0DE;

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
            if (datagram.towardsB && holdTowardsB) {
                held.push_back(datagram.bytes);
                continue;
            }
            for (int copy = copies ? copies(datagram) : 1; copy > 0; --copy)
                SendTo(datagram.towardsB ? m_portB : m_portA, datagram.bytes);
        }
    }

    // Lets the first of what was held for B through, in the order it came,
    // and what comes after it once all is through.
    void Release(size_t most)
    {
        const size_t count = std::min(most, held.size());
        for (size_t i = 0; i < count; ++i)
            SendTo(m_portB, held[i]);
        held.erase(held.begin(), held.begin() + long(count));
        holdTowardsB = !held.empty();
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

    // A stalled path: what goes to B waits until Release.
    bool holdTowardsB = false;
    std::vector<std::string> held;

private:
    void SendTo(int toPort, const std::string& bytes)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(uint16_t(toPort));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(m_handle, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }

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

    double BufferOf(const std::string& bytes)
    {
        const double buffer = buffertest::NewBuffer(int(bytes.size()), BUFFER_FIXED);
        memcpy(Buffer_Get(int32_t(buffer))->data, bytes.data(), bytes.size());
        return buffer;
    }

    double SendUdp(double from, int port, const std::string& bytes)
    {
        return Number(
            Call("network_send_udp",
                 {Real(from), Str("127.0.0.1"), Real(port), Real(BufferOf(bytes)), Real(double(bytes.size()))}));
    }

    double SendFromA(const std::string& bytes) { return SendUdp(a, relay->port, bytes); }

    // The reliable clock moved on, and one frame with what the relay passes on each side of it.
    void Step(int64_t microseconds)
    {
        g_FakeNow += microseconds;
        relay->Pump();
        Pump();
        relay->Pump();
        Pump();
    }

    // The payloads the game got from B's data events, and how many events there were.
    std::multiset<std::string> PayloadsOf(double id) const
    {
        std::multiset<std::string> payloads;
        for (const srvtest::NetEvent& event : DataOf(id))
            payloads.insert(event.data);
        return payloads;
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

TEST_F(ReliableUdpTest, ADatagramNeverAcknowledgedIsResentEveryThreeSecondsAndGivenUpAfterTwenty)
{
    relay->copies = [](const Seen&) { return 0; };
    SendFromA("nobody hears");
    relay->Pump();
    for (int resend = 1; resend <= 22; ++resend) {
        Step(2900000);
        EXPECT_EQ(relay->Count(true, RELIABLE_DATA), std::min(resend, 21)) << "not before 3 s, at " << resend;
        Step(200000);
        EXPECT_EQ(relay->Count(true, RELIABLE_DATA), std::min(resend + 1, 21)) << "resend " << resend;
    }
    EXPECT_EQ(relay->Count(true, RELIABLE_DATA), 21) << "the first send and twenty resends";
    EXPECT_NE(Log().find("after 20 resends\n"), std::string::npos) << Log();
}

TEST_F(ReliableUdpTest, OneDatagramReachesTheGameOnceAndThePairFallsSilent)
{
    SendFromA("hello");
    size_t afterTwoSeconds = 0;
    for (int step = 1; step <= 20; ++step) {
        Step(500000);
        if (step == 4)
            afterTwoSeconds = relay->seen.size();
    }
    EXPECT_EQ(PayloadsOf(b), std::multiset<std::string>{"hello"});
    EXPECT_EQ(relay->Count(true, RELIABLE_DATA), 1);
    EXPECT_EQ(relay->Count(false, RELIABLE_ACK), 1);
    EXPECT_EQ(relay->seen.size(), afterTwoSeconds) << "nothing passes once the datagram is acknowledged";
    EXPECT_EQ(afterTwoSeconds, 2u);
}

TEST_F(ReliableUdpTest, TheResendOfADatagramWhoseAcknowledgementWasLostIsAcknowledged)
{
    int acks = 0;
    relay->copies = [&acks](const Seen& datagram) {
        return !datagram.towardsB && datagram.Type() == RELIABLE_ACK && acks++ == 0 ? 0 : 1;
    };
    SendFromA("ack lost once");
    for (int step = 0; step < 20; ++step)
        Step(1000000);
    EXPECT_EQ(PayloadsOf(b), std::multiset<std::string>{"ack lost once"});
    EXPECT_EQ(relay->Count(true, RELIABLE_DATA), 2) << "one resend, then the sender stops";
    EXPECT_EQ(relay->Count(false, RELIABLE_ACK), 2);
    EXPECT_NE(Log().find("Already received packet "), std::string::npos) << Log();
}

TEST_F(ReliableUdpTest, EveryPayloadReachesTheGameOnceAfterALostAcknowledgementOrAStall)
{
    auto sendBatch = [this](int first, int count) {
        for (int i = first; i < first + count; ++i) {
            SendFromA("n" + std::to_string(i));
            // The sockets' queues hold a few hundred small datagrams at most.
            if (i % 32 == 31)
                Step(0);
        }
        Step(0);
    };
    const struct {
        const char* path;
        std::function<void()> run;
        size_t payloads;
    } cases[] = {
        {"an acknowledgement of 254 lost, then 254 more datagrams",
         [&] {
             int acks = 0;
             relay->copies = [&acks](const Seen& datagram) {
                 return !datagram.towardsB && datagram.Type() == RELIABLE_ACK && acks++ == 0 ? 0 : 1;
             };
             sendBatch(0, 254);
             sendBatch(254, 254);
             for (int step = 0; step < 30; ++step)
                 Step(1000000);
             relay->copies = nullptr;
         },
         508},
        {"350 datagrams at 100 a second held 3.5 s on the way",
         [&] {
             relay->holdTowardsB = true;
             for (int i = 0; i < 350; ++i) {
                 SendFromA("n" + std::to_string(i));
                 Step(10000);
             }
             // As fast as B reads them, beyond what its socket's queue holds at once.
             while (!relay->held.empty()) {
                 relay->Release(32);
                 Pump();
             }
             for (int step = 0; step < 30; ++step)
                 Step(1000000);
         },
         350},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        events.clear();
        relay->seen.clear();
        c.run();
        const std::multiset<std::string> payloads = PayloadsOf(b);
        const std::set<std::string> distinct(payloads.begin(), payloads.end());
        EXPECT_EQ(distinct.size(), c.payloads) << "every payload";
        EXPECT_EQ(payloads.size(), distinct.size()) << "each once";
        EXPECT_GT(relay->Count(true, RELIABLE_DATA), int(c.payloads)) << "some were resent";
    }
}

// A sender's number is known for as long as the sender resends it, however
// many came between; forgotten once the sender has long given up.
TEST_F(ReliableUdpTest, ANumberIsKnownForAsLongAsItsSenderResendsIt)
{
    ASSERT_TRUE(Reliable_RecordReceipt(int32_t(b), "10.0.0.1", 7, 1, kCopy));
    for (int32_t sequence = 2; sequence < 3000; ++sequence)
        Reliable_RecordReceipt(int32_t(b), "10.0.0.1", 7, sequence, kCopy);
    g_FakeNow += 3000000 * kReliableMaxResends;
    Pump();
    EXPECT_FALSE(Reliable_RecordReceipt(int32_t(b), "10.0.0.1", 7, 1, kCopy)) << "the last resend";
    EXPECT_FALSE(Reliable_RecordReceipt(int32_t(b), "10.0.0.1", 7, 2999, kCopy));
    g_FakeNow += kReliableRememberSpan + 1;
    Pump();
    EXPECT_TRUE(Reliable_RecordReceipt(int32_t(b), "10.0.0.1", 7, 1, kCopy)) << "long after the sender gave up";
}

TEST_F(ReliableUdpTest, AFloodOfNumbersFromOneSenderLeavesTheOthersTheirs)
{
    const int32_t saved = g_ReliableRememberedMost;
    g_ReliableRememberedMost = 1000;
    for (int32_t sequence = 1; sequence <= 100; ++sequence)
        ASSERT_TRUE(Reliable_RecordReceipt(int32_t(b), "10.0.0.1", 7, sequence, kCopy));
    for (int32_t sequence = 1; sequence <= 20000; ++sequence)
        Reliable_RecordReceipt(int32_t(b), "10.0.0.2", 7, sequence, kCopy);
    int known = 0;
    for (int32_t sequence = 1; sequence <= 100; ++sequence)
        known += Reliable_RecordReceipt(int32_t(b), "10.0.0.1", 7, sequence, kCopy) ? 0 : 1;
    EXPECT_EQ(known, 100);
    EXPECT_FALSE(Reliable_RecordReceipt(int32_t(b), "10.0.0.2", 7, 20000, kCopy)) << "the flood keeps its latest";
    EXPECT_TRUE(Reliable_RecordReceipt(int32_t(b), "10.0.0.2", 7, 1, kCopy)) << "and forgot its earliest";
    // A bound below the number of senders still ends.
    g_ReliableRememberedMost = 1;
    for (const char* address : {"10.0.0.3", "10.0.0.4", "10.0.0.5"})
        EXPECT_TRUE(Reliable_RecordReceipt(int32_t(b), address, 7, 1, kCopy));
    g_ReliableRememberedMost = saved;
}

// A plain datagram socket on 127.0.0.1 at the port, or at one the system chose for 0.
int BoundUdp(int* port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(*port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return fd;
}

// A CRC-32 with the reflected polynomial, started at all ones and not inverted at the end.
uint32_t OlderCrc(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

// A peer that behaves as the engine did before: it records every reliable
// datagram's number, acknowledgements' too, in a ring of 255, acknowledges
// them a second after its last acknowledgement, and keeps its
// acknowledgements for resending like its data (every 3 s, 20 times at most).
class OlderPeer {
public:
    explicit OlderPeer(int target) : m_target(target) { m_handle = BoundUdp(&ownPort); }
    ~OlderPeer() { close(m_handle); }

    void SendData(const std::string& payload) { Send(RELIABLE_DATA, payload); }

    void Pump(int64_t now)
    {
        char bytes[65536];
        for (ssize_t n; (n = recv(m_handle, bytes, sizeof bytes, MSG_DONTWAIT)) >= 12;) {
            const std::string datagram(bytes, size_t(n));
            if (OlderCrc(datagram.substr(4)) != WordAt(datagram, 0))
                continue;
            const uint32_t sequence = WordAt(datagram, 8);
            if (std::find(m_ring.begin(), m_ring.end(), sequence) != m_ring.end())
                continue;
            m_ring.push_back(sequence);
            if (m_ring.size() > 255)
                m_ring.pop_front();
            m_waiting.push_back(sequence);
            if (datagram[4] == RELIABLE_ACK) {
                for (size_t at = 12; at + 4 <= datagram.size(); at += 4) {
                    const uint32_t acknowledged = WordAt(datagram, at);
                    std::erase_if(m_pending, [&](const Pending& p) { return p.sequence == acknowledged; });
                }
            }
        }
        if (!m_waiting.empty() && now - m_lastAck > 1000000) {
            std::string list;
            for (uint32_t number : m_waiting)
                list += plainpeer::Word(number);
            m_waiting.clear();
            Send(RELIABLE_ACK, list);
            m_lastAck = now;
        }
        for (Pending& pending : m_pending) {
            if (now - pending.sent > 3000000 && pending.resends < kReliableMaxResends) {
                Transmit(pending.bytes);
                pending.sent = now;
                ++pending.resends;
            }
        }
        std::erase_if(m_pending, [&](const Pending& p) { return p.resends >= kReliableMaxResends; });
        m_now = now;
    }

    int ownPort = 0;
    int sent = 0;

private:
    struct Pending {
        uint32_t sequence;
        std::string bytes;
        int64_t sent;
        int resends;
    };

    static uint32_t WordAt(const std::string& bytes, size_t at)
    {
        uint32_t word = 0;
        for (int i = 3; i >= 0; --i)
            word = word << 8 | uint8_t(bytes[at + size_t(i)]);
        return word;
    }

    void Send(uint8_t type, const std::string& rest)
    {
        const uint32_t sequence = m_next++;
        const std::string body = std::string{char(type), 0, 0, 0} + plainpeer::Word(sequence) + rest;
        const std::string datagram = plainpeer::Word(OlderCrc(body)) + body;
        m_pending.push_back({sequence, datagram, m_now, 0});
        Transmit(datagram);
    }

    void Transmit(const std::string& datagram)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(uint16_t(m_target));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(m_handle, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        ++sent;
    }

    int m_handle = -1;
    int m_target;
    uint32_t m_next = 70000;
    int64_t m_now = 0;
    int64_t m_lastAck = 0;
    std::deque<uint32_t> m_ring;
    std::vector<uint32_t> m_waiting;
    std::vector<Pending> m_pending;
};

// A reliable data datagram as a sender lays it out.
std::string DataDatagram(uint32_t sequence, const std::string& payload)
{
    const std::string body = std::string{char(RELIABLE_DATA), 0, 0, 0} + plainpeer::Word(sequence) + payload;
    return plainpeer::Word(OlderCrc(body)) + body;
}

void SendDatagram(int fd, int port, const std::string& datagram)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

TEST_F(ReliableUdpTest, ASenderThatRunsAgainOnItsPortAndCountsFromItsFirstNumberIsServed)
{
    int port = 0;
    const int first = BoundUdp(&port);
    SendDatagram(first, portB, DataDatagram(1, "join"));
    SendDatagram(first, portB, DataDatagram(2, "state one"));
    SendDatagram(first, portB, DataDatagram(2, "state one"));
    Settle();
    close(first);
    const int again = BoundUdp(&port);
    SendDatagram(again, portB, DataDatagram(1, "join, once more"));
    SendDatagram(again, portB, DataDatagram(2, "state two"));
    SendDatagram(again, portB, DataDatagram(1, "join, once more"));
    Settle();
    close(again);
    EXPECT_EQ(PayloadsOf(b), (std::multiset<std::string>{"join", "join, once more", "state one", "state two"}));
    EXPECT_EQ(LinesOf("Already received packet "), 2) << Log();
}

TEST_F(ReliableUdpTest, APeerOfTheOlderKindIsServedOnceAndItsTrafficEndsWhenItsResendsGiveUp)
{
    OlderPeer older(portB);
    older.Pump(g_FakeNow);
    for (const char* payload : {"one", "two", "three"})
        older.SendData(payload);
    int sentBefore = 0;
    // Its resends come every 4 steps of a second: 20 of them take 80 s.
    for (int step = 1; step <= 100; ++step) {
        g_FakeNow += 1000000;
        Pump();
        older.Pump(g_FakeNow);
        Pump();
        if (step == 90)
            sentBefore = older.sent;
    }
    EXPECT_EQ(PayloadsOf(b), (std::multiset<std::string>{"one", "three", "two"}));
    EXPECT_EQ(older.sent, 3 + 1 + kReliableMaxResends) << "its data, its acknowledgement and every resend of that";
    EXPECT_EQ(older.sent, sentBefore) << "silent once its resends gave up";
}

// A reliable socket that owes a sink resends and another socket an
// acknowledgement is destroyed; its id goes to a connection of another
// kind, whose peer must read only what the game sends it.
class DestroyedReliableSocketTest : public ReliableUdpTest {
protected:
    void TearDown() override
    {
        for (int fd : fds)
            close(fd);
        ReliableUdpTest::TearDown();
    }

    int Own(int fd)
    {
        fds.push_back(fd);
        return fd;
    }

    // A owes the sink resends and B an acknowledgement; then the game destroys A.
    void OweThenDestroy()
    {
        int sinkPort = 0;
        Own(BoundUdp(&sinkPort));
        ASSERT_EQ(SendUdp(a, sinkPort, "SECRET-FOR-THE-UDP-SINK"), 23);
        ASSERT_EQ(SendUdp(b, portA, "FOR-A"), 5);
        ASSERT_TRUE(PumpUntil([&] { return DataOf(a).size() == 1; }));
        Call("network_destroy", {Real(a)});
        Pump();
    }

    // On the reliable clock, past A's acknowledgement and first resends.
    void PassTheResends()
    {
        for (int step = 0; step < 6; ++step)
            Step(1100000);
    }

    double FirstConnectOf(double server)
    {
        double client = -1;
        PumpUntil([&] {
            for (const srvtest::NetEvent& event : EventsOf(kNetworkEventConnect)) {
                if (event.Number("id") == int(server))
                    client = event.Number("socket");
            }
            return client >= 0;
        });
        return client;
    }

    // The game sends the marker to the new owner of the id (A's unless told);
    // the peer must read exactly its bytes.
    void ExpectOnlyTheMarker(int fd, const char* builtin, const std::string& wire, std::string readBefore = {},
                             double id = -1)
    {
        PassTheResends();
        const std::string marker = "MARKER";
        const double owner = id < 0 ? a : id;
        ASSERT_GT(Number(Call(builtin, {Real(owner), Real(BufferOf(marker)), Real(double(marker.size()))})), 0);
        std::string got = readBefore + plainpeer::ReadUntil(fd, wire, [this] { Pump(); });
        PumpFor(std::chrono::milliseconds(20));
        plainpeer::ReadNow(fd, &got);
        EXPECT_TRUE(got == wire) << "read " << got.size() << " bytes: " << got;
    }

    std::vector<int> fds;
};

TEST_F(DestroyedReliableSocketTest, NothingItOwedReachesTheRawServersClientThatTakesItsId)
{
    const int port = srvtest::FreePort();
    const double server = Number(Call("network_create_server_raw", {Real(eSocketType_TCP), Real(port), Real(4)}));
    OweThenDestroy();
    const int fd = Own(plainpeer::Connect(port));
    ASSERT_EQ(FirstConnectOf(server), a);
    ExpectOnlyTheMarker(fd, "network_send_raw", "MARKER");
}

TEST_F(DestroyedReliableSocketTest, NothingItOwedReachesTheRawWebSocketServersClientThatTakesItsId)
{
    const int port = srvtest::FreePort();
    const double server = Number(Call("network_create_server_raw", {Real(eSocketType_ws), Real(port), Real(4)}));
    OweThenDestroy();
    const int fd = Own(plainpeer::Connect(port));
    ASSERT_TRUE(plainpeer::SendAll(fd, plainpeer::UpgradeRequest()));
    ASSERT_EQ(FirstConnectOf(server), a);
    const std::string upgraded = plainpeer::ReadUntil(fd, "\r\n\r\n", [this] { Pump(); });
    const size_t head = upgraded.find("\r\n\r\n");
    ASSERT_NE(head, std::string::npos);
    ExpectOnlyTheMarker(fd, "network_send_raw", plainpeer::Frame(0x2, "MARKER", false), upgraded.substr(head + 4));
}

TEST_F(DestroyedReliableSocketTest, NothingItOwedReachesTheFramedServersClientThatTakesItsId)
{
    const int port = srvtest::FreePort();
    const double server = Number(Call("network_create_server", {Real(eSocketType_TCP), Real(port), Real(4)}));
    OweThenDestroy();
    const int fd = Own(plainpeer::Connect(port));
    const std::string greeting = handshakepeer::FramedGreeting();
    ASSERT_EQ(plainpeer::ReadUntil(fd, greeting, [this] { Pump(); }), greeting);
    ASSERT_TRUE(plainpeer::SendAll(fd, handshakepeer::FramedAnswer()));
    ASSERT_EQ(FirstConnectOf(server), a);
    const std::string confirmation = handshakepeer::FramedConfirmation();
    const std::string read = plainpeer::ReadUntil(fd, confirmation, [this] { Pump(); });
    ASSERT_EQ(read.substr(0, confirmation.size()), confirmation);
    ExpectOnlyTheMarker(fd, "network_send_packet", plainpeer::Packet("MARKER"), read.substr(confirmation.size()));
}

TEST_F(DestroyedReliableSocketTest, NothingItOwedReachesTheGamesOwnStreamSocketThatTakesItsId)
{
    int port = 0;
    const int listening = Own(plainpeer::Listen(&port));
    OweThenDestroy();
    ASSERT_EQ(Number(Call("network_create_socket", {Real(eSocketType_TCP)})), a);
    ASSERT_GE(Number(Call("network_connect_raw", {Real(a), Str("127.0.0.1"), Real(port)})), 0);
    const int fd = Own(accept(listening, nullptr, nullptr));
    ASSERT_GE(fd, 0);
    ExpectOnlyTheMarker(fd, "network_send_raw", "MARKER");
}

// A server's client made reliable by the game owes a resend when its server
// is destroyed; the next server's client takes its id.
TEST_F(DestroyedReliableSocketTest, NothingADestroyedServersClientOwedReachesTheNextClientThatTakesItsId)
{
    int sinkPort = 0;
    Own(BoundUdp(&sinkPort));
    const int firstPort = srvtest::FreePort();
    const double first = Number(Call("network_create_server_raw", {Real(eSocketType_TCP), Real(firstPort), Real(4)}));
    Own(plainpeer::Connect(firstPort));
    const double client = FirstConnectOf(first);
    ASSERT_GE(client, 0);
    Call("network_set_config", {Real(2), Real(client)});
    ASSERT_GT(SendUdp(client, sinkPort, "SECRET-OF-THE-FIRST-CLIENT"), 0);
    Call("network_destroy", {Real(first)});
    Pump();
    events.clear();
    const int secondPort = srvtest::FreePort();
    const double second = Number(Call("network_create_server_raw", {Real(eSocketType_TCP), Real(secondPort), Real(4)}));
    const int fd = Own(plainpeer::Connect(secondPort));
    ASSERT_EQ(FirstConnectOf(second), client);
    ExpectOnlyTheMarker(fd, "network_send_raw", "MARKER", {}, client);
}

TEST_F(DestroyedReliableSocketTest, NothingItOwedGoesOutThroughTheGamesOwnDatagramSocketThatTakesItsId)
{
    OweThenDestroy();
    const int port = srvtest::FreePort(SOCK_DGRAM);
    ASSERT_EQ(Number(Call("network_create_socket_ext", {Real(eSocketType_UDP), Real(port)})), a);
    PassTheResends();
    char bytes[256];
    int atSink = 0;
    while (recv(fds[0], bytes, sizeof bytes, MSG_DONTWAIT) > 0)
        ++atSink;
    EXPECT_EQ(atSink, 1) << "the send made while A lived, no resend through the socket that took its id";
}

TEST_F(DestroyedReliableSocketTest, ItsOwnFramedServerGetsOnlyWhatTheClientThatTookItsIdSent)
{
    const int port = srvtest::FreePort();
    const double server = Number(Call("network_create_server", {Real(eSocketType_TCP), Real(port), Real(4)}));
    OweThenDestroy();
    ASSERT_EQ(Number(Call("network_create_socket", {Real(eSocketType_TCP)})), a);
    ASSERT_GE(Number(Call("network_connect", {Real(a), Str("127.0.0.1"), Real(port)})), 0);
    const double serverSide = FirstConnectOf(server);
    ASSERT_GE(serverSide, 0);
    PassTheResends();
    ASSERT_GT(Number(Call("network_send_packet", {Real(a), Real(BufferOf("MARK")), Real(4)})), 0);
    ASSERT_TRUE(PumpUntil([&] { return !DataOf(serverSide).empty(); }));
    PumpFor(std::chrono::milliseconds(20));
    ASSERT_EQ(DataOf(serverSide).size(), 1u);
    EXPECT_EQ(DataOf(serverSide)[0].data, "MARK");
}

// Plain peers of their own addresses on the loopback network beside the
// game's reliable sockets, with the bounds of sender records and remembered
// numbers as a test sets them.
class ReliablePeersTest : public ReliableUdpTest {
protected:
    void TearDown() override
    {
        for (int fd : fds)
            close(fd);
        g_ReliablePeersMost = kReliablePeersMost;
        g_ReliableRememberedMost = kReliableRememberedMost;
        ReliableUdpTest::TearDown();
    }

    // A datagram socket bound to the address, at the port *port holds when
    // not 0, else at one the system picks, which *port then holds; closed at the end.
    int UdpAt(const std::string& address, int* port = nullptr)
    {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in bound{};
        bound.sin_family = AF_INET;
        bound.sin_port = htons(uint16_t(port ? *port : 0));
        inet_pton(AF_INET, address.c_str(), &bound.sin_addr);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&bound), sizeof bound), 0) << address;
        socklen_t length = sizeof bound;
        getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
        if (port)
            *port = ntohs(bound.sin_port);
        fds.push_back(fd);
        return fd;
    }

    // What waits on the socket, one datagram each.
    static std::vector<std::string> Take(int fd)
    {
        std::vector<std::string> taken;
        char bytes[65536];
        for (ssize_t n; (n = recv(fd, bytes, sizeof bytes, MSG_DONTWAIT)) >= 0;)
            taken.emplace_back(bytes, size_t(n));
        return taken;
    }

    static uint32_t WordIn(const std::string& bytes, size_t at)
    {
        uint32_t word = 0;
        for (int i = 3; i >= 0; --i)
            word = word << 8 | uint8_t(bytes[at + size_t(i)]);
        return word;
    }

    // An acknowledgement of the numbers, numbered itself.
    static std::string AckDatagram(uint32_t sequence, const std::vector<uint32_t>& numbers)
    {
        std::string body = std::string{char(RELIABLE_ACK), 0, 0, 0} + plainpeer::Word(sequence);
        for (uint32_t number : numbers)
            body += plainpeer::Word(number);
        return plainpeer::Word(OlderCrc(body)) + body;
    }

    std::vector<int> fds;
};

// b knows three senders, the most it keeps; a fourth comes: its datagram is
// taken and acknowledged at once, and it is not kept, so that those known
// before it keep their numbers.
TEST_F(ReliablePeersTest, PastTheBoundOfSendersANewOneIsAcknowledgedAtOnceAndTheOthersKeepTheirNumbers)
{
    g_ReliablePeersMost = 3;
    std::vector<int> senders;
    for (int i = 0; i < 4; ++i) {
        senders.push_back(UdpAt("127.0.0.1"));
        SendDatagram(senders.back(), portB, DataDatagram(7, "from " + std::to_string(i)));
        Step(0);
    }
    EXPECT_EQ(DataOf(b).size(), 4u);
    for (int i : {0, 1, 2})
        EXPECT_TRUE(Take(senders[size_t(i)]).empty()) << "acknowledged a second on";
    const std::vector<std::string> atOnce = Take(senders[3]);
    ASSERT_EQ(atOnce.size(), 1u);
    EXPECT_EQ(atOnce[0].size(), 16u);
    EXPECT_EQ(WordIn(atOnce[0], 12), 7u);
    for (int i : {0, 1, 2})
        SendDatagram(senders[size_t(i)], portB, DataDatagram(7, "from " + std::to_string(i)));
    Step(0);
    EXPECT_EQ(DataOf(b).size(), 4u) << "the first three are still known";
    EXPECT_EQ(LinesOf("Already received packet "), 3);
}

// A reliable socket known to b sends one datagram a second to it for 15 s,
// its acknowledgements lost for the first 10, while eight other addresses
// (the records bounded at four) send one datagram each in turn to b, or to
// the game's third socket c.
TEST_F(ReliablePeersTest, EachPayloadReachesTheGameOnceWhileOtherAddressesFloodItsSocketOrAnother)
{
    g_ReliablePeersMost = 4;
    const int portC = srvtest::FreePort(SOCK_DGRAM);
    const double c = Number(Call("network_create_socket_ext", {Real(1), Real(portC)}));
    Number(Call("network_set_config", {Real(2), Real(c)}));
    std::vector<int> flood;
    for (int i = 0; i < 8; ++i)
        flood.push_back(UdpAt("127.0.0." + std::to_string(20 + i)));
    bool acksLost = true;
    relay->copies = [&acksLost](const Seen& datagram) {
        return acksLost && !datagram.towardsB && datagram.Type() == RELIABLE_ACK ? 0 : 1;
    };
    uint32_t number = 1;
    const struct {
        const char* target;
        double id;
        int port;
    } cases[] = {{"b", b, portB}, {"c", c, portC}};
    for (const auto& flooded : cases) {
        SCOPED_TRACE(flooded.target);
        events.clear();
        acksLost = true;
        std::set<std::string> sent;
        for (int second = 0; second < 15; ++second) {
            sent.insert(std::string(flooded.target) + std::to_string(second));
            SendFromA(std::string(flooded.target) + std::to_string(second));
            Step(0);
            for (int fd : flood)
                SendDatagram(fd, flooded.port, DataDatagram(number++, "flood"));
            acksLost = second < 10;
            Step(1000000);
        }
        for (int second = 0; second < 8; ++second)
            Step(1000000);
        std::multiset<std::string> honest;
        for (const srvtest::NetEvent& event : DataOf(b)) {
            if (event.data != "flood")
                honest.insert(event.data);
        }
        EXPECT_EQ(honest, std::multiset<std::string>(sent.begin(), sent.end())) << "each payload once";
        int floodEvents = 0;
        for (const srvtest::NetEvent& event : DataOf(flooded.id))
            floodEvents += event.data == "flood";
        EXPECT_EQ(floodEvents, 8 * 15) << "the flood went through";
        EXPECT_GT(relay->Count(true, RELIABLE_DATA), 30) << "lost acknowledgements brought resends";
        relay->seen.clear();
    }
}

// Numbers from a sender, and four times the bound of remembered numbers
// from others, each in turn or one after another, before or after the
// sender's: its numbers are still known, so that a resend of each is not
// delivered. Known before the flood it keeps all 200; known after it, as
// many as its share of the bound (1/3 beside two others, 1/8 beside seven).
TEST_F(ReliablePeersTest, AFloodFromManySendersLeavesTheNumbersOfASenderKnownBeforeOrAfterIt)
{
    g_ReliableRememberedMost = 2048;
    const struct {
        const char* path;
        int senders;
        bool inTurn;
        bool floodFirst;
        uint32_t numbers;
    } cases[] = {
        {"known before, in turn", 31, true, false, 200},
        {"known before, one after another", 31, false, false, 200},
        {"known after two", 2, true, true, 200},
        {"known after seven, in turn", 7, true, true, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Reliable_FreeAll();
        events.clear();
        const int honest = UdpAt("127.0.0.1");
        const auto sendAll = [&] {
            for (uint32_t n = 1; n <= c.numbers; ++n) {
                SendDatagram(honest, portB, DataDatagram(n, "order " + std::to_string(n)));
                if (n % 32 == 0)
                    Step(0);
            }
            Step(0);
        };
        int flooded = 0;
        const auto flood = [&](int each) {
            for (int k = 0; k < each; ++k, ++flooded) {
                for (int sender = 0; c.inTurn && sender < c.senders; ++sender)
                    Reliable_RecordReceipt(int32_t(b), ("10.0." + std::to_string(sender) + ".1").c_str(), 7,
                                           1000 + flooded, kCopy);
            }
            for (int sender = 0; !c.inTurn && sender < c.senders; ++sender) {
                for (int k = 0; k < each; ++k)
                    Reliable_RecordReceipt(int32_t(b), ("10.0." + std::to_string(sender) + ".1").c_str(), 7,
                                           1000 + flooded + k, kCopy);
            }
        };
        const int each = 4 * 2048 / c.senders + 1;
        if (c.floodFirst)
            flood(each);
        sendAll();
        ASSERT_EQ(DataOf(b).size(), c.numbers);
        flood(each);
        const int known = LinesOf("Already received packet ");
        sendAll();
        EXPECT_EQ(DataOf(b).size(), c.numbers) << "no resend delivered";
        EXPECT_EQ(LinesOf("Already received packet ") - known, int(c.numbers));
    }
}

// b takes a datagram; 0.1 s or 0.5 s later the game destroys b and makes a
// reliable socket on its port again, which takes its id; 8 s pass. What b
// owed is acknowledged as it goes, and should that acknowledgement be lost,
// the socket made next still knows the datagram.
TEST_F(ReliablePeersTest, ADatagramTakenReachesTheGameOnceWhenItsSocketIsMadeAgainOnItsPort)
{
    bool loseNextAck = false;
    const struct {
        const char* path;
        int64_t after;
        bool ackLost;
    } cases[] = {{"0.1 s", 100000, false}, {"0.5 s", 500000, false}, {"0.1 s, its acknowledgement lost", 100000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        events.clear();
        // A sender b has not heard from: its acknowledgement waits a second.
        relay = std::make_unique<Relay>(portA, portB);
        relay->copies = [&loseNextAck](const Seen& datagram) {
            if (datagram.towardsB || datagram.Type() != RELIABLE_ACK || !loseNextAck)
                return 1;
            loseNextAck = false;
            return 0;
        };
        SendFromA("ORDER-42!");
        Settle();
        ASSERT_EQ(DataOf(b).size(), 1u);
        Step(c.after);
        loseNextAck = c.ackLost;
        Call("network_destroy", {Real(b)});
        ASSERT_EQ(Number(Call("network_create_socket_ext", {Real(1), Real(portB)})), b);
        Number(Call("network_set_config", {Real(2), Real(b)}));
        for (int step = 0; step < 16; ++step)
            Step(500000);
        EXPECT_EQ(PayloadsOf(b), std::multiset<std::string>{"ORDER-42!"});
        EXPECT_EQ(relay->Count(true, RELIABLE_DATA), c.ackLost ? 2 : 1);
    }
}

// a sends to this machine as 0.0.0.0 and as 127.0.0.2, where a peer listens
// on 127.0.0.1 and 127.0.0.2 at one port and acknowledges from 127.0.0.1,
// as a socket bound to every address answers: neither datagram is resent.
TEST_F(ReliablePeersTest, ADatagramToThisMachineIsAcknowledgedFromItsLoopbackAddress)
{
    int port = 0;
    const int answering = UdpAt("127.0.0.1", &port);
    const int second = UdpAt("127.0.0.2", &port);
    for (const char* to : {"0.0.0.0", "127.0.0.2"}) {
        ASSERT_EQ(Number(Call("network_send_udp",
                              {Real(a), Str(to), Real(port), Real(BufferOf(to)), Real(double(strlen(to)))})),
                  double(strlen(to)));
    }
    Step(0);
    std::vector<std::string> received = Take(answering);
    for (const std::string& datagram : Take(second))
        received.push_back(datagram);
    ASSERT_EQ(received.size(), 2u);
    for (const std::string& datagram : received)
        SendDatagram(answering, portA, AckDatagram(4000, {WordIn(datagram, 8)}));
    Step(0);
    Step(3100000);
    EXPECT_TRUE(Take(answering).empty());
    EXPECT_TRUE(Take(second).empty());
}

// a sends to the peer as 127.0.0.1 and as 0.0.0.0; a third party of this
// machine, on the peer's port at another loopback address, acknowledges
// both: they are still resent.
TEST_F(ReliablePeersTest, AThirdPartyOnTheLoopbackNetworkFreesNothingSentToThisMachine)
{
    int port = 0;
    const int peer = UdpAt("127.0.0.1", &port);
    const int third = UdpAt("127.0.0.3", &port);
    for (const char* to : {"127.0.0.1", "0.0.0.0"}) {
        ASSERT_EQ(Number(Call("network_send_udp",
                              {Real(a), Str(to), Real(port), Real(BufferOf(to)), Real(double(strlen(to)))})),
                  double(strlen(to)));
    }
    Step(0);
    const std::vector<std::string> received = Take(peer);
    ASSERT_EQ(received.size(), 2u);
    for (const std::string& datagram : received)
        SendDatagram(third, portA, AckDatagram(4000, {WordIn(datagram, 8)}));
    Step(0);
    Step(3100000);
    EXPECT_EQ(Take(peer), received);
}

// a sends 100 datagrams to a peer; a third party, sent nothing by the game,
// sends a one reliable datagram, reads the number of a's acknowledgement and
// acknowledges the 16,000 numbers below it. Only the peer's own
// acknowledgements, from the socket the datagrams reached, end the resends.
TEST_F(ReliablePeersTest, OnlyThePeerADatagramWentToFreesIt)
{
    for (const bool peerAcknowledges : {false, true}) {
        SCOPED_TRACE(peerAcknowledges ? "the peer acknowledges" : "a third party acknowledges");
        int peerPort = 0;
        const int peer = UdpAt("127.0.0.1", &peerPort);
        const int third = UdpAt("127.0.0.1");
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(SendUdp(a, peerPort, "n" + std::to_string(i)), double(2 + (i > 9)));
        SendDatagram(third, portA, DataDatagram(5, "hello"));
        int copies = 0;
        bool answered = false;
        for (int step = 0; step < 28; ++step) {
            Step(250000);
            for (const std::string& datagram : Take(peer)) {
                ++copies;
                if (peerAcknowledges)
                    SendDatagram(peer, portA, AckDatagram(90000 + uint32_t(copies), {WordIn(datagram, 8)}));
            }
            for (const std::string& ack : Take(third)) {
                const uint32_t number = WordIn(ack, 8);
                std::vector<uint32_t> below;
                for (uint32_t n = 1; n <= 16000; ++n)
                    below.push_back(number - n);
                SendDatagram(third, portA, AckDatagram(5000, below));
                answered = true;
            }
        }
        EXPECT_TRUE(answered);
        if (peerAcknowledges)
            EXPECT_EQ(copies, 100);
        else
            EXPECT_GE(copies, 200) << "the first sends and their resends";
        Call("network_destroy", {Real(a)});
        a = Number(Call("network_create_socket_ext", {Real(1), Real(portA)}));
        Number(Call("network_set_config", {Real(2), Real(a)}));
    }
}

// 100 datagrams pending to this machine's name, which its hosts file
// gives, and 100 to a dotted address, all resent in one update: each peer
// reads every datagram again, the same bytes.
TEST_F(ReliablePeersTest, ResendsGoToTheAddressTheirSendResolved)
{
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0)
        GTEST_SKIP() << "this machine's name does not resolve";
    char address[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, address, sizeof address);
    freeaddrinfo(found);
    if (std::string(address).rfind("127.", 0) != 0)
        GTEST_SKIP() << name << " is not a loopback address";
    int byNamePort = 0, byAddressPort = 0;
    const int byName = UdpAt(address, &byNamePort);
    const int byAddress = UdpAt("127.0.0.1", &byAddressPort);
    for (int i = 0; i < 100; ++i) {
        const std::string payload = "p" + std::to_string(i);
        ASSERT_EQ(
            Number(Call("network_send_udp",
                        {Real(a), Str(name), Real(byNamePort), Real(BufferOf(payload)), Real(double(payload.size()))})),
            double(payload.size()));
        ASSERT_EQ(SendUdp(a, byAddressPort, payload), double(payload.size()));
    }
    const std::vector<std::string> sentByName = Take(byName), sentByAddress = Take(byAddress);
    ASSERT_EQ(sentByName.size(), 100u);
    ASSERT_EQ(sentByAddress.size(), 100u);
    Step(3100000);
    EXPECT_EQ(Take(byName), sentByName);
    EXPECT_EQ(Take(byAddress), sentByAddress);
}

}  // namespace
}  // namespace reliableudptest
