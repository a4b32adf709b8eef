// The interface of a rollback session's back end: players, local input, the
// synchronised inputs of every frame, frame advance, start and preferences.
// Calls a back end does not support answer BACKEND_UNSUPPORTED.
#pragma once

#include <cstdint>

// Result codes of the back-end calls.
constexpr int32_t BACKEND_OK = 0;
constexpr int32_t BACKEND_PLAYER_OUT_OF_RANGE = 3;
constexpr int32_t BACKEND_UNSUPPORTED = 5;
constexpr int32_t BACKEND_NOT_RUNNING = 6;
// Preferences not in use, the game already running, or a start that waits
// for preferences.
constexpr int32_t BACKEND_NOT_ALLOWED = 11;
constexpr int32_t BACKEND_PREFERENCES_TOO_LONG = 14;

// The bytes of a player's preferences a back end takes.
constexpr int32_t BACKEND_MAX_PREFERENCES = 800;

enum PlayerKind : int32_t {
    PLAYER_LOCAL = 0,
    PLAYER_REMOTE = 1,
    PLAYER_SPECTATOR = 2,
};

struct PlayerDesc {
    int32_t kind = PLAYER_LOCAL;
    // 1 to the number of players; the handle is the number minus 1.
    int32_t number = 1;
    // Read only for remote players and spectators of a networked session.
    int32_t address = 0;
    uint16_t port = 0;
};

constexpr int32_t SESSION_STATS_NETWORK_FIGURES = 10;
constexpr int32_t SESSION_STATS_PLAYER_FIGURES = 5;

// A session's statistics: the networked back end's figures, and what the
// last saved state held.
struct SessionStats {
    int32_t network[SESSION_STATS_NETWORK_FIGURES];
    int32_t playerCount;
    int32_t stateBytes;
    int32_t stateInstances;
    const int32_t* players;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual int32_t Poll() { return BACKEND_OK; }
    virtual int32_t AddPlayer(const PlayerDesc& player, int32_t* handle) = 0;
    virtual int32_t AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t size) = 0;
    virtual int32_t SyncInput(uint8_t* bytes, int32_t size, int32_t* disconnectFlags) = 0;
    virtual int32_t AdvanceFrame() { return BACKEND_OK; }
    virtual int32_t DisconnectPlayer(int32_t) { return BACKEND_OK; }
    virtual int32_t GetNetworkStats(int32_t*, int32_t) { return BACKEND_OK; }
    virtual int32_t SetFrameDelay(int32_t) { return BACKEND_UNSUPPORTED; }
    virtual int32_t SetDisconnectTimeout(int32_t) { return BACKEND_UNSUPPORTED; }
    virtual int32_t SetDisconnectNotifyStart(int32_t) { return BACKEND_UNSUPPORTED; }
    virtual int32_t SetChecksumReport(bool) { return BACKEND_UNSUPPORTED; }
    virtual int32_t SetRandomInput(bool) { return BACKEND_UNSUPPORTED; }
    virtual int32_t SyncOnFrame(bool) { return BACKEND_UNSUPPORTED; }
    virtual int32_t StartGame() { return BACKEND_UNSUPPORTED; }
    virtual int32_t Chat(const char*, int32_t) { return BACKEND_UNSUPPORTED; }
    virtual int32_t SetPlayerPrefs(const uint8_t*, int32_t, int32_t) { return BACKEND_UNSUPPORTED; }
    virtual int32_t SetLocalPrefs(const uint8_t*, int32_t) { return BACKEND_UNSUPPORTED; }
    virtual int32_t SetUserToken(const char*) { return BACKEND_UNSUPPORTED; }
    virtual int32_t SetExtraLatency(int32_t) { return BACKEND_UNSUPPORTED; }
    virtual int32_t ConfirmedFrame() { return -1; }
    virtual void GetSessionStats(SessionStats*) { }
};
