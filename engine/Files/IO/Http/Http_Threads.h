// The threads of HTTP requests: at most 8 run at once; further requests wait
// in the request list and start, oldest first, as running ones end. A thread
// is made for the first request it runs and waits for the next afterwards.
#pragma once

#include "Platform/Thread.h"

struct HTTP_REQ_CONTEXT;
struct HTTP_REQ_CONTEXT_WIN32;

constexpr int HTTP_MAX_THREADS = 8;

// Set by every starter of a request: from then on the frame reaps threads.
extern bool HTTP_InUse;
// Set by the http builtins: a failed transfer's error text goes to the
// console when its thread is reaped.
extern bool HTTP_LogErrors;
// Makes a thread for a slot: Thread_Start, or a stand-in that tests make fail.
extern bool (*HTTP_MakeThread)(Thread* thread, ThreadFunction function, void* userData, const char* name, int priority);

// False when 8 threads run (or wait to be reaped). Otherwise the worker runs
// on a free thread; when none can be made the failure is logged and the
// record removed and deleted (no event follows), and the result is still true.
bool HTTP_StartThread(HTTP_REQ_CONTEXT_WIN32* record, ThreadFunction worker);
// Unlinks the record from the request list and deletes it.
void HttpWin32_RemoveRequest(HTTP_REQ_CONTEXT* record);
// Stops every running transfer and waits for it to end; the records stay
// and no event follows.
void HTTP_AbortAll();
