// One pass of the servers (an update, or a poll of them while a connect
// waits) accepts at most kServerAcceptsPerPoll connections across every
// server together, whatever its kind: a flood of connects to many servers
// cannot stall a frame. The pass reads each server's accept queue once,
// as it starts, and gives each its part; what a server leaves of its part
// goes to the servers polled after it. Connections past the bound wait in
// the system's queue for a later pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class vxServer;

// Shares most among the queues: each takes what it has queued, up to an
// equal part of what the smaller queues left; none for an empty queue. Of
// equal queues, those from the first index on (and round to its start)
// come first: with more queues than the bound, the ones left out change
// from one pass to the next.
std::vector<int32_t> AcceptShare_Split(const std::vector<int64_t>& queued, int32_t most, size_t first);

// The accepts the server may make now: its part of the pass and what the
// servers polled before it left, or the whole bound when no pass is open
// (a server polled on its own, as the debugger's is).
int32_t AcceptShare_Take(const vxServer* server);
// Hands what the server did not accept of what it took to the servers polled after it.
void AcceptShare_Leave(int32_t unused);

// Opens a pass over the servers of the socket table for its lifetime.
class AcceptPass {
public:
    AcceptPass();
    ~AcceptPass();
    AcceptPass(const AcceptPass&) = delete;
    AcceptPass& operator=(const AcceptPass&) = delete;
};
