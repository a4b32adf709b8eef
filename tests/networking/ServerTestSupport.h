// Shared fixture of the network tests: the network, ds and buffer families
// registered, sockets bound to 127.0.0.1 only, a game whose instance
// records every Networking event (with the bytes of a data event's buffer),
// frames pumped as the step stage runs them, and plain POSIX peers.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Files/Code/Value/RValueConvert.h"
#include "Files/Function/Network/Network_Register.h"
#include "Files/Networking/Network_Events.h"
#include "Files/Networking/Network_Shutdown.h"
#include "Files/Networking/Network_Sockets.h"
#include "Files/Networking/Network_Update.h"
#include "Files/Networking/Reliable/Reliable.h"
#include "Platform/Support_Various.h"
#include "host/net/Socket.h"
#include "tests/support/BufferTestSupport.h"

namespace srvtest {

using TextMap = std::map<std::string, std::string>;

// One Networking event as the game saw it: its map (numbers in %g) and,
// for data, the buffer's bytes.
struct NetEvent {
    TextMap map;
    std::string data;

    int Type() const { return std::stoi(map.at("type")); }
    int Number(const char* key) const { return std::stoi(map.at(key)); }
};

// A port nothing listens on now.
inline int FreePort(int type = SOCK_STREAM)
{
    const int probe = socket(AF_INET, type, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

// A blocking TCP peer on 127.0.0.1 with short waits.
class Peer {
public:
    explicit Peer(int port)
    {
        m_handle = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = connect(m_handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Peer() { Close(); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    void Send(const std::string& bytes) { send(m_handle, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    void Close()
    {
        if (m_handle >= 0)
            close(m_handle);
        m_handle = -1;
    }
    // What arrives within the wait, while pump runs; stops at count bytes.
    // closed is set when the server ended the connection.
    template <typename Pump>
    std::string Receive(size_t count, Pump pump, std::chrono::milliseconds wait = std::chrono::milliseconds(2000))
    {
        std::string got;
        const auto until = std::chrono::steady_clock::now() + wait;
        while (got.size() < count && !closed && std::chrono::steady_clock::now() < until) {
            pump();
            pollfd entry{m_handle, POLLIN, 0};
            if (poll(&entry, 1, 5) != 1)
                continue;
            char chunk[4096];
            const ssize_t n = recv(m_handle, chunk, std::min(sizeof chunk, count - got.size()), 0);
            if (n <= 0)
                closed = true;
            else
                got.append(chunk, size_t(n));
        }
        return got;
    }

    bool connected = false;
    bool closed = false;

private:
    int m_handle = -1;
};

inline std::string Words(std::initializer_list<uint32_t> words)
{
    std::string bytes;
    for (uint32_t word : words) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(char(word >> (8 * i)));
    }
    return bytes;
}

class NetworkTest : public buffertest::BufferTest {
protected:
    void SetUp() override
    {
        BufferTest::SetUp();
        int32_t id;
        if (!Function_Find("network_create_socket", &id))
            Network_Init();
        const uint8_t loopback[4] = {127, 0, 0, 1};
        host::SocketSetBindAddress(loopback);
        lxdata::ObjectDesc listener = ObjectNamed(
            "listener", {On(EVENT_OTHER, kNetworkingEvent, [this](CInstance*, VXObjectBase*) { Record(); })});
        Start({listener}, {RoomWith({Placed(0, 100001)})});
    }

    void TearDown() override
    {
        Network_Shutdown();
        Reliable_FreeAll();
        g_ReliableClock = Timing_Microseconds;
        const uint8_t any[4] = {0, 0, 0, 0};
        host::SocketSetBindAddress(any);
        BufferTest::TearDown();
    }

    void Record()
    {
        NetEvent event;
        const CDS_Map* map = DsMap_Get(g_AsyncLoad);
        map->ForEach([&event](const DsMapNode* node) {
            char* key = RValue_ToNewString(&node->key);
            char* value = RValue_ToNewString(&node->value);
            event.map[key] = value;
            MemoryManager_Free(key);
            MemoryManager_Free(value);
        });
        if (event.map.count("buffer") && event.map.count("size")) {
            const IBuffer* buffer = Buffer_Get(event.Number("buffer"));
            if (buffer)
                event.data.assign(reinterpret_cast<const char*>(buffer->data), size_t(event.Number("size")));
        }
        events.push_back(event);
    }

    // One frame's share of the network and the asynchronous events.
    void Pump()
    {
        Network_Update();
        HandleAsyncEvents();
    }

    template <typename Condition>
    bool PumpUntil(Condition done, std::chrono::milliseconds wait = std::chrono::milliseconds(3000))
    {
        const auto until = std::chrono::steady_clock::now() + wait;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    void PumpFor(std::chrono::milliseconds span)
    {
        const auto until = std::chrono::steady_clock::now() + span;
        PumpUntil([&] { return std::chrono::steady_clock::now() > until; });
    }

    std::vector<NetEvent> EventsOf(int type) const
    {
        std::vector<NetEvent> found;
        for (const NetEvent& event : events) {
            if (event.Type() == type)
                found.push_back(event);
        }
        return found;
    }

    std::string Log() const { return consoles.debug.Text(); }

    std::vector<NetEvent> events;
};

}  // namespace srvtest
