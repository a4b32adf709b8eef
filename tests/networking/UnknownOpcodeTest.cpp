// A frame of an opcode RFC 6455 does not define ends the WebSocket server's
// client with its disconnect event, whether the frames after it came in the
// same read or its payload in a later one: nothing after it is read as
// frames, so no payload reaches the game as a message its peer never sent.
#include "Files/Networking/Socket/vxSocket.h"
#include "tests/networking/PlainPeerSupport.h"
#include "tests/networking/ServerTestSupport.h"

namespace unknownopcodetest {
namespace {

using dstest::Real;

struct OpcodeCase {
    const char* name;
    // Sent at once: frames before the unknown one, and its header.
    std::string first;
    // Sent once the first part was read: the rest of its payload, or nothing.
    std::string later;
};

// The header of a masked frame of the opcode with a payload of n bytes to come.
std::string HeaderOnly(uint8_t opcode, size_t n)
{
    const std::string frame = plainpeer::Frame(opcode, std::string(n, 'z'), true);
    return frame.substr(0, frame.size() - n);
}

class UnknownOpcodeTest : public srvtest::NetworkTest {
protected:
    std::vector<std::string> Data() const
    {
        std::vector<std::string> data;
        for (const srvtest::NetEvent& event : EventsOf(kNetworkEventData))
            data.push_back(event.data);
        return data;
    }
};

TEST_F(UnknownOpcodeTest, EndsTheConnectionAndNothingAfterItIsAMessage)
{
    const std::string ghost = plainpeer::Frame(1, "GHOST", true);
    const OpcodeCase cases[] = {
        {"opcode 3 with a text frame behind it in one read",
         plainpeer::Frame(1, "before", true) + plainpeer::Frame(3, "x", true) + plainpeer::Frame(1, "after", true), ""},
        {"reserved control opcode 11 in one read",
         plainpeer::Frame(1, "before", true) + plainpeer::Frame(11, "", true) + plainpeer::Frame(2, "after", true), ""},
        {"opcode 3 whose payload, a text frame, comes in a later read",
         plainpeer::Frame(1, "before", true) + HeaderOnly(3, ghost.size()), ghost},
    };
    for (const OpcodeCase& test : cases) {
        SCOPED_TRACE(test.name);
        const int port = srvtest::FreePort();
        const double server = Number(Call("network_create_server_raw", {Real(eSocketType_ws), Real(port), Real(4)}));
        ASSERT_GE(server, 0);
        const plainpeer::Owned peer(plainpeer::Connect(port));
        const int fd = peer.fd;
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(plainpeer::SendAll(fd, plainpeer::UpgradeRequest()));
        const std::string reply = plainpeer::ReadUntil(fd, "\r\n\r\n", [&] { Pump(); });
        ASSERT_EQ(reply.find("HTTP/1.1 101"), 0u) << reply;
        ASSERT_TRUE(PumpUntil([&] { return !EventsOf(kNetworkEventConnect).empty(); }));
        ASSERT_TRUE(plainpeer::SendAll(fd, test.first));
        ASSERT_TRUE(PumpUntil([&] { return !EventsOf(kNetworkEventDisconnect).empty(); })) << Log();
        if (!test.later.empty())
            send(fd, test.later.data(), test.later.size(), MSG_NOSIGNAL);
        PumpFor(std::chrono::milliseconds(100));
        EXPECT_EQ(Data(), std::vector<std::string>{"before"});
        EXPECT_EQ(EventsOf(kNetworkEventDisconnect).size(), 1u);
        EXPECT_EQ(events.back().Type(), kNetworkEventDisconnect);
        EXPECT_NE(Log().find("Unknown WebSocket opcode"), std::string::npos) << Log();
        // The peer reads the end of the connection.
        std::string rest;
        plainpeer::Input input = plainpeer::Input::Nothing;
        for (int i = 0; i < 2000 && input != plainpeer::Input::End && input != plainpeer::Input::Reset; ++i) {
            input = plainpeer::ReadNow(fd, &rest);
            Pump();
        }
        EXPECT_TRUE(input == plainpeer::Input::End || input == plainpeer::Input::Reset);
        Call("network_destroy", {Real(server)});
        events.clear();
        consoles.debug.Clear();
    }
}

}  // namespace
}  // namespace unknownopcodetest
