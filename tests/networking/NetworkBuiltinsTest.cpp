// The network builtins' checks and messages: server sizes, the socket
// table's end, send options, settings and name resolution.
#include <functional>
#include <vector>

#include "tests/networking/ServerTestSupport.h"
#include "tests/support/ConvertingStruct.h"

namespace {

using dstest::Real;
using dstest::Str;

class NetworkBuiltinsTest : public srvtest::NetworkTest {
protected:
    // Searches all messages collected since the last errors.Clear() for one that contains the
    // text. A test that looks for the same text twice has to clear in between, or the earlier
    // message would satisfy the later check.
    bool Printed(const std::string& message) const
    {
        for (const std::string& printed : errors.Messages()) {
            if (printed.find(message) != std::string::npos)
                return true;
        }
        return false;
    }
};

// Both ends of the range and the first value beyond each: 1 and 1014 make a server, while 0 and
// 1015 give a negative id and a message of their own.
TEST_F(NetworkBuiltinsTest, AServerTakesOneTo1014Clients)
{
    const struct {
        int maxClients;
        bool made;
        const char* message;
    } cases[] = {
        {1014, true, nullptr},
        {1, true, nullptr},
        {1015, false, "Maximum number of clients for server must be less than 1014 on this platform"},
        {0, false, "Maximum number of clients for server cannot be less than 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxClients);
        errors.Clear();
        const double id = Number(
            Call("network_create_server", {Real(0), Real(srvtest::FreePort()), Real(c.maxClients)}));
        EXPECT_EQ(id >= 0, c.made);
        if (c.message) {
            EXPECT_TRUE(Printed(c.message)) << errors.Last();
        }
        // A server that was made is destroyed at once, so the cases do not add up in the socket
        // table.
        if (id >= 0)
            Number(Call("network_destroy", {Real(id)}));
    }
    errors.Clear();
    // The port and the client count are good here, so the refusal comes from the type, 7.
    EXPECT_EQ(Number(Call("network_create_server", {Real(7), Real(srvtest::FreePort()), Real(4)})), -1);
    EXPECT_TRUE(Printed("Error: WSS not yet implemented"));
}

TEST_F(NetworkBuiltinsTest, The1025thSocketIsRefused)
{
    // Slots are given out in order from 0, so each new id equals the number of sockets made before
    // it. The assertion stops at the first id out of step instead of failing for the rest of the
    // table.
    for (int i = 0; i < kSocketSlotCount; ++i)
        ASSERT_EQ(Number(Call("network_create_socket", {Real(0)})), i);
    EXPECT_EQ(Number(Call("network_create_socket", {Real(0)})), -1);
    EXPECT_TRUE(Printed("Cannot allocate any more sockets"));
}

TEST_F(NetworkBuiltinsTest, UnknownConfigOptionsAndBadIdsAreReported)
{
    EXPECT_EQ(Number(Call("network_set_config", {Real(6), Real(0)})), -1);
    EXPECT_TRUE(Printed("network_set_config : unknown parameter"));
    errors.Clear();
    // Slot 1023 is empty here and 5000 lies beyond the table. Both print the same message, but
    // network_connect answers 0 where network_connect_raw answers -1.
    EXPECT_EQ(Number(Call("network_connect", {Real(1023), Str("127.0.0.1"), Real(1)})), 0);
    EXPECT_TRUE(Printed("Illegal socket index"));
    errors.Clear();
    EXPECT_EQ(Number(Call("network_connect_raw", {Real(5000), Str("127.0.0.1"), Real(1)})), -1);
    EXPECT_TRUE(Printed("Illegal socket index"));
    const double server = Number(Call("network_create_server", {Real(0), Real(srvtest::FreePort()), Real(4)}));
    errors.Clear();
    // The id is a real server's, so the message is about its kind and not about a missing socket;
    // the result is 0, unlike the -1 for an unknown option.
    EXPECT_EQ(Number(Call("network_set_config", {Real(2), Real(server)})), 0);
    EXPECT_TRUE(Printed("unable to enable reliable UDP on a server it must be a socket"));
}

// The buffer holds 8 bytes. A size of -5 is refused with -1, 1000 is cut to 8 and sent, and a
// socket id that is not in use gives -1 even with a size that fits.
TEST_F(NetworkBuiltinsTest, SendSizesAreCheckedAgainstTheBuffer)
{
    const double socket = Number(Call("network_create_socket", {Real(1)}));
    const double buffer = buffertest::NewBuffer(8, BUFFER_FIXED);
    // Nothing needs to listen on this port: a datagram send reports its bytes without a receiver.
    const int port = srvtest::FreePort(SOCK_DGRAM);
    EXPECT_EQ(
        Number(Call("network_send_udp_raw", {Real(socket), Str("127.0.0.1"), Real(port), Real(buffer), Real(-5)})), -1);
    EXPECT_EQ(
        Number(Call("network_send_udp_raw", {Real(socket), Str("127.0.0.1"), Real(port), Real(buffer), Real(1000)})), 8)
        << "cut to the buffer";
    EXPECT_EQ(Number(Call("network_send_udp_raw", {Real(4000), Str("127.0.0.1"), Real(port), Real(buffer), Real(8)})),
              -1);
}

TEST_F(NetworkBuiltinsTest, ADottedAddressResolvesToItself)
{
    const dstest::Val text = dstest::Call("network_resolve", {Str("10.1.2.3")});
    EXPECT_EQ(dstest::Text(text), "10.1.2.3");
    // The name resolves to the IPv4 form of the loopback address.
    EXPECT_EQ(dstest::Text(dstest::Call("network_resolve", {Str("localhost")})), "127.0.0.1");
}

// A socket or buffer freed by the conversion of another argument is missing
// to the builtin, which returns as for any missing one and sends nothing.
TEST_F(NetworkBuiltinsTest, ASocketOrBufferFreedByAConversionIsMissing)
{
    const int port = srvtest::FreePort(SOCK_DGRAM);
    double socket = -1;
    double buffer = -1;
    // Both lambdas, like the ones in the rows, take socket and buffer by reference. The rows are
    // built while both ids are still -1, and act on the ids the loop assigns later.
    const auto freeSocket = [&] { Call("network_destroy", {Real(socket)}); };
    const auto freeBuffer = [&] { Call("buffer_delete", {Real(buffer)}); };
    const struct {
        const char* builtin;
        int kind;  // of the socket
        std::function<void()> frees;
        // The conversion the builtin asks of the argument: toString where it wants text, valueOf
        // where it wants a number.
        const char* method;
        // A good value for that argument, so the call can fail only through what was freed.
        Val converted;
        double failed;  // the result
        // Builds the argument list with the converting argument in its place. It is called inside
        // the loop, when the ids are known.
        std::function<std::vector<Val>(const Val& freeing)> arguments;
    } cases[] = {
        {"network_send_udp", 1, freeBuffer, "toString", "127.0.0.1", -1.0,
         [&](const Val& f) {
             return std::vector<Val>{Real(socket), f, Real(port), Real(buffer), Real(4)};
         }},
        {"network_send_udp_raw", 1, freeBuffer, "valueOf", 4.0, -1.0,
         [&](const Val& f) {
             return std::vector<Val>{Real(socket), "127.0.0.1", Real(port), Real(buffer), f};
         }},
        {"network_send_packet", 0, freeSocket, "valueOf", 4.0, -1.0,
         [&](const Val& f) {
             return std::vector<Val>{Real(socket), Real(buffer), f};
         }},
        {"network_connect", 0, freeSocket, "toString", "127.0.0.1", 0.0,
         [&](const Val& f) {
             return std::vector<Val>{Real(socket), f, Real(port)};
         }},
        {"network_connect_raw_async", 0, freeSocket, "valueOf", double(port), -1.0,
         [&](const Val& f) {
             return std::vector<Val>{Real(socket), "127.0.0.1", f};
         }},
        {"network_set_config", 0, freeSocket, "toString", "chat", 0.0,
         [&](const Val& f) {
             return std::vector<Val>{Real(5), Real(socket), f};
         }},
        {"network_set_timeout", 0, freeSocket, "valueOf", 10.0, 0.0,
         [&](const Val& f) {
             return std::vector<Val>{Real(socket), f, Real(10)};
         }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.builtin);
        socket = Number(Call("network_create_socket", {Real(row.kind)}));
        buffer = buffertest::NewBuffer(8, BUFFER_FIXED);
        // Runs in the middle of the builtin's call, when it converts this argument: it frees first
        // and then returns the good value.
        const ConvertingStruct freeing(row.method, [&] {
            row.frees();
            return row.converted;
        });
        // The result must be the builtin's own one for a missing socket or buffer: 0 for
        // network_connect, network_set_config and network_set_timeout, -1 for the others.
        EXPECT_EQ(Number(Call(row.builtin, row.arguments(freeing))), row.failed);
        // At least one of the two is gone, which shows that the conversion did run.
        EXPECT_FALSE(Socket_Get(int32_t(socket)) && Buffer_Get(int32_t(buffer)));
        // Both are given up whichever the row has freed, so a row need not say what is left.
        Call("network_destroy", {Real(socket)});
        Call("buffer_delete", {Real(buffer)});
    }
}

}  // namespace
