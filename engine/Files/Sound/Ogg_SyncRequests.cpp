/*
 * Runs each request through three outcomes, one for each state the source may be found in. A play
 * then a pause leaves the idle outcome paused with start set, and the playing one paused with
 * ignoredPlay set. Add builds on what is there, so a new round of requests needs Clear first.
 */
#include "Files/Sound/Ogg_SyncRequests.h"

namespace {

void Outcome_Add(OggSyncOutcome* outcome, OggSyncRequest request)
{
    switch (request) {
    case OGG_SYNC_REQUEST_PLAY:
        if (outcome->state == OGG_SYNC_PLAYING) {
            outcome->ignoredPlay = true;
            return;
        }
        // A paused group also starts from the top here; only a resume continues it.
        outcome->state = OGG_SYNC_PLAYING;
        outcome->start = true;
        outcome->stop = false;
        return;
    case OGG_SYNC_REQUEST_STOP:
        outcome->state = OGG_SYNC_IDLE;
        // Start and stop each clear the other, so an outcome never holds both.
        outcome->start = false;
        outcome->stop = true;
        return;
    case OGG_SYNC_REQUEST_PAUSE:
        if (outcome->state == OGG_SYNC_PLAYING)
            outcome->state = OGG_SYNC_PAUSED;
        return;
    case OGG_SYNC_REQUEST_RESUME:
        if (outcome->state == OGG_SYNC_PAUSED)
            outcome->state = OGG_SYNC_PLAYING;
        return;
    }
}

}  // namespace

void OggSyncRequests_Clear(OggSyncRequests* requests)
{
    for (int32_t s = 0; s < OGG_SYNC_STATES; ++s)
        requests->from[s] = OggSyncOutcome{OggSyncState(s), false, false, false};
    requests->pending = false;
}

void OggSyncRequests_Add(OggSyncRequests* requests, OggSyncRequest request)
{
    for (OggSyncOutcome& outcome : requests->from)
        Outcome_Add(&outcome, request);
    requests->pending = true;
}

bool OggSyncRequests_Start(const OggSyncRequests& requests)
{
    for (const OggSyncOutcome& outcome : requests.from) {
        if (outcome.start)
            return true;
    }
    return false;
}
