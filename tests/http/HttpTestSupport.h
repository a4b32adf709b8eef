// Shared fixture of the HTTP tests: the file, ds and buffer families
// registered, a game whose instance records every HTTP event's map (and
// runs the test's code in it), a save
// area in a temporary folder, the request list pumped as frames do until
// what a test waits for has happened, and servers that wait or trickle.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "Files/Code/Result.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Function/File/File_Register.h"
#include "Files/IO/Http/Http_Results.h"
#include "tests/support/BufferTestSupport.h"
#include "tests/support/net/LoopbackServer.h"

namespace httptest {

namespace fs = std::filesystem;
using TextMap = std::map<std::string, std::string>;

// Every entry of a live map as text (numbers in %g).
inline TextMap MapText(int32_t index)
{
    TextMap entries;
    const CDS_Map* map = DsMap_Get(index);
    if (!map)
        return entries;
    map->ForEach([&entries](const DsMapNode* node) {
        char* key = RValue_ToNewString(&node->key);
        char* value = RValue_ToNewString(&node->value);
        entries[key] = value;
        MemoryManager_Free(key);
        MemoryManager_Free(value);
    });
    return entries;
}

// One HTTP event as the game saw it: its map and the response headers.
struct HttpEvent {
    TextMap map;
    TextMap headers;

    int Id() const { return std::stoi(map.at("id")); }
    int Status() const { return std::stoi(map.at("status")); }
    bool Final() const { return Status() != 1; }
};

// Handlers that wait until the test opens their gate.
class Gates {
public:
    void Wait(const std::string& name, const nettest::Reply& reply)
    {
        std::unique_lock lock(m_mutex);
        // The server's stop is not announced here: it is looked for now and then.
        while (!m_open.count(name) && !m_all && !reply.Stopping())
            m_changed.wait_for(lock, std::chrono::milliseconds(10));
    }
    void Open(const std::string& name)
    {
        std::lock_guard lock(m_mutex);
        m_open.insert(name);
        m_changed.notify_all();
    }
    void OpenAll()
    {
        std::lock_guard lock(m_mutex);
        m_all = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<std::string> m_open;
    bool m_all = false;
};

class HttpTest : public buffertest::BufferTest {
protected:
    void SetUp() override
    {
        BufferTest::SetUp();
        int32_t id;
        if (!Function_Find("http_get", &id))
            File_Init();
        lxdata::ObjectDesc listener = ObjectNamed("listener",
                                                  {On(EVENT_OTHER, ASYNC_EVENT_HTTP, [this](CInstance*, VXObjectBase*) {
                                                      HttpEvent event{MapText(g_AsyncLoad), {}};
                                                      const auto headers = event.map.find("response_headers");
                                                      if (headers != event.map.end())
                                                          event.headers = MapText(std::stoi(headers->second));
                                                      events.push_back(event);
                                                      if (onEvent)
                                                          onEvent(event);
                                                  })});
        Start({listener}, {RoomWith({Placed(0, 100001)})});
        GetSavePrePend_Reset();
        save = root / "data" / "Game";
    }

    void TearDown() override
    {
        gates.OpenAll();
        trickleEnd = true;
        BufferTest::TearDown();
    }

    // A handler's answer that announces a long body and sends a byte of it
    // every 20 ms, far below the low-speed limit, until trickleEnd is set or
    // the client goes; the connection then closes with the body cut short.
    void Trickle(nettest::Reply& reply)
    {
        reply.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
        while (!trickleEnd && !reply.Stopping() && reply.Send("x"))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        reply.Close();
    }

    // Runs the request list's walk as each frame does until the condition
    // holds; false after ten seconds.
    template <typename Condition>
    bool PumpUntil(Condition done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            HandleAsyncEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Pumps until the request's final event; an event without a map after ten seconds.
    HttpEvent FinalEvent(double id)
    {
        HttpEvent found;
        PumpUntil([&] {
            for (const HttpEvent& event : events) {
                if (event.Id() == int(id) && event.Final())
                    found = event;
            }
            return !found.map.empty();
        });
        return found;
    }

    // Runs for a while, giving a request that is not expected to end the time to end.
    void PumpFor(std::chrono::milliseconds span)
    {
        const auto until = std::chrono::steady_clock::now() + span;
        PumpUntil([&] { return std::chrono::steady_clock::now() > until; });
    }

    std::vector<HttpEvent> events;
    // Game code run in each HTTP event, after it is recorded.
    std::function<void(const HttpEvent&)> onEvent;
    Gates gates;
    std::atomic<bool> trickleEnd{false};
};

}  // namespace httptest
