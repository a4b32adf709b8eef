#include "Files/IO/Http/Http_Driver.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "Files/IO/AsyncRequest.h"
#include "Files/IO/Http/Http_Error.h"
#include "Files/IO/Http/Http_Request.h"
#include "Platform/ErrorPrint.h"
#include "Platform/Support_Various.h"
#include "host/net/Http.h"

bool HTTP_InUse = false;
bool HTTP_LogErrors = false;

namespace {

// Never freed: the thread serves until the process ends. Guarded by "HttpMutex".
Thread* const g_HttpServer = new Thread{};
bool g_HttpServerMade = false;
HttpSlowRule g_SlowRule;

// A record whose transfer has started and which the frame has not finished
// yet: when it started, and the window of its speed test (when it began and
// the bytes received by then).
struct RunningTransfer {
    HTTP_REQ_CONTEXT_WIN32* record;
    int64_t started;
    int64_t windowStart;
    int32_t windowBytes;
    bool counted;
    bool stopped;
};

// Guarded by "HttpMutex".
std::vector<RunningTransfer>& Running()
{
    static auto* const running = new std::vector<RunningTransfer>;
    return *running;
}

// Records waiting for a transfer, oldest first. They are out of the request
// list until they start, so that the frame's walk never passes them.
// Guarded by "HttpMutex".
std::deque<HTTP_REQ_CONTEXT_WIN32*>& Waiting()
{
    static auto* const waiting = new std::deque<HTTP_REQ_CONTEXT_WIN32*>;
    return *waiting;
}

// Under "HttpMutex": the running transfers that count against HTTP_MAX_TRANSFERS.
int32_t CountedTransfers()
{
    const std::vector<RunningTransfer>& running = Running();
    return int32_t(std::count_if(running.begin(), running.end(),
                                 [](const RunningTransfer& transfer) { return transfer.counted; }));
}

// Under "HttpMutex": whether another transfer may start.
bool RoomForOneMore()
{
    return CountedTransfers() < HTTP_MAX_TRANSFERS && Running().size() < size_t(HTTP_MAX_RUNNING);
}

// Under "HttpMutex": while slow transfers fill HTTP_MAX_RUNNING and requests
// that would count wait, the slow ones that have run past the rule's time
// are stopped, longest first, one for each such request: slow servers never
// hold the game's requests for good.
void StopSlowForWaiting(int64_t now)
{
    std::vector<RunningTransfer>& running = Running();
    if (running.size() < size_t(HTTP_MAX_RUNNING))
        return;
    const auto stopping = std::count_if(running.begin(), running.end(),
                                        [](const RunningTransfer& transfer) { return transfer.stopped; });
    const int64_t startable = std::min<int64_t>(int64_t(Waiting().size()), HTTP_MAX_TRANSFERS - CountedTransfers());
    int64_t wanted = startable - stopping;
    for (RunningTransfer& transfer : running) {
        if (wanted <= 0)
            return;
        if (transfer.counted || transfer.stopped || now - transfer.started < g_SlowRule.stopAfterMicroseconds)
            continue;
        transfer.stopped = true;
        --wanted;
        host::HttpStop(&transfer.record->response);
        Console_Printf("http: request %d, slow, is stopped: %d requests wait for one of the %d transfers\n",
                       transfer.record->id, int32_t(Waiting().size()), HTTP_MAX_RUNNING);
    }
}

// Under "HttpMutex": each counted transfer whose window has passed stops
// counting when it brought too few bytes in it, else starts a new one.
void TestSpeeds(int64_t now)
{
    for (RunningTransfer& transfer : Running()) {
        const int64_t span = now - transfer.windowStart;
        if (!transfer.counted || span < g_SlowRule.windowMicroseconds)
            continue;
        const int32_t received = transfer.record->bytesReceived.load(std::memory_order_relaxed);
        if (int64_t(received - transfer.windowBytes) * 1'000'000 < g_SlowRule.bytesPerSecond * span) {
            transfer.counted = false;
            continue;
        }
        transfer.windowStart = now;
        transfer.windowBytes = received;
    }
}

int HttpServer_Run(Thread*)
{
    host::HttpServe();
    return 0;
}

// Takes the record out of the request list when it is there.
void Unlink(HTTP_REQ_CONTEXT* record)
{
    for (HTTP_REQ_CONTEXT** link = &g_pHttpRequests; *link; link = &(*link)->next) {
        if (*link == record) {
            Async_Unlink(link);
            return;
        }
    }
}

bool Ended(const HTTP_REQ_CONTEXT_WIN32* record)
{
    return !record->transferring.load(std::memory_order_acquire);
}

void Finish(HTTP_REQ_CONTEXT_WIN32* record)
{
    if (record->errorText && HTTP_LogErrors)
        Console_Printf("HttpError:%s\n", record->errorText);
    // Parsed here rather than on the serving thread, which so takes no lock of the engine.
    HttpRequest_ParseHeaders(record, record->rawHeaders.data());
    record->status = ASYNC_STATUS_FINISHED;
}

// The waiting status tells the kind of request to start once a transfer ends.
int32_t WaitingStatus(HttpRequestKind kind)
{
    switch (kind) {
    case HttpRequestKind::Post:
        return ASYNC_STATUS_WAITING_POST;
    case HttpRequestKind::Get:
        return ASYNC_STATUS_WAITING_GET;
    default:
        return ASYNC_STATUS_WAITING_REQUEST;
    }
}

HttpRequestKind WaitingKind(int32_t status)
{
    switch (status) {
    case ASYNC_STATUS_WAITING_POST:
        return HttpRequestKind::Post;
    case ASYNC_STATUS_WAITING_GET:
        return HttpRequestKind::Get;
    default:
        return HttpRequestKind::Request;
    }
}

// Under "HttpMutex".
void Begin(HTTP_REQ_CONTEXT_WIN32* record, HttpRequestKind kind)
{
    // Without the thread the request ends as failed, as one that cannot
    // connect does, and the next request tries to make the thread again.
    const bool served = g_HttpServerMade || Thread_Start(g_HttpServer, HttpServer_Run, nullptr, "HTTP", 1);
    const int64_t now = Timing_Microseconds();
    Running().push_back({record, now, now, 0, true, false});
    if (!served) {
        HttpWin32_LogError("the thread cannot be made", "Create Http Thread");
        HttpWin32_FormatError("the thread cannot be made", "Create Http Thread", record);
        return;
    }
    g_HttpServerMade = true;
    host::HttpTransfer transfer;
    if (!HttpWin32_DescribeTransfer(record, kind, &transfer))
        return;
    record->transferring.store(true, std::memory_order_relaxed);
    host::HttpStart(transfer, &record->response);
}

}  // namespace

