// Starting, joining, leaving and starting to run a rollback game, as the
// rollback builtins ask for it: the managed-object rules, the choice of the
// back end, the players' records and the frame driver. Game thread only.
#pragma once

#include <cstdint>

class VXObjectBase;

// Managed instances obey the rollback rules and stay out of the collision
// tree, the game counts as created and the random seed becomes read-only.
void Rollback_BeginManaged();
// The console warning when the caller is an instance that is not managed.
void Rollback_WarnUnmanagedCaller(VXObjectBase* caller);
// The "api_env" command-line parameter, when given, becomes the API host.
void Rollback_ReadApiEnv();
// A sync-test session of the players, a single-player session for one
// player without a sync test; more players without one ask for peer to peer,
// which is refused. A count outside 1 to 4 is refused and makes no session.
// While a game runs it is refused: the session may be inside its own work.
// Once the game has ended (left), the frame driver makes it after its reset.
void Rollback_CreateGame(int32_t players, bool syncTest);
// The frame driver's reset: the session deleted and the state put back; a
// game asked for since the last ended is then made, with the inputs and
// preferences that the call saw.
void Rollback_ResetGame();
// Sets the rules as a created game does and warns; there is no session to join.
void Rollback_JoinGame();
// Lifts the rules and drops a game asked for since the last ended; the frame
// driver resets the state on its next frame.
void Rollback_LeaveGame();
void Rollback_StartGame();
// True when the back end is in step with every player on the current frame.
bool Rollback_SyncOnFrame();
