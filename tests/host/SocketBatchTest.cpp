// Datagram batches on loopback: a send batch goes on past a datagram that
// fails, and a receive batch keeps order and senders.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/net/Socket.h"

namespace {

constexpr uint8_t kLoopback[4] = {127, 0, 0, 1};

// A non-blocking datagram socket bound to a free loopback port.
struct Bound {
    Bound()
    {
        handle = host::SocketOpenDatagram();
        // Nothing waiting must end a receive at once, or the empty reads in the tests would block.
        host::SocketSetNonBlocking(handle, true);
        host::SocketAddressV4 address;
        std::memcpy(address.address, kLoopback, 4);
        host::SocketBind(handle, address);
        // The bind leaves the port to the system, so the one it gave is read back for Address and
        // for telling senders apart.
        host::SocketLocalName(handle, &address);
        port = address.port;
    }
    ~Bound() { host::SocketClose(handle); }
    // The destructor closes the handle, so a copy would close it a second time.
    Bound(const Bound&) = delete;
    Bound& operator=(const Bound&) = delete;

    host::SocketAddressV4 Address() const
    {
        host::SocketAddressV4 address;
        address.port = port;
        std::memcpy(address.address, kLoopback, 4);
        return address;
    }
    // Takes one waiting datagram of up to 64 bytes. A failed receive, which includes an empty
    // queue, gives an empty string.
    std::string Next() const
    {
        char buffer[64];
        const int length = host::SocketReceiveFrom(handle, buffer, sizeof buffer, 0, nullptr);
        return length < 0 ? "" : std::string(buffer, size_t(length));
    }

    host::SocketHandle handle;
    uint16_t port = 0;
};

// The datagram points into the text rather than copying it, so the text must outlive the send and
// stay unchanged until then.
host::SocketDatagram Outgoing(std::string& text, const host::SocketAddressV4& to)
{
    host::SocketDatagram datagram;
    datagram.bytes = text.data();
    datagram.length = int(text.size());
    datagram.address = to;
    return datagram;
}

TEST(SocketBatch, ADatagramThatFailsKeepsNoOtherFromLeaving)
{
    Bound sender, first, second;
    host::SocketAddressV4 nowhere = first.Address();
    // No datagram can be sent to port 0, so this one fails in the middle of the batch.
    nowhere.port = 0;
    std::string texts[] = {"one", "two", "three", "four"};
    host::SocketDatagram batch[] = {Outgoing(texts[0], first.Address()), Outgoing(texts[1], nowhere),
                                    Outgoing(texts[2], second.Address()), Outgoing(texts[3], first.Address())};
    // The return value counts the datagrams that left, 3 of 4, while each result holds its own
    // byte count: 3 for "one", 5 for "three", 4 for "four".
    EXPECT_EQ(host::SocketSendBatch(sender.handle, batch, 4, 0), 3);
    EXPECT_EQ(batch[0].result, 3);
    EXPECT_EQ(batch[1].result, -1);
    EXPECT_EQ(batch[1].error, host::kSocketErrorInvalid);
    EXPECT_EQ(batch[2].result, 5);
    EXPECT_EQ(batch[3].result, 4);
    EXPECT_EQ(first.Next(), "one");
    EXPECT_EQ(first.Next(), "four");
    EXPECT_EQ(second.Next(), "three");
}

TEST(SocketBatch, AReceiveBatchTakesWhatWaitsInOrderWithItsSenders)
{
    Bound receiver, a, b;
    char buffers[4][16];
    host::SocketDatagram batch[4];
    for (int i = 0; i < 4; ++i) {
        batch[i].bytes = buffers[i];
        batch[i].length = sizeof buffers[i];
    }
    EXPECT_EQ(host::SocketReceiveBatch(receiver.handle, batch, 4, 0), 0);

    const char* texts[] = {"a1", "b1", "a2"};
    // The two senders take turns, so an address filed under the wrong slot would show up as the
    // wrong port.
    const Bound* senders[] = {&a, &b, &a};
    for (int i = 0; i < 3; ++i)
        host::SocketSendTo(senders[i]->handle, texts[i], 2, 0, receiver.Address());
    // Four slots are offered and three datagrams wait: the call returns with three instead of
    // waiting for a fourth.
    ASSERT_EQ(host::SocketReceiveBatch(receiver.handle, batch, 4, 0), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(std::string(buffers[i], size_t(batch[i].result)), texts[i]);
        EXPECT_EQ(batch[i].address.port, senders[i]->port);
        EXPECT_EQ(std::memcmp(batch[i].address.address, kLoopback, 4), 0);
    }
    EXPECT_EQ(host::SocketReceiveBatch(receiver.handle, batch, 4, 0), 0);
}

}  // namespace