void HTTP_StartTransfer(HTTP_REQ_CONTEXT_WIN32* record, HttpRequestKind kind)
{
    MutexGuard http(Async_HttpMutex());
    if (!RoomForOneMore()) {
        // Just made, it is found at the head.
        Unlink(record);
        record->status = WaitingStatus(kind);
        Waiting().push_back(record);
        return;
    }
    Begin(record, kind);
}

void HttpWin32_RemoveRequest(HTTP_REQ_CONTEXT* record)
{
    MutexGuard http(Async_HttpMutex());
    Unlink(record);
    if (record->finalizeCallback)
        record->finalizeCallback(record);
    delete record;
}

void HTTP_PollThreads()
{
    if (!HTTP_InUse)
        return;
    MutexGuard http(Async_HttpMutex());
    std::vector<RunningTransfer>& running = Running();
    const auto ended = std::stable_partition(running.begin(), running.end(),
                                             [](const RunningTransfer& transfer) { return !Ended(transfer.record); });
    std::for_each(ended, running.end(), [](const RunningTransfer& transfer) { Finish(transfer.record); });
    running.erase(ended, running.end());
    const int64_t now = Timing_Microseconds();
    TestSpeeds(now);
    StopSlowForWaiting(now);
    std::deque<HTTP_REQ_CONTEXT_WIN32*>& waiting = Waiting();
    while (RoomForOneMore() && !waiting.empty()) {
        HTTP_REQ_CONTEXT_WIN32* record = waiting.front();
        waiting.pop_front();
        const HttpRequestKind kind = WaitingKind(record->status);
        record->status = ASYNC_STATUS_MADE;
        Async_LinkAtHead(record);
        Begin(record, kind);
    }
}

void HTTP_SetSlowRule(const HttpSlowRule& rule)
{
    MutexGuard http(Async_HttpMutex());
    g_SlowRule = rule;
}

int32_t HTTP_WaitingCount()
{
    MutexGuard http(Async_HttpMutex());
    return int32_t(Waiting().size());
}

void HTTP_AbortAll()
{
    MutexGuard http(Async_HttpMutex());
    std::vector<RunningTransfer>& running = Running();
    for (const RunningTransfer& transfer : running) {
        if (!Ended(transfer.record))
            host::HttpStop(&transfer.record->response);
    }
    for (const RunningTransfer& transfer : running) {
        while (!Ended(transfer.record))
            Thread_Sleep(1);
    }
    running.clear();
    // Back in the list, where the game's end finds them with the rest.
    for (HTTP_REQ_CONTEXT_WIN32* record : Waiting())
        Async_LinkAtHead(record);
    Waiting().clear();
}
