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
#include <functional>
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
#include "tests/support/net/LoopbackPeer.h"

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

using loopback::FreePort;
using loopback::Peer;
using loopback::Words;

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
        lxdata::ObjectDesc listener = ObjectNamed("listener",
                                                  {On(EVENT_OTHER, kNetworkingEvent, [this](CInstance*, VXObjectBase*) {
                                                      Record();
                                                      if (answer)
                                                          answer(events.back());
                                                  })});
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

    // Lines of the log that hold the text.
    int LinesOf(const std::string& line) const
    {
        const std::string log = Log();
        int lines = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++lines;
        return lines;
    }

    std::vector<NetEvent> events;
    // The game's own work in each Networking event, once it is recorded.
    std::function<void(const NetEvent&)> answer;
};

}  // namespace srvtest
