/*
 * Holds the head of the request list and creates its mutex on first use.
 */
#include "Files/Networking/AsyncRequest.h"

#include "Platform/Thread.h"

HTTP_REQ_CONTEXT* g_pHttpRequests = nullptr;

Mutex* Async_HttpMutex()
{
    static Mutex* mutex = Mutex_Create(new Mutex, "HttpMutex");
    return mutex;
}

void HTTP_PollThreads() {}
