// The thread that serves the HTTP transfers, made for the first request
// (and tried again by the next while it cannot be made). At most
// HTTP_MAX_TRANSFERS count at once; later requests wait in their waiting
// status, out of the request list, and start in the order they were made
// as transfers end. A transfer that has run long below a speed (HttpSlowRule)
// stops counting, so that slow servers never keep other requests waiting;
// it runs on, and ends by the transfer's own limits. However many are slow,
// at most HTTP_MAX_RUNNING run, so that requests never take the descriptors
// the rest of the game needs: while slow ones fill them and requests wait,
// those that have run long are stopped (with a console line) to let them
// start.
// Once a transfer has ended, the frame finishes its record.
#pragma once

#include <cstdint>

#include "Files/IO/Http/Http_Transfer.h"
#include "Platform/Thread.h"

constexpr int32_t HTTP_MAX_TRANSFERS = 8;
constexpr int32_t HTTP_MAX_RUNNING = 64;

// A counted transfer whose last window brought fewer bytes than
// bytesPerSecond a second stops counting. One that no longer counts and has
// run stopAfterMicroseconds is stopped when requests wait for one of the
// HTTP_MAX_RUNNING (the time a transfer once had at most).
struct HttpSlowRule {
    int64_t windowMicroseconds = 30'000'000;
    int64_t bytesPerSecond = 64 << 10;
    int64_t stopAfterMicroseconds = 300'000'000;
};
// The rule in force: the defaults above, set otherwise by tests.
void HTTP_SetSlowRule(const HttpSlowRule& rule);

struct HTTP_REQ_CONTEXT;
struct HTTP_REQ_CONTEXT_WIN32;

// Set by every starter of a request: from then on the frame looks for ended transfers.
extern bool HTTP_InUse;
// Set by the http builtins: a failed transfer's error text goes to the
// console when its record is finished.
extern bool HTTP_LogErrors;

// Starts the record's transfer, or queues it while HTTP_MAX_TRANSFERS run.
// When the serving thread cannot be made, the failure is logged and the
// record ends as failed (status -1 in its event); the next start tries again.
void HTTP_StartTransfer(HTTP_REQ_CONTEXT_WIN32* record, HttpRequestKind kind);
// Unlinks the record from the request list and deletes it.
void HttpWin32_RemoveRequest(HTTP_REQ_CONTEXT* record);
// Stops every running transfer and waits for it to end, and puts the
// waiting requests back in the request list; the records stay and no event
// follows.
void HTTP_AbortAll();
// The requests waiting for a transfer.
int32_t HTTP_WaitingCount();
