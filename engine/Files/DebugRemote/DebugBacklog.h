// Requests of the IDE that wait for a later poll: those that come once the
// poll has spent its time budget, or while the IDE's replies wait unsent
// past a bound. A burst of requests so never holds a frame, and each reply
// is made when the IDE has taken the ones before it: an IDE that reads gets
// every reply, however large they are together. What waits is answered in
// order before the server is read again, so it holds at most what one poll
// reads.
#pragma once

#include <cstdint>

class IBuffer;
class vxServer;
class vxSocket;

// Microseconds of requests one poll answers before it leaves the rest.
constexpr int64_t kDebugPollBudget = 4000;
// Unsent reply bytes past which the IDE's next requests wait.
constexpr int64_t kDebugUnsentBound = int64_t(4) << 20;
// The budget in force: kDebugPollBudget, set otherwise by tests.
void DebugBacklog_SetPollBudget(int64_t microseconds);

// A poll's budget starts (on the debugger's clock); the state of the poll
// it runs inside, when any, comes back at DebugBacklog_EndPoll. Each poll
// answers one request at least, whatever its budget.
struct DebugPollState {
    int64_t start = -1;  // -1 outside a poll
    int32_t answered = 0;
};
DebugPollState DebugBacklog_BeginPoll();
void DebugBacklog_EndPoll(const DebugPollState& outer);
// Answers the waiting requests while the poll's budget lasts; true when
// nothing waits and the server may be read for more.
bool DebugBacklog_Serve(vxServer* server);
// A request the server handed over: answered now, or kept for a later poll
// when requests wait already or the budget is spent. Outside a poll it is
// answered now.
void DebugBacklog_Take(vxSocket* client, IBuffer* reply, uint8_t* packet, int32_t length);
// Drops what waits.
void DebugBacklog_Clear();
