// A server destroyed and made again on its port binds at once after its end
// closed a connection first, however it came to close it: that connection
// waits out its TIME_WAIT on the port, and the new listening socket binds past it.
#include <functional>

#include "Files/Networking/Network_Config.h"
#include "Files/Networking/Network_Protocol.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "tests/networking/PlainPeerSupport.h"
#include "tests/networking/ServerTestSupport.h"

namespace serveragaintest {
namespace {

using dstest::Real;

// A way the server's end closes a connection before its peer does: what the
// peer does once connected, and what the game does once it is told.
struct CloseCase {
    const char* name;
    int kind;
    bool raw;
    std::string peerSends;
    // The game's part, given the client's id from its connect event (-1 without one).
    std::function<void(double client)> game;
};

class ServerAgainTest : public srvtest::NetworkTest {
protected:
    void TearDown() override
    {
        g_network_connect_timeout = kDefaultConnectTimeout;
        srvtest::NetworkTest::TearDown();
    }

    double Serve(const CloseCase& test, int port)
    {
        return Number(Call(test.raw ? "network_create_server_raw" : "network_create_server",
                           {Real(test.kind), Real(port), Real(4)}));
    }

    // Reads what the server sends until it ends the connection; false when it did not within the wait.
    bool UntilServerCloses(int fd)
    {
        std::string got;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < until) {
            const plainpeer::Input input = plainpeer::ReadNow(fd, &got);
            if (input == plainpeer::Input::End || input == plainpeer::Input::Reset)
                return true;
            if (input == plainpeer::Input::Nothing)
                Pump();
        }
        return false;
    }
};

TEST_F(ServerAgainTest, AServerMadeAgainOnItsPortBindsAtOnceAfterItsEndClosedFirst)
{
    const std::string wrongAnswer = srvtest::Words({1, 2, 16, 0});
    const CloseCase cases[] = {
        {"the game destroys its client", eSocketType_TCP, true, "",
         [](double client) { Call("network_destroy", {Real(client)}); }},
        {"the client fails its handshake", eSocketType_TCP, false, wrongAnswer, [](double) {}},
        {"the client's handshake is given up", eSocketType_TCP, false, "",
         [](double) { g_network_connect_timeout = 100; }},
        {"the client sends an unknown opcode", eSocketType_ws, true,
         plainpeer::UpgradeRequest() + plainpeer::Frame(3, "x", true), [](double) {}},
    };
    for (const CloseCase& test : cases) {
        SCOPED_TRACE(test.name);
        const int port = srvtest::FreePort();
        double server = Serve(test, port);
        ASSERT_GE(server, 0);
        {
            const plainpeer::Owned peer(plainpeer::Connect(port));
            ASSERT_GE(peer.fd, 0);
            plainpeer::SendAll(peer.fd, test.peerSends);
            PumpFor(std::chrono::milliseconds(50));
            const std::vector<srvtest::NetEvent> connected = EventsOf(kNetworkEventConnect);
            test.game(connected.empty() ? -1 : connected[0].Number("socket"));
            ASSERT_TRUE(UntilServerCloses(peer.fd)) << Log();
        }
        PumpFor(std::chrono::milliseconds(20));
        Call("network_destroy", {Real(server)});
        consoles.debug.Clear();
        server = Serve(test, port);
        EXPECT_GE(server, 0) << Log();
        EXPECT_NE(Log().find("Setting SO_REUSEADDR and retrying..."), std::string::npos) << "the retry binds it";
        // The new server serves.
        const plainpeer::Owned next(plainpeer::Connect(port));
        EXPECT_GE(next.fd, 0);
        Call("network_destroy", {Real(server)});
        g_network_connect_timeout = kDefaultConnectTimeout;
        events.clear();
    }
}

}  // namespace
}  // namespace serveragaintest
