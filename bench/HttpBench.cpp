// Requests a second of 200 small GETs to a server on the loopback interface:
// through http_get with the request list walked in a loop as frames walk it,
// one at a time and all at once (eight transfers run together while the
// rest wait, each starting as one ends), next to
// libcurl's easy interface called directly: on one handle, and on eight
// handles with a thread each, the most eight at once can give against this
// server. Ours run twice: against answers sent at once, and against answers
// sent after a millisecond, as a server across a network answers. Goals:
// serial at least half the direct rate; all at once at least twice our
// serial rate.
// Then a frame's walk of the request list while 10^3, 10^4 and 10^5 requests
// wait behind eight transfers to a server that never answers, with the
// heap each waiting request takes. Goals: the walk at 10^5 within twice its
// time at 10^3; under 4 KiB a waiting request.
// Then 16 chunked bodies of 160 MiB, 8 from each of two servers on the
// loopback interface, taken at once: all whole, and the peak growth of the
// resident memory at most 1.5 times their bytes (growth_per_body_byte).
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <malloc.h>
#include <sched.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Function/File/File_Register.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/IO/Http/Http_Request.h"
#include "Files/Run/Run_Handlers.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "tests/support/net/LoopbackServer.h"

namespace {

constexpr int kRequests = 200;
constexpr const char* kAtOncePath = "/small";
constexpr const char* kLaterPath = "/later";

nettest::LoopbackServer& Server()
{
    static nettest::LoopbackServer server([](const nettest::RequestSeen& request, nettest::Reply& reply) {
        if (request.target == kLaterPath)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        reply.Send(nettest::Response(200, "small response body"));
    });
    return server;
}

void Prepare()
{
    static const bool ready = [] {
        MemoryManager_Init();
        static DummyConsole quiet;
        g_pDebugConsole = &quiet;
        g_pErrorConsole = &quiet;
        g_pOutputConsole = &quiet;
        File_Init();
        return true;
    }();
    (void)ready;
}

void HttpGet(int32_t function, const std::string& url)
{
    RValue argument;
    RValue_SetUndefined(&argument);
    RValue_SetString(&argument, url.c_str());
    RValue* argv[] = {&argument};
    RValue result;
    RValue_SetUndefined(&result);
    Builtin_Call(nullptr, nullptr, &result, 1, function, argv);
    RValue_Free(&argument);
    RValue_Free(&result);
}

// Walks the request list until every request has had its event.
void WalkUntilDone()
{
    while (g_pHttpRequests) {
        HandleAsyncEvents();
        sched_yield();
    }
}

void BM_HttpGetSerial(benchmark::State& state, const char* path)
{
    Prepare();
    int32_t function = -1;
    Function_Find("http_get", &function);
    const std::string url = Server().Url(path);
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            HttpGet(function, url);
            WalkUntilDone();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRequests);
}

void BM_HttpGetAllAtOnce(benchmark::State& state, const char* path)
{
    Prepare();
    int32_t function = -1;
    Function_Find("http_get", &function);
    const std::string url = Server().Url(path);
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i)
            HttpGet(function, url);
        WalkUntilDone();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRequests);
}

// The bytes the C heap has handed out, mapped blocks included.
int64_t HeapInUse()
{
    const struct mallinfo2 heap = mallinfo2();
    return int64_t(heap.uordblks + heap.hblkhd);
}

