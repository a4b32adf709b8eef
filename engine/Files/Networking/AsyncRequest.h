// The list of asynchronous requests: results of other threads (HTTP,
// dialogs, buffer saves and loads, networking) waiting for the main thread to
// raise their asynchronous events.
#pragma once

#include <cstdint>

struct Mutex;
struct HTTP_REQ_CONTEXT;

// Builds the record's ds_map into *asyncLoad; returns the event subtype.
using AsyncMapBuilder = int32_t (*)(HTTP_REQ_CONTEXT* record, intptr_t user, int32_t* asyncLoad);
using AsyncRecordCallback = void (*)(HTTP_REQ_CONTEXT* record);

constexpr int32_t ASYNC_STATUS_PROGRESS = 3;
constexpr int32_t ASYNC_STATUS_FINISHED = 7;

struct HTTP_REQ_CONTEXT {
    virtual ~HTTP_REQ_CONTEXT() = default;

    HTTP_REQ_CONTEXT* next = nullptr;
    intptr_t user = 0;
    char* url = nullptr;
    AsyncMapBuilder mapBuilder = nullptr;
    AsyncRecordCallback cleanup = nullptr;
    AsyncRecordCallback process = nullptr;
    bool completed = false;
    int32_t status = 0;
    int32_t id = 0;
    int32_t downloaded = 0;
    int32_t contentLength = 0;
};

// The head of the list; guarded by "HttpMutex".
extern HTTP_REQ_CONTEXT* g_pHttpRequests;
Mutex* Async_HttpMutex();

// Reaps finished HTTP threads and starts queued requests.
void HTTP_PollThreads();
