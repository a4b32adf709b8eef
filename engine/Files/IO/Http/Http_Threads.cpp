#include "Files/IO/Http/Http_Threads.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Files/IO/AsyncRequest.h"
#include "Files/IO/Http/Http_Error.h"
#include "Files/IO/Http/Http_Request.h"
#include "Files/IO/Http/Http_Worker.h"
#include "Platform/ErrorPrint.h"

bool HTTP_InUse = false;
bool HTTP_LogErrors = false;
bool (*HTTP_MakeThread)(Thread*, ThreadFunction, void*, const char*, int) = Thread_Start;

namespace {

// One of the 8 threads: made for the first request it runs and kept for the
// later ones, since a thread that waits is woken far sooner than a new one
// is first scheduled on a busy machine.
struct HttpWorkerSlot {
    Thread thread{};
    bool started = false;
    std::mutex mutex;
    std::condition_variable wake;
    // The request it runs; null while it waits.
    ThreadFunction worker = nullptr;
    HTTP_REQ_CONTEXT_WIN32* record = nullptr;
    // From the hand-over to the end of the transfer.
    std::atomic<bool> running{false};
    // Until the ended request is reaped, the slot is not free.
    HTTP_REQ_CONTEXT_WIN32* owner = nullptr;
};

// Never freed: the threads wait on them for the whole process. Guarded by "HttpMutex".
HttpWorkerSlot* const g_HttpSlots = new HttpWorkerSlot[HTTP_MAX_THREADS];

// How long a thread stays awake for the next request once one has ended: a
// request that follows closely starts without a sleeping thread's wake-up.
constexpr auto kAwakeAfterRequest = std::chrono::microseconds(200);

void HttpSlot_StayAwake(const HttpWorkerSlot* slot)
{
    const auto until = std::chrono::steady_clock::now() + kAwakeAfterRequest;
    while (!slot->running.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
}

int HttpSlot_Run(Thread* thread)
{
    auto* slot = static_cast<HttpWorkerSlot*>(thread->userData);
    std::unique_lock lock(slot->mutex);
    for (;;) {
        slot->wake.wait(lock, [slot] { return slot->worker != nullptr; });
        Thread job{};
        job.userData = slot->record;
        const ThreadFunction worker = slot->worker;
        lock.unlock();
        worker(&job);
        lock.lock();
        slot->worker = nullptr;
        slot->running.store(false, std::memory_order_release);
        lock.unlock();
        HttpSlot_StayAwake(slot);
        lock.lock();
    }
}

HttpWorkerSlot* FreeSlot()
{
    for (int i = 0; i < HTTP_MAX_THREADS; ++i) {
        if (!g_HttpSlots[i].owner)
            return &g_HttpSlots[i];
    }
    return nullptr;
}

bool Waiting(const HTTP_REQ_CONTEXT* record)
{
    return record->active &&
        (record->status == ASYNC_STATUS_WAITING_POST || record->status == ASYNC_STATUS_WAITING_GET ||
         record->status == ASYNC_STATUS_WAITING_REQUEST);
}

// New requests go to the head of the list: the oldest waiting one is the last.
HTTP_REQ_CONTEXT_WIN32* OldestWaiting()
{
    HTTP_REQ_CONTEXT* oldest = nullptr;
    for (HTTP_REQ_CONTEXT* record = g_pHttpRequests; record; record = record->next) {
        if (Waiting(record))
            oldest = record;
    }
    return static_cast<HTTP_REQ_CONTEXT_WIN32*>(oldest);
}

ThreadFunction WorkerFor(int32_t waitingStatus)
{
    if (waitingStatus == ASYNC_STATUS_WAITING_POST)
        return HttpWin32_PostThread;
    if (waitingStatus == ASYNC_STATUS_WAITING_REQUEST)
        return HttpWin32_RequestThread;
    return HttpWin32_GetThread;
}

// As many waiting requests as there are free threads, oldest first, every
// frame: not one per ended transfer, since a request whose thread could not be
// made ends without a transfer, and the requests behind it would then wait
// for good.
void StartWaiting()
{
    while (FreeSlot()) {
        HTTP_REQ_CONTEXT_WIN32* record = OldestWaiting();
        if (!record)
            return;
        const int32_t waitingStatus = record->status;
        record->status = ASYNC_STATUS_MADE;
        HTTP_StartThread(record, WorkerFor(waitingStatus));
    }
}

void Reap(HttpWorkerSlot* slot)
{
    HTTP_REQ_CONTEXT_WIN32* record = slot->owner;
    slot->owner = nullptr;
    if (record->errorText && HTTP_LogErrors)
        Console_Printf("HttpError:%s\n", record->errorText);
    // Parsed here rather than on the worker, which so takes no lock of the engine.
    HttpRequest_ParseHeaders(record, record->rawHeaders.data());
    record->status = ASYNC_STATUS_FINISHED;
}

}  // namespace

bool HTTP_StartThread(HTTP_REQ_CONTEXT_WIN32* record, ThreadFunction worker)
{
    MutexGuard http(Async_HttpMutex());
    HttpWorkerSlot* slot = FreeSlot();
    if (!slot)
        return false;
    if (!slot->started && !HTTP_MakeThread(&slot->thread, HttpSlot_Run, slot, "HTTP", 1)) {
        HttpWin32_LogError("the thread cannot be made", "Create Http Thread");
        HttpWin32_RemoveRequest(record);
        return true;
    }
    slot->started = true;
    slot->owner = record;
    std::lock_guard lock(slot->mutex);
    slot->running.store(true, std::memory_order_relaxed);
    slot->record = record;
    slot->worker = worker;
    slot->wake.notify_one();
    return true;
}

void HttpWin32_RemoveRequest(HTTP_REQ_CONTEXT* record)
{
    MutexGuard http(Async_HttpMutex());
    for (HTTP_REQ_CONTEXT** link = &g_pHttpRequests; *link; link = &(*link)->next) {
        if (*link == record) {
            Async_Unlink(link);
            break;
        }
    }
    if (record->finalizeCallback)
        record->finalizeCallback(record);
    delete record;
}

void HTTP_PollThreads()
{
    if (!HTTP_InUse)
        return;
    MutexGuard http(Async_HttpMutex());
    for (int i = 0; i < HTTP_MAX_THREADS; ++i) {
        HttpWorkerSlot& slot = g_HttpSlots[i];
        if (slot.owner && !slot.running.load(std::memory_order_acquire))
            Reap(&slot);
    }
    StartWaiting();
}

void HTTP_AbortAll()
{
    MutexGuard http(Async_HttpMutex());
    for (int i = 0; i < HTTP_MAX_THREADS; ++i) {
        if (g_HttpSlots[i].owner)
            g_HttpSlots[i].owner->cancelled = true;
    }
    for (int i = 0; i < HTTP_MAX_THREADS; ++i) {
        HttpWorkerSlot& slot = g_HttpSlots[i];
        while (slot.running.load(std::memory_order_acquire))
            Thread_Sleep(1);
        slot.owner = nullptr;
    }
}
