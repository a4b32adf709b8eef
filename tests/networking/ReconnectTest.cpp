// A connect on a client socket that is still connected fails, as it would
// on any system that does not take a finished connect for a new one, and
// closes the old connection with what still waited for it: the next connect
// opens a new one, and its peer gets only the bytes sent to it.
#include "Files/Networking/Network_Config.h"
#include "tests/networking/OutgoingTestSupport.h"

namespace outgoingtest {
namespace {

using dstest::Str;

class ReconnectTest : public OutgoingTest {
protected:
    // A connect that waits does not wait long.
    void SetUp() override
    {
        OutgoingTest::SetUp();
        g_network_connect_timeout = 2000;
    }
    void TearDown() override
    {
        g_network_connect_timeout = 50000;
        OutgoingTest::TearDown();
    }
};

TEST_F(ReconnectTest, AConnectedSocketConnectsAnewOnlyAfterItsOldConnectionWentWithItsBytes)
{
    uint16_t firstPort = 0, secondPort = 0;
    const int firstListening = nettest::Listener(&firstPort);
    const int secondListening = nettest::Listener(&secondPort);
    const double buffer = PatternBuffer(32 * kMegabyte, 4);
    const double hello = PatternBuffer(5, 5);
    for (const bool async : {false, true}) {
        SCOPED_TRACE(async ? "asynchronous" : "synchronous");
        const double socket = Number(Call("network_create_socket", {Real(eSocketType_TCP)}));
        ASSERT_EQ(Number(Call("network_connect_raw", {Real(socket), Str("127.0.0.1"), Real(firstPort)})), 0);
        const int first = accept(firstListening, nullptr, nullptr);
        // The first peer reads nothing: most of the bytes wait in the queue.
        EXPECT_EQ(Number(Call("network_send_raw", {Real(socket), Real(buffer), Real(32.0 * kMegabyte)})),
                  32 * kMegabyte);
        ASSERT_GT(Outgoing_Total(), 0);
        const char* connect = async ? "network_connect_raw_async" : "network_connect_raw";
        EXPECT_EQ(Number(Call(connect, {Real(socket), Str("127.0.0.1"), Real(secondPort)})), -1);
        EXPECT_EQ(LogCount("Could not set socket option"), 1u) << Log();
        EXPECT_EQ(Outgoing_Total(), 0);
        EXPECT_EQ(Number(Call(connect, {Real(socket), Str("127.0.0.1"), Real(secondPort)})), async ? socket : 0);
        const int second = PumpAccept(secondListening);
        ASSERT_GE(second, 0);
        if (async) {
            ASSERT_TRUE(PumpUntil([&] { return !EventsOf(kNetworkEventConnectResult).empty(); }));
        }
        EXPECT_EQ(Number(Call("network_send_raw", {Real(socket), Real(hello), Real(5)})), 5);
        Call("network_destroy", {Real(socket)});
        bool ended = false;
        const std::string got = PumpRead(second, 1000, &ended);
        EXPECT_TRUE(got == std::string("\x05\x88\x0b\x8e\x11", 5)) << got.size() << " bytes read";
        EXPECT_TRUE(ended);
        close(first);
        close(second);
        consoles.debug.Clear();
        events.clear();
    }
    close(firstListening);
    close(secondListening);
    FreeBuffer(buffer);
    FreeBuffer(hello);
}

}  // namespace
}  // namespace outgoingtest
