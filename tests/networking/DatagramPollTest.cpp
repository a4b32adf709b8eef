// What one poll takes of a datagram socket or server: an empty datagram is
// taken and dropped, so those behind it still arrive, and a peer that floods
// it cannot hold the frame while the flood lasts.
#include <atomic>
#include <cstring>

#include "Files/Networking/Socket/vxSocket.h"
#include "tests/networking/ServerTestSupport.h"

namespace {

using dstest::Real;

// A datagram socket of the game's, or a datagram server, on a free port.
struct DatagramTarget {
    const char* name;
    bool server;
};

const DatagramTarget kTargets[] = {
    {"a datagram socket", false},
    {"a datagram server", true},
};

class DatagramPollTest : public srvtest::NetworkTest {
protected:
    // Makes the case's socket on a free port: its id, or -1.
    int Make(const DatagramTarget& target)
    {
        port = srvtest::FreePort(SOCK_DGRAM);
        if (target.server)
            return int(Number(Call("network_create_server", {Real(eSocketType_UDP), Real(port), Real(4)})));
        return int(Number(Call("network_create_socket_ext", {Real(eSocketType_UDP), Real(port)})));
    }

    sockaddr_in Destination() const
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(uint16_t(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return to;
    }

    int port = 0;
};

TEST_F(DatagramPollTest, AnEmptyDatagramHoldsNoneBehindIt)
{
    for (const DatagramTarget& target : kTargets) {
        SCOPED_TRACE(target.name);
        const int id = Make(target);
        ASSERT_GE(id, 0);
        const int out = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const sockaddr_in to = Destination();
        for (const char* text : {"", "behind"})
            sendto(out, text, strlen(text), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        close(out);
        EXPECT_TRUE(PumpUntil([&] { return !EventsOf(kNetworkEventData).empty(); }, std::chrono::milliseconds(1000)));
        PumpFor(std::chrono::milliseconds(20));
        const std::vector<srvtest::NetEvent> data = EventsOf(kNetworkEventData);
        ASSERT_EQ(data.size(), 1u);
        EXPECT_EQ(data[0].data, "behind");
        Call("network_destroy", {Real(id)});
        events.clear();
    }
}

TEST_F(DatagramPollTest, AFloodOfDatagramsDoesNotHoldAFrame)
{
    for (const DatagramTarget& target : kTargets) {
        SCOPED_TRACE(target.name);
        const int id = Make(target);
        ASSERT_GE(id, 0);
        const sockaddr_in to = Destination();
        std::atomic<bool> stop{false};
        std::atomic<int> flooding{0};
        // Senders that together outrun any reader, each for at most twenty seconds.
        auto flood = [&] {
            const int out = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            const char bytes[64] = "flood";
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            ++flooding;
            while (!stop && std::chrono::steady_clock::now() < until)
                sendto(out, bytes, sizeof bytes, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            --flooding;
            close(out);
        };
        std::vector<std::thread> senders;
        for (int i = 0; i < 3; ++i)
            senders.emplace_back(flood);
        while (flooding < 3)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Network_Update();
        const bool floodStillOn = flooding == 3;
        stop = true;
        for (std::thread& sender : senders)
            sender.join();
        EXPECT_TRUE(floodStillOn) << "the poll lasted as long as the flood";
        HandleAsyncEvents();
        EXPECT_GT(EventsOf(kNetworkEventData).size(), 0u);
        EXPECT_LE(EventsOf(kNetworkEventData).size(), size_t(kPacketsPerPoll));
        Call("network_destroy", {Real(id)});
        events.clear();
    }
}

}  // namespace
