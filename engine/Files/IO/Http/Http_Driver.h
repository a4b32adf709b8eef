// The thread that serves the HTTP transfers, made for the first request
// (and tried again by the next while it cannot be made). At most
// HTTP_MAX_TRANSFERS run at once for one server (a scheme, host and port;
// a redirected transfer counts against the server it was led to), and at
// most HTTP_MAX_RUNNING in all, so that requests never take the
// descriptors the rest of the game needs. A server that is slow so holds
// only its own requests, and nothing is ever stopped to make room: a
// transfer ends by its own limits. Later requests wait in their waiting
// status, out of the request list, and start in the order they were made as
// transfers of their server end.
// Once a transfer has ended, the frame finishes its record.
#pragma once

#include <cstdint>

#include "Files/IO/Http/Http_Transfer.h"
#include "Platform/Thread.h"

constexpr int32_t HTTP_MAX_TRANSFERS = 8;
constexpr int32_t HTTP_MAX_RUNNING = 64;

struct HTTP_REQ_CONTEXT;
struct HTTP_REQ_CONTEXT_WIN32;

// Set by every starter of a request: from then on the frame looks for ended transfers.
extern bool HTTP_InUse;
// Set by the http builtins: a failed transfer's error text goes to the
// console when its record is finished.
extern bool HTTP_LogErrors;

// Starts the record's transfer, or queues it while its server runs
// HTTP_MAX_TRANSFERS or HTTP_MAX_RUNNING run in all. When the serving
// thread cannot be made, the failure is logged and the record ends as
// failed (status -1 in its event); the next start tries again.
void HTTP_StartTransfer(HTTP_REQ_CONTEXT_WIN32* record, HttpRequestKind kind);
// Unlinks the record from the request list and deletes it.
void HttpWin32_RemoveRequest(HTTP_REQ_CONTEXT* record);
// Stops every running transfer and waits for it to end, and puts the
// waiting requests back in the request list; the records stay and no event
// follows.
void HTTP_AbortAll();
// The requests waiting for a transfer.
int32_t HTTP_WaitingCount();
