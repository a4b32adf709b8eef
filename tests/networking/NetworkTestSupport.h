// Shared fixture of the socket tests: plain loopback sockets to talk to the
// engine's, a game whose instance records every Networking event's map, the
// log console collected, and every socket freed after each test.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Files/Networking/Network_Config.h"
#include "Files/Networking/Network_Events.h"
#include "Files/Networking/Network_Protocol.h"
#include "Files/Networking/Network_Shutdown.h"
#include "Files/Networking/Network_Sockets.h"
#include "Files/Networking/Network_Update.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "host/net/Socket.h"
#include "tests/support/BufferTestSupport.h"
#include "tests/support/TestConsole.h"

namespace nettest {

using TextMap = std::map<std::string, std::string>;
using Bytes = std::vector<uint8_t>;

// SetUp gives both addresses to the host, which keeps the engine's binds and broadcasts on this
// machine.
inline const uint8_t kLoopback[4] = {127, 0, 0, 1};
inline const uint8_t kLoopbackBroadcast[4] = {127, 255, 255, 255};

// Every entry of a live map as text.
inline TextMap MapText(int32_t index)
{
    // An index without a map gives an empty result, the same as an empty map.
    TextMap entries;
    const CDS_Map* map = DsMap_Get(index);
    if (!map)
        return entries;
    map->ForEach([&](const DsMapNode* node) {
        // Both strings are newly allocated and belong to this function. The assignment copies
        // them, so they can be freed right after it.
        char* key = RValue_ToNewString(&node->key);
        char* value = RValue_ToNewString(&node->value);
        entries[key] = value;
        MemoryManager_Free(key);
        MemoryManager_Free(value);
    });
    return entries;
}

inline Bytes Framed(const std::string& payload)
{
    // Three words and then the payload: the magic at 0, the header's size at 4 and the payload's
    // size at 8. A payload of 4 bytes has 4 in the third word and makes kFramedHeaderSize + 4
    // bytes in all.
    Bytes bytes(kFramedHeaderSize + payload.size());
    WriteWord(bytes.data(), kFramedMagic);
    WriteWord(bytes.data() + 4, kFramedHeaderSize);
    WriteWord(bytes.data() + 8, uint32_t(payload.size()));
    std::copy(payload.begin(), payload.end(), bytes.begin() + kFramedHeaderSize);
    return bytes;
}

inline Bytes Join(std::initializer_list<Bytes> parts)
{
    // Puts the parts back to back in one block, so that several records can be sent at once.
    Bytes joined;
    for (const Bytes& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

inline Bytes BytesOf(const std::string& text)
{
    // The text's bytes without a closing zero: "data" gives four.
    return Bytes(text.begin(), text.end());
}

// A plain socket on 127.0.0.1 with the port the system chose.
inline int BoundSocket(int type, uint16_t* port)
{
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    // The port stays 0, which asks bind to choose a free one; getsockname then reads back which it
    // was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return fd;
}

inline int Listener(uint16_t* port, int backlog = 8)
{
    // The system completes connects into the backlog by itself, so a client can connect before
    // anyone calls accept.
    const int fd = BoundSocket(SOCK_STREAM, port);
    listen(fd, backlog);
    return fd;
}

inline int ConnectTo(uint16_t port)
{
    // A blocking connect. The descriptor comes back whether or not the connect succeeded, and the
    // caller has to close it.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    return fd;
}

// A connected pair on loopback: the first end, the second end.
inline std::pair<int, int> Pair()
{
    uint16_t port = 0;
    const int listening = Listener(&port);
    // One thread can do both ends: the connect finishes against the listener's backlog, and accept
    // then picks it up. Closing the listener leaves the accepted connection open.
    const int first = ConnectTo(port);
    const int second = accept(listening, nullptr, nullptr);
    close(listening);
    return {first, second};
}

inline void SendAll(int fd, const Bytes& bytes)
{
    size_t sent = 0;
    // send may take just a part, so the loop goes on from what was taken. MSG_NOSIGNAL turns a
    // peer that has gone into an error result instead of a signal that would end the test program;
    // the function then returns with the rest unsent.
    while (sent < bytes.size()) {
        const ssize_t result = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (result <= 0)
            return;
        sent += size_t(result);
    }
}

// Waits (at most two seconds) until the socket holds at least count bytes.
inline bool WaitForBytes(int fd, int count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int available = 0;
    // FIONREAD tells how many bytes have arrived without taking them, so a later read still gets
    // them all.
    while ((ioctl(fd, FIONREAD, &available) != 0 || available < count) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return available >= count;
}

inline bool WaitReadable(int fd)
{
    // Waits up to two seconds. An ended connection also counts as readable, so true does not
    // promise bytes.
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, 2000) == 1;
}

inline Bytes ReceiveSome(int fd, size_t most)
{
    // A single read of at most the given count. An empty result can mean two silent seconds, the
    // end of the stream or an error, and the caller cannot tell which.
    pollfd entry{fd, POLLIN, 0};
    Bytes bytes(most);
    if (poll(&entry, 1, 2000) != 1)
        return {};
    const ssize_t got = recv(fd, bytes.data(), most, 0);
    bytes.resize(got > 0 ? size_t(got) : 0);
    return bytes;
}

class NetworkTest : public buffertest::BufferTest {
protected:
    void SetUp() override
    {
        BufferTest::SetUp();
        lxdata::ObjectDesc listener = ObjectNamed(
            "listener", {On(EVENT_OTHER, kNetworkingEvent, [this](CInstance*, VXObjectBase*) {
                // The map is copied as text while the event runs. The buffer it names is gone
                // afterwards, so its bytes are kept too, under a payload key that the engine does
                // not write.
                TextMap event = MapText(g_AsyncLoad);
                const auto buffer = event.find("buffer");
                if (buffer != event.end()) {
                    const IBuffer* bytes = Buffer_Get(std::stoi(buffer->second));
                    event["payload"] = bytes
                        ? std::string(reinterpret_cast<const char*>(bytes->data), size_t(bytes->size))
                        : "(none)";
                }
                events.push_back(event);
            })});
        // The handler needs an instance to run on, so the room holds one of the listener object.
        Start({listener}, {RoomWith({Placed(0, 100001)})});
        log.Install(g_pDebugConsole);
        host::SocketSetBindAddress(kLoopback);
        host::SocketSetBroadcastAddress(kLoopbackBroadcast);
        // These settings are global and outlast a test, so they are set here and again in
        // TearDown.
        g_network_connect_timeout = kDefaultConnectTimeout;
        g_network_async_connect = false;
    }

    void TearDown() override
    {
        // The engine's sockets go first, then the test's own descriptors, and the base fixture,
        // which was set up first, goes last.
        Network_Shutdown();
        for (int fd : plain)
            close(fd);
        g_network_connect_timeout = kDefaultConnectTimeout;
        g_network_async_connect = false;
        BufferTest::TearDown();
    }

    // A socket of the kind in a table slot, with the builtins' receive buffer.
    vxSocket* NewSocket(int32_t kind, int32_t* id = nullptr)
    {
        // The slot's number is also the socket's id, the one that log lines such as "Socket(0)"
        // show. The table entry is what lets the socket be found by that id.
        const int32_t slot = Socket_AllocSlot();
        auto* socket = new vxSocket(kind);
        socket->id = slot;
        socket->AllocReceiveBuffer(kSocketReceiveBufferSize);
        g_SocketSlots[slot].socket = socket;
        if (id)
            *id = slot;
        return socket;
    }

    // A stream socket in a slot whose handle is one end of a loopback pair;
    // the other end is the test's.
    vxSocket* ConnectedSocket(int* peer, int32_t kind = eSocketType_TCP)
    {
        // The handle is set directly, so no connect and no handshake runs. The engine's socket
        // holds the first end; the second is tracked and closed in TearDown.
        const auto [mine, theirs] = Pair();
        vxSocket* socket = NewSocket(kind);
        socket->handle = mine;
        *peer = Track(theirs);
        return socket;
    }

    // Hands the descriptor to TearDown to close. A test must not close it as well, since the
    // number may by then belong to another descriptor.
    int Track(int fd)
    {
        plain.push_back(fd);
        return fd;
    }

    // Runs the asynchronous events posted so far.
    void RunEvents() { HandleAsyncEvents(); }

    TestConsole log;
    // One entry for each Networking event, in the order they ran. It grows until the test ends
    // unless the test clears it.
    std::vector<TextMap> events;
    std::vector<int> plain;
};

}  // namespace nettest