void BM_FrameWithRequestsWaiting(benchmark::State& state)
{
    Prepare();
    int32_t function = -1;
    Function_Find("http_get", &function);
    std::atomic<bool> done{false};
    nettest::LoopbackServer silent([&done](const nettest::RequestSeen&, nettest::Reply& reply) {
        while (!done && !reply.Stopping())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    const std::string url = silent.Url("/never");
    const int64_t waiting = state.range(0);
    const int64_t before = HeapInUse();
    for (int64_t i = 0; i < waiting; ++i)
        HttpGet(function, url);
    const int64_t taken = HeapInUse() - before;
    for (auto _ : state)
        HandleAsyncEvents();
    Async_FreeAll();
    done = true;
    state.counters["bytes_per_waiting"] = double(taken) / double(waiting);
}

// The bytes of the process's pages in memory.
int64_t ResidentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return int64_t(resident) * sysconf(_SC_PAGESIZE);
}

constexpr int kBodies = 16;
constexpr int64_t kBodyBytes = int64_t(160) << 20;

// A chunked body of kBodyBytes sent as fast as the client takes it, from a
// piece of 64 KiB sent again and again.
void SendChunkedBody(const nettest::RequestSeen&, nettest::Reply& reply)
{
    static const std::string piece(size_t(1) << 16, 'b');
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    if (!reply.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"))
        return;
    for (int64_t sent = 0; sent < kBodyBytes; sent += int64_t(piece.size())) {
        if (!reply.Send(size) || !reply.Send(piece) || !reply.Send("\r\n"))
            return;
    }
    reply.Send("0\r\n\r\n");
}

// 16 chunked bodies of 160 MiB, 8 from each of two servers, taken at once by
// http_get: how many arrived whole, and the growth of the process's
// resident memory at its peak against the bodies' bytes.
void BM_ChunkedBodiesAtOnce(benchmark::State& state)
{
    Prepare();
    int32_t function = -1;
    Function_Find("http_get", &function);
    nettest::LoopbackServer first(SendChunkedBody), second(SendChunkedBody);
    int whole = 0;
    double growth = 0;
    for (auto _ : state) {
        whole = 0;
        const int64_t before = ResidentBytes();
        int64_t peak = before;
        for (int i = 0; i < kBodies; ++i)
            HttpGet(function, (i % 2 == 0 ? first : second).Url("/body"));
        while (g_pHttpRequests) {
            // Finished here, the records are looked at before their events take them.
            HTTP_PollThreads();
            for (const HTTP_REQ_CONTEXT* record = g_pHttpRequests; record; record = record->next) {
                if (record->status == ASYNC_STATUS_FINISHED && !HttpRequest_Failed(record) &&
                    record->bytesReceived == kBodyBytes)
                    ++whole;
            }
            HandleAsyncEvents();
            peak = std::max(peak, ResidentBytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        growth = double(peak - before);
    }
    state.counters["whole"] = whole;
    state.counters["peak_growth_MB"] = growth / 1e6;
    state.counters["bodies_MB"] = double(kBodies * kBodyBytes) / 1e6;
    state.counters["growth_per_body_byte"] = growth / double(kBodies * kBodyBytes);
}

size_t Collect(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

void BM_CurlEasyDirect(benchmark::State& state)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL* curl = curl_easy_init();
    const std::string url = Server().Url(kAtOncePath);
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            body.clear();
            if (curl_easy_perform(curl) != CURLE_OK)
                state.SkipWithError("transfer failed");
        }
    }
    curl_easy_cleanup(curl);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRequests);
}

constexpr int kDirectThreads = 8;

void BM_CurlEasyDirectEightThreads(benchmark::State& state)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::string url = Server().Url(kAtOncePath);
    std::vector<CURL*> handles(kDirectThreads);
    std::vector<std::string> bodies(kDirectThreads);
    for (int t = 0; t < kDirectThreads; ++t) {
        handles[t] = curl_easy_init();
        curl_easy_setopt(handles[t], CURLOPT_URL, url.c_str());
        curl_easy_setopt(handles[t], CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(handles[t], CURLOPT_WRITEDATA, &bodies[t]);
    }
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int t = 0; t < kDirectThreads; ++t) {
            threads.emplace_back([&handles, &bodies, t] {
                for (int i = 0; i < kRequests / kDirectThreads; ++i) {
                    bodies[t].clear();
                    curl_easy_perform(handles[t]);
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
    }
    for (CURL* handle : handles)
        curl_easy_cleanup(handle);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRequests);
}

BENCHMARK(BM_CurlEasyDirect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlEasyDirectEightThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_HttpGetSerial, answered_at_once, kAtOncePath)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_HttpGetAllAtOnce, answered_at_once, kAtOncePath)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_HttpGetSerial, answered_after_1ms, kLaterPath)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_HttpGetAllAtOnce, answered_after_1ms, kLaterPath)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChunkedBodiesAtOnce)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameWithRequestsWaiting)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
