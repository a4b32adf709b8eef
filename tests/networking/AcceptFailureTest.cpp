// A server whose accepts fail because the process holds every descriptor it
// may: the log tells of it without filling up, however often the server is
// polled, and once descriptors are given back the waiting peer gets in.
#include <regex>

#include "Files/Networking/Network_Protocol.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "tests/networking/PlainPeerSupport.h"
#include "tests/networking/ServerTestSupport.h"
#include "tests/support/DescriptorShortage.h"

namespace acceptfailuretest {
namespace {

using dstest::Real;
using Clock = std::chrono::steady_clock;

using AcceptFailureTest = srvtest::NetworkTest;

TEST_F(AcceptFailureTest, PollsThatCannotAcceptLogAtMostOnceASecond)
{
    const int port = srvtest::FreePort();
    const double server = Number(Call("network_create_server_raw", {Real(eSocketType_TCP), Real(port), Real(8)}));
    ASSERT_GE(server, 0);
    const plainpeer::Owned peer(plainpeer::Connect(port));
    ASSERT_GE(peer.fd, 0);
    fdtest::DescriptorShortage shortage(512);
    ASSERT_TRUE(shortage.TakeAll());
    int polls = 0;
    const Clock::time_point start = Clock::now();
    while (Clock::now() - start < std::chrono::milliseconds(300)) {
        Network_PollServers();
        ++polls;
    }
    shortage.GiveBack();
    ASSERT_TRUE(PumpUntil([&] { return !EventsOf(kNetworkEventConnect).empty(); }));
    Call("network_destroy", {Real(server)});
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const int lines = LinesOf("Error (WSAEMFILE): too many open files\n");
    EXPECT_GE(lines, 1);
    EXPECT_LE(lines + LinesOf(" more accepts failed\n"), 2 * (int(seconds) + 1)) << polls << " polls";
    // Each poll failed once; the failures between the lines are counted by the next count line.
    int counted = 0;
    const std::string log = Log();
    const std::regex count("Server\\(\\d+\\): (\\d+) more accepts failed\n");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), count); it != std::sregex_iterator(); ++it)
        counted += std::stoi((*it)[1]);
    EXPECT_EQ(lines + counted, polls);
}

}  // namespace
}  // namespace acceptfailuretest
