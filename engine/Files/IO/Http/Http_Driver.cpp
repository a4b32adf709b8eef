#include "Files/IO/Http/Http_Driver.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Files/IO/AsyncRequest.h"
#include "Files/IO/Http/Http_Error.h"
#include "Files/IO/Http/Http_Request.h"
#include "Files/IO/Http/Http_Url.h"
#include "Platform/ErrorPrint.h"
#include "host/net/Http.h"

bool HTTP_InUse = false;
bool HTTP_LogErrors = false;

namespace {

// Never freed: the thread serves until the process ends. Guarded by "HttpMutex".
Thread* const g_HttpServer = new Thread{};
bool g_HttpServerMade = false;

// A request waiting for a transfer, numbered in the order it was made.
struct WaitingRequest {
    uint64_t order;
    HTTP_REQ_CONTEXT_WIN32* record;
};

// The transfers one server runs and the requests waiting for it, oldest
// first; they are out of the request list until they start, so that the
// frame's walk never passes them. Kept while either is not empty.
struct ServerQueue {
    std::string key;
    int32_t running = 0;
    std::deque<WaitingRequest> waiting;
};

// A record whose transfer has started and which the frame has not finished yet.
struct RunningTransfer {
    HTTP_REQ_CONTEXT_WIN32* record;
    ServerQueue* server;
};

// Guarded by "HttpMutex".
struct Driver {
    std::vector<RunningTransfer> running;
    // Node-based: a queue stays where it is while others come and go.
    std::unordered_map<std::string, ServerQueue> servers;
    // The servers with room whose oldest waiting request may start, by that
    // request's number: across servers, requests start in the order made.
    std::set<std::pair<uint64_t, ServerQueue*>> ready;
    uint64_t made = 0;
    int32_t waiting = 0;
};

Driver& TheDriver()
{
    static auto* const driver = new Driver;
    return *driver;
}

int HttpServer_Run(Thread*)
{
    host::HttpServe();
    return 0;
}

// The scheme, host and port of the URL; empty for a URL that does not
// split, whose request fails once it starts.
std::string ServerKeyOf(const char* url)
{
    HTTP_URLComponents components;
    std::string reason;
    if (!HttpWin32_CrackUrl(url, &components, &reason))
        return {};
    std::string host = components.hostName;
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return (HttpWin32_IsSecure(components) ? "https://" : "http://") + host + ":" + std::to_string(components.port);
}

ServerQueue* ServerByKey(std::string key)
{
    ServerQueue& server = TheDriver().servers[key];
    if (server.key.empty())
        server.key = std::move(key);
    return &server;
}

ServerQueue* ServerOf(const HTTP_REQ_CONTEXT_WIN32* record)
{
    return ServerByKey(ServerKeyOf(record->url));
}

// Under "HttpMutex": a server with room offers its oldest waiting request.
void OfferNext(ServerQueue* server)
{
    if (server->running < HTTP_MAX_TRANSFERS && !server->waiting.empty())
        TheDriver().ready.insert({server->waiting.front().order, server});
}

void ForgetIfIdle(ServerQueue* server)
{
    if (server->running == 0 && server->waiting.empty())
        TheDriver().servers.erase(std::string(server->key));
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
void Begin(HTTP_REQ_CONTEXT_WIN32* record, HttpRequestKind kind, ServerQueue* server)
{
    // Without the thread the request ends as failed, as one that cannot
    // connect does, and the next request tries to make the thread again.
    const bool served = g_HttpServerMade || Thread_Start(g_HttpServer, HttpServer_Run, nullptr, "HTTP", 1);
    ++server->running;
    TheDriver().running.push_back({record, server});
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

// Under "HttpMutex": a transfer redirected to another server counts
// against that one from now on, and its first server's place is free.
void FollowRedirect(RunningTransfer* transfer)
{
    std::string url;
    if (!transfer->record->response.TakeRedirect(&url))
        return;
    std::string key = ServerKeyOf(url.c_str());
    if (key == transfer->server->key)
        return;
    ServerQueue* left = transfer->server;
    transfer->server = ServerByKey(std::move(key));
    ++transfer->server->running;
    --left->running;
    OfferNext(left);
    ForgetIfIdle(left);
}

// Under "HttpMutex": the oldest requests that may start do, while the total allows.
void StartWaiting()
{
    Driver& driver = TheDriver();
    while (driver.running.size() < size_t(HTTP_MAX_RUNNING) && !driver.ready.empty()) {
        ServerQueue* server = driver.ready.begin()->second;
        driver.ready.erase(driver.ready.begin());
        HTTP_REQ_CONTEXT_WIN32* record = server->waiting.front().record;
        server->waiting.pop_front();
        --driver.waiting;
        const HttpRequestKind kind = WaitingKind(record->status);
        record->status = ASYNC_STATUS_MADE;
        Async_LinkAtHead(record);
        Begin(record, kind, server);
        OfferNext(server);
    }
}

}  // namespace

void HTTP_StartTransfer(HTTP_REQ_CONTEXT_WIN32* record, HttpRequestKind kind)
{
    MutexGuard http(Async_HttpMutex());
    Driver& driver = TheDriver();
    ServerQueue* server = ServerOf(record);
    if (server->waiting.empty() && server->running < HTTP_MAX_TRANSFERS &&
        driver.running.size() < size_t(HTTP_MAX_RUNNING)) {
        Begin(record, kind, server);
        return;
    }
    // Just made, it is found at the head.
    Unlink(record);
    record->status = WaitingStatus(kind);
    server->waiting.push_back({++driver.made, record});
    ++driver.waiting;
    OfferNext(server);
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
    std::vector<RunningTransfer>& running = TheDriver().running;
    for (RunningTransfer& transfer : running)
        FollowRedirect(&transfer);
    const auto ended = std::stable_partition(running.begin(), running.end(),
                                             [](const RunningTransfer& transfer) { return !Ended(transfer.record); });
    for (auto it = ended; it != running.end(); ++it) {
        Finish(it->record);
        --it->server->running;
        OfferNext(it->server);
        ForgetIfIdle(it->server);
    }
    running.erase(ended, running.end());
    StartWaiting();
}

int32_t HTTP_WaitingCount()
{
    MutexGuard http(Async_HttpMutex());
    return TheDriver().waiting;
}

void HTTP_AbortAll()
{
    MutexGuard http(Async_HttpMutex());
    Driver& driver = TheDriver();
    for (const RunningTransfer& transfer : driver.running) {
        if (!Ended(transfer.record))
            host::HttpStop(&transfer.record->response);
    }
    for (const RunningTransfer& transfer : driver.running) {
        while (!Ended(transfer.record))
            Thread_Sleep(1);
    }
    driver.running.clear();
    // Back in the list, where the game's end finds them with the rest.
    for (auto& [key, server] : driver.servers) {
        for (const WaitingRequest& waiting : server.waiting)
            Async_LinkAtHead(waiting.record);
    }
    driver.servers.clear();
    driver.ready.clear();
    driver.waiting = 0;
}
