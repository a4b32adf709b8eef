// The session front: a session record owns one back end, and the engine
// reaches the back end only through these functions. Without a back end a
// forwarding function answers SESSION_NO_BACKEND (the confirmed frame -1).
#pragma once

#include <cstdint>

#include "multiplayer/lib/Backend.h"

class SessionListener;

constexpr int32_t SESSION_NO_BACKEND = 1;

struct RollbackSession {
    Backend* backend;
    SessionStats stats;
};

void RollbackSession_Init(RollbackSession* session);
// Deletes the back end.
void RollbackSession_Destroy(RollbackSession* session);
// One player gets the single-player back end, two to four the networked
// one on the local port (0: one the system picks). Other player counts, or a
// networked input size outside 1 to 30 bytes, answer BACKEND_UNSUPPORTED and
// the session keeps what it had.
int32_t RollbackSession_Start(RollbackSession* session, SessionListener* listener, const char* gameName,
                              int32_t players, int32_t inputSize, uint16_t localPort, int32_t extra, bool manualStart,
                              bool usePreferences);
int32_t RollbackSession_StartSyncTest(RollbackSession* session, SessionListener* listener, const char* gameName,
                                      int32_t players, int32_t inputSize, bool manualStart, bool usePreferences);

int32_t RollbackSession_AddPlayer(RollbackSession* session, const PlayerDesc& player, int32_t* handle);
int32_t RollbackSession_AddLocalInput(RollbackSession* session, int32_t handle, const uint8_t* bytes, int32_t size);
int32_t RollbackSession_SyncInput(RollbackSession* session, uint8_t* bytes, int32_t size, int32_t* disconnectFlags);
int32_t RollbackSession_AdvanceFrame(RollbackSession* session);
int32_t RollbackSession_SetFrameDelay(RollbackSession* session, int32_t frames);
int32_t RollbackSession_SetRandomInput(RollbackSession* session, bool random);
int32_t RollbackSession_SyncOnFrame(RollbackSession* session, bool reset);
int32_t RollbackSession_StartGame(RollbackSession* session);
int32_t RollbackSession_SetPlayerPrefs(RollbackSession* session, const uint8_t* bytes, int32_t size, int32_t player);
int32_t RollbackSession_SetLocalPrefs(RollbackSession* session, const uint8_t* bytes, int32_t size);
int32_t RollbackSession_SetExtraLatency(RollbackSession* session, int32_t milliseconds);
int32_t RollbackSession_ConfirmedFrame(RollbackSession* session);
// The back end's poll, then its statistics into the record.
int32_t RollbackSession_Poll(RollbackSession* session);
