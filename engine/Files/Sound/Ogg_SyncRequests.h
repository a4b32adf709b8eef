// The start, stop, pause and resume requests the main thread makes of a sync
// group between two passes of its thread, kept as what they do together in
// the order they were made: the group's thread finds its source in one state
// or another only when it takes them.
#pragma once

#include <cstdint>

enum OggSyncRequest : int32_t {
    OGG_SYNC_REQUEST_PLAY = 0,
    OGG_SYNC_REQUEST_STOP = 1,
    OGG_SYNC_REQUEST_PAUSE = 2,
    OGG_SYNC_REQUEST_RESUME = 3,
};

// The group's source as its thread finds it: playing, paused, or neither.
enum OggSyncState : int32_t {
    OGG_SYNC_IDLE = 0,
    OGG_SYNC_PLAYING = 1,
    OGG_SYNC_PAUSED = 2,
    OGG_SYNC_STATES = 3,
};

// What the requests do to a group found in one state.
struct OggSyncOutcome {
    OggSyncState state = OGG_SYNC_IDLE;
    // Members opened again from the top (a play that met the group not playing).
    bool start = false;
    // Stopped, with no start after it.
    bool stop = false;
    // A play met the group playing and was ignored.
    bool ignoredPlay = false;
};

struct OggSyncRequests {
    OggSyncOutcome from[OGG_SYNC_STATES] = {{OGG_SYNC_IDLE}, {OGG_SYNC_PLAYING}, {OGG_SYNC_PAUSED}};
    bool pending = false;
};

// No request: each state stays as it is.
void OggSyncRequests_Clear(OggSyncRequests* requests);
// The request after those already made: a play starts a group that is not
// playing, a stop ends whatever came before, a pause holds a playing group
// and a resume plays a paused one.
void OggSyncRequests_Add(OggSyncRequests* requests, OggSyncRequest request);
// Whether the requests start the group from some state.
bool OggSyncRequests_Start(const OggSyncRequests& requests);
