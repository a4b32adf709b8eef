// The list of asynchronous requests: results of other threads (HTTP,
// dialogs, buffer saves and loads, networking) waiting for the main thread to
// raise their asynchronous events. Any thread may add a record; the main
// thread's walk (HandleAsyncEvents) runs the events of finished records and
// deletes them.
#pragma once

#include <atomic>
#include <cstdint>

struct Mutex;
struct HTTP_REQ_CONTEXT;

// Stores the event's ds_map index through asyncLoad; returns the asynchronous
// event type to run (60 or more), or a smaller number for none.
using AsyncResultCallback = int32_t (*)(HTTP_REQ_CONTEXT* record, void* userData, int32_t* asyncLoad);
using AsyncRecordCallback = void (*)(HTTP_REQ_CONTEXT* record);

constexpr int32_t ASYNC_STATUS_MADE = 1;
constexpr int32_t ASYNC_STATUS_PROGRESS = 3;
// An HTTP request sent: a GET, a form POST or a general GET; a general POST.
constexpr int32_t ASYNC_STATUS_SENT = 5;
constexpr int32_t ASYNC_STATUS_SENT_POST = 6;
constexpr int32_t ASYNC_STATUS_FINISHED = 7;
// An HTTP request waiting for a running transfer to end: a form POST, a GET, a general request.
constexpr int32_t ASYNC_STATUS_WAITING_POST = 8;
constexpr int32_t ASYNC_STATUS_WAITING_GET = 9;
constexpr int32_t ASYNC_STATUS_WAITING_REQUEST = 10;

struct HTTP_REQ_CONTEXT {
    // Under "HttpMutex": a result buffer of bufferSize bytes, not filled
    // (none for 0, or when there is no room) and the next id; linked at the tail with append (and a
    // list that is not empty), else at the head.
    HTTP_REQ_CONTEXT(const char* address, int32_t bufferSize, AsyncResultCallback result, AsyncRecordCallback finalize,
                     void* user, bool append);
    // Frees the buffer, the URL and the header map; the list's owner unlinks first (Async_Unlink).
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    HTTP_REQ_CONTEXT* next = nullptr;
    uint8_t* resultBuffer = nullptr;
    void* userData = nullptr;
    char* url = nullptr;
    AsyncResultCallback resultCallback = nullptr;
    AsyncRecordCallback finalizeCallback = nullptr;
    // Runs on every walk while the record is active.
    AsyncRecordCallback pollCallback = nullptr;
    bool active = true;
    // Written by worker threads, read by the walk.
    std::atomic<int32_t> status{ASYNC_STATUS_MADE};
    int32_t id = 0;
    std::atomic<int32_t> httpStatus{200};
    // The ds_map of the response headers; HTTP requests make one, other records have none.
    int32_t headerMap = -1;
    // The walk that was running when the record was made (g_AsyncPass).
    uint32_t madeInPass = 0;
    // The worker's own until the record is finished.
    int32_t bufferCapacity = 0;
    std::atomic<int32_t> bytesReceived{0};
    std::atomic<int32_t> contentLength{-1};
};

// Takes the record that *link points to out of the list (link is the head
// or the next field of the record before it); the record stays alive.
void Async_Unlink(HTTP_REQ_CONTEXT** link);
// Puts a record taken out of the list back in, at the head.
void Async_LinkAtHead(HTTP_REQ_CONTEXT* record);

// The id the next record takes; the counter itself moves only when a record is made.
int32_t Async_NextRequestId();

// The head of the list; guarded by "HttpMutex".
extern HTTP_REQ_CONTEXT* g_pHttpRequests;
// The id the next request takes (under "HttpMutex"); never reset.
extern int32_t g_AsyncNextId;
// Counts the main thread's walks of the list (under "HttpMutex"): a record
// made during a walk waits for the next one.
extern uint32_t g_AsyncPass;
// "HttpMutex", made on first use.
Mutex* Async_HttpMutex();

// A finished record that raises the event with the map as async_load; the
// map (and the buffer) belong to the record from now on and are freed after
// the event. Posted records run in the order they were posted.
HTTP_REQ_CONTEXT* Async_PostMapEvent(int32_t map, int32_t eventType);
void Async_PostMapBufferEvent(int32_t map, int32_t buffer, int32_t eventType);
// The same for a buffer of the game's that the map names under the key: when
// the event runs, a buffer no longer there (its slot empty or taken by
// another) is named -1, and once the event has run the buffer goes only when
// its free waited for its holders and none is left.
void Async_PostMapNamedBufferEvent(int32_t map, int32_t buffer, const char* key, int32_t eventType);
// Runs once a posted event has run, or was dropped at the game's end.
using AsyncEndedCallback = void (*)();
// As Async_PostMapBufferEvent (no buffer for -1), the callback run once the event has ended.
void Async_PostMapEventEnding(int32_t map, int32_t buffer, int32_t eventType, AsyncEndedCallback ended);
int32_t Async_MapEventResult(HTTP_REQ_CONTEXT* record, void* userData, int32_t* asyncLoad);
void Async_MapEventFinalize(HTTP_REQ_CONTEXT* record);

// Game end: running HTTP transfers are stopped and waited for, then every
// record is deleted without its event (its finalize step runs).
void Async_FreeAll();

// Finishes the HTTP requests whose transfers have ended and starts waiting ones in their place.
void HTTP_PollThreads();

// Adds the response's header lines ("Name: value", split at CR and LF) to the
// record's header map, the first value of a name kept; other lines, such as
// the status line, are skipped. The text is cut up in place; null does nothing.
void HttpRequest_ParseHeaders(HTTP_REQ_CONTEXT* record, char* text);
