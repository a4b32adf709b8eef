/*
 * Chooses the back end behind a session record, owns it and passes the engine's calls to it.
 * RollbackSession_Init has to come first, because Replace deletes whatever pointer the record
 * holds. After a start, most calls go through Forward and return the back end's own answer;
 * another successful start or RollbackSession_Destroy deletes that back end. Polling also
 * refreshes the statistics kept in the record.
 */
#include "multiplayer/lib/RollbackSession.h"

#include <cstring>

#include "multiplayer/lib/SinglePlayerBackend.h"
#include "multiplayer/lib/SyncTestBackend.h"
#include "multiplayer/lib/backends/Peer2PeerBackend.h"

namespace {

// The new back end is constructed before this is entered, so it and the old one exist together for
// a moment. Deleting a null pointer does nothing, which covers the first start.
void Replace(RollbackSession* session, Backend* backend)
{
    delete session->backend;
    session->backend = backend;
}

// The call runs only after both pointers have been checked, so the lambdas use them without a
// test. It runs before this returns, so capturing parameters by reference is fine.
template <typename Call>
int32_t Forward(RollbackSession* session, Call call)
{
    return session && session->backend ? call(session->backend) : SESSION_NO_BACKEND;
}

}  // namespace

void RollbackSession_Init(RollbackSession* session)
{
    // Makes backend null. On a record that already holds a back end this would lose the pointer
    // without deleting it.
    memset(session, 0, sizeof(*session));
}

void RollbackSession_Destroy(RollbackSession* session)
{
    // Leaves backend null, so a second destroy has nothing to delete.
    Replace(session, nullptr);
}

int32_t RollbackSession_Start(RollbackSession* session, SessionListener* listener, const char* gameName,
                              int32_t players, int32_t inputSize, uint16_t localPort, int32_t extra, bool manualStart,
                              bool usePreferences)
{
    // Decided before the range check, so inputSize is not tested for one player;
    // SinglePlayerBackend limits the size in each input call instead.
    if (players == 1) {
        Replace(session, new SinglePlayerBackend(listener, manualStart, usePreferences));
        return BACKEND_OK;
    }
    if (players < 2 || players > UDP_MSG_MAX_PLAYERS || inputSize < 1 || inputSize > GAMEINPUT_MAX_BYTES)
        return BACKEND_UNSUPPORTED;
    // manualStart and usePreferences do not reach the networked back end.
    Replace(session, new Peer2PeerBackend(listener, gameName, localPort, players, inputSize, extra));
    return BACKEND_OK;
}

int32_t RollbackSession_StartSyncTest(RollbackSession* session, SessionListener* listener, const char*, int32_t players,
                                      int32_t inputSize, bool manualStart, bool usePreferences)
{
    // The game name is ignored, and a count of 1 gets this back end too, unlike in
    // RollbackSession_Start.
    Replace(session, new SyncTestBackend(listener, players, inputSize, manualStart, usePreferences));
    return BACKEND_OK;
}

int32_t RollbackSession_AddPlayer(RollbackSession* session, const PlayerDesc& player, int32_t* handle)
{
    return Forward(session, [&](Backend* b) { return b->AddPlayer(player, handle); });
}

int32_t RollbackSession_AddLocalInput(RollbackSession* session, int32_t handle, const uint8_t* bytes, int32_t size)
{
    return Forward(session, [&](Backend* b) { return b->AddLocalInput(handle, bytes, size); });
}

int32_t RollbackSession_SyncInput(RollbackSession* session, uint8_t* bytes, int32_t size, int32_t* disconnectFlags)
{
    // Without a back end neither bytes nor disconnectFlags is written, so the result has to be
    // checked before they are used.
    return Forward(session, [&](Backend* b) { return b->SyncInput(bytes, size, disconnectFlags); });
}

int32_t RollbackSession_AdvanceFrame(RollbackSession* session)
{
    return Forward(session, [](Backend* b) { return b->AdvanceFrame(); });
}

int32_t RollbackSession_SetFrameDelay(RollbackSession* session, int32_t frames)
{
    return Forward(session, [&](Backend* b) { return b->SetFrameDelay(frames); });
}

int32_t RollbackSession_SetRandomInput(RollbackSession* session, bool random)
{
    return Forward(session, [&](Backend* b) { return b->SetRandomInput(random); });
}

int32_t RollbackSession_SyncOnFrame(RollbackSession* session, bool reset)
{
    return Forward(session, [&](Backend* b) { return b->SyncOnFrame(reset); });
}

int32_t RollbackSession_StartGame(RollbackSession* session)
{
    return Forward(session, [](Backend* b) { return b->StartGame(); });
}

int32_t RollbackSession_SetPlayerPrefs(RollbackSession* session, const uint8_t* bytes, int32_t size, int32_t player)
{
    return Forward(session, [&](Backend* b) { return b->SetPlayerPrefs(bytes, size, player); });
}

int32_t RollbackSession_SetLocalPrefs(RollbackSession* session, const uint8_t* bytes, int32_t size)
{
    return Forward(session, [&](Backend* b) { return b->SetLocalPrefs(bytes, size); });
}

int32_t RollbackSession_SetExtraLatency(RollbackSession* session, int32_t milliseconds)
{
    return Forward(session, [&](Backend* b) { return b->SetExtraLatency(milliseconds); });
}

int32_t RollbackSession_ConfirmedFrame(RollbackSession* session)
{
    // Does not use Forward, whose SESSION_NO_BACKEND is 1 and would read as frame 1.
    return session && session->backend ? session->backend->ConfirmedFrame() : -1;
}

int32_t RollbackSession_Poll(RollbackSession* session)
{
    return Forward(session, [&](Backend* b) {
        const int32_t result = b->Poll();
        // Read after the poll so that the figures include its work, and whatever its result was.
        b->GetSessionStats(&session->stats);
        return result;
    });
}
