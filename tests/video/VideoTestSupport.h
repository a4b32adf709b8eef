// The video builtins on fixtures written in a temporary game folder: the
// player's events collected, its ticks run while waiting for a condition.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Value/Array.h"
#include "Files/Function/Vexa/Vexa_Register.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Platform/Thread.h"
#include "tests/support/GraphicsTestSupport.h"
#include "tests/support/TempGameFolder.h"
#include "tests/support/TestValues.h"
#include "tests/video/VideoFixture.h"
#include "video/VideoPlayer.h"

namespace videotest {

inline void RegisterVideoBuiltins()
{
    int32_t id = -1;
    if (Function_Find("video_open", &id))
        return;
    DsMutex_Create();
    VexaFunctions_Init();
}

inline std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The three elements of video_draw's array.
inline std::vector<double> Reals(const Val& value)
{
    std::vector<double> reals;
    if (RValue_Kind(&value.v) != VALUE_ARRAY)
        return reals;
    for (int32_t i = 0; i < Array_GetLength(value.v.arr); ++i)
        reals.push_back(Array_GetItemPtr(value.v.arr, i)->real);
    return reals;
}

class VideoSession {
public:
    VideoSession()
    {
        RegisterVideoBuiltins();
        Async_FreeAll();
    }
    ~VideoSession()
    {
        Finish();
        Async_FreeAll();
    }
    VideoSession(const VideoSession&) = delete;
    VideoSession& operator=(const VideoSession&) = delete;

    std::string Write(const std::string& name, const FixtureShape& shape = {})
    {
        WriteVideoFixture((area.root / "program" / name).string(), shape);
        return name;
    }

    // Takes the events the player posted: the types of the video events, in
    // order. A record still being posted is left to the next call.
    void Collect()
    {
        MutexGuard http(Async_HttpMutex());
        for (HTTP_REQ_CONTEXT** link = &g_pHttpRequests; *link;) {
            HTTP_REQ_CONTEXT* record = *link;
            if (record->status != ASYNC_STATUS_FINISHED) {
                link = &record->next;
                continue;
            }
            Async_Unlink(link);
            int32_t map = -1;
            if (record->resultCallback(record, record->userData, &map) == ASYNC_EVENT_VIDEO) {
                Val key = Str("type");
                const DsMapNode* node = DsMap_Get(map)->Find(&key.v);
                const char* text = node ? RValue_Text(&node->value) : nullptr;
                events.push_back(text ? text : "?");
            }
            record->finalizeCallback(record);
            delete record;
        }
    }

    int64_t Count(const char* type) const { return std::count(events.begin(), events.end(), type); }

    // Ticks the player (as the frame does) until the condition holds; false after the time limit.
    bool TickUntil(const std::function<bool()>& condition, double seconds = 10.0)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < limit) {
            Video_Tick();
            Collect();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    double Status() { return Number(Call("video_get_status")); }

    // Closes a player that is still going and runs it to its end.
    void Finish()
    {
        if (!g_pVideoPlayer || g_pVideoPlayer->state == VIDEO_FINISHED)
            return;
        Call("video_close");
        EXPECT_TRUE(TickUntil([] { return Video_GetPlayState() == -1; }));
    }

    TempGameFolder area{"GraphicsTest"};
    std::vector<std::string> events;
};

}  // namespace videotest
