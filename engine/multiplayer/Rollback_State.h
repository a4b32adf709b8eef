// The rollback state that the session listener, the frame driver and the
// rollback builtins share: the session, its players and their preferences,
// the frame and event the scripts see, and the random state of the
// simulated world. Game thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Files/Base/Random.h"
#include "Files/Code/Value/RValue.h"
#include "multiplayer/lib/RollbackSession.h"

class SessionListener;
class VXObjectBase;

enum SessionType : int32_t {
    SESSION_SINGLE_PLAYER = 0,
    SESSION_SYNC_TEST = 1,
    SESSION_PEER_TO_PEER = 2,
    SESSION_NONE = 3,
};

struct PlayerInfo {
    std::string name;
    std::string avatarUrl;
    int32_t avatarSprite = -1;
    std::string status;
    bool guest = false;
    std::string userId;
};

constexpr int32_t PLAYER_PREFS_SIZE = 800;

// The host of the API service until "api_env" names another. No service
// answers for this runner: the name lies in a reserved domain.
constexpr const char* ROLLBACK_DEFAULT_API_HOST = "api.rollback.lumbrix.invalid";

// A player's preferences: a script value in the snapshot's value encoding.
struct PlayerPrefs {
    uint32_t size = 0;
    uint8_t set = 0;
    uint8_t data[PLAYER_PREFS_SIZE] = {};
};

struct RollbackState {
    bool created = false;
    // The frame driver resets the state on its next frame.
    bool ended = false;
    bool connected = false;
    bool running = false;
    int32_t numPlayers = 0;
    // Player id to instance id; -1 until the player's instance exists.
    std::map<int32_t, int32_t> playerObjects;
    std::map<int32_t, PlayerInfo> players;
    int32_t localPlayer = -1;
    int32_t inputFrameDelay = -1;
    int32_t extraNetworkLatency = 0;
    // Object index of the player objects; -1: none are created.
    int32_t playerObject = -1;
    std::string playerLayer;
    SessionType sessionType = SESSION_NONE;
    bool displayEvents = true;
    bool randomInput = true;
    bool manualStart = false;
    bool usePreferences = false;
    PlayerPrefs defaultPreferences;
    std::map<int32_t, PlayerPrefs> playerPreferences;
    int64_t currentFrame = 0;
    int64_t eventId = 0;
    // The struct of the latest event, or undefined.
    RValue eventParam = {{0}, 0, VALUE_UNDEFINED};
    // The generator's state inside the simulated world.
    RandomState randomState = {};
    RollbackSession* session = nullptr;
    std::string apiHost = ROLLBACK_DEFAULT_API_HOST;
    // The game rollback_create_game asked for once the last had ended, which
    // the frame driver makes after its reset; 0 players: none.
    int32_t nextGamePlayers = 0;
    bool nextGameSyncTest = false;
};

extern RollbackState g_Rollback;

// Deletes the session and puts back the initial values of everything a
// session changes; the settings made before one stay.
void Rollback_ResetState();

// False, storing nothing, when the value cannot be written or its encoding
// takes more than the record holds.
bool PlayerPrefs_FromValue(PlayerPrefs* record, const RValue* value);
// Undefined when the bytes are not one whole value.
void PlayerPrefs_ToValue(const PlayerPrefs* record, RValue* value);

// A new empty struct for event parameters and info.
VXObjectBase* Rollback_NewStruct();
// The struct becomes the event parameter, kept alive until the next one.
void Rollback_SetEventParam(VXObjectBase* param);
void Rollback_EndSession();
// The display of session messages: shows nothing.
void Rollback_DisplayEvent(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The one listener every session is started with.
SessionListener* Rollback_GetListener();
