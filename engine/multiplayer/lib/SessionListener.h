// What a rollback back end asks of the game: save, load, print and compare
// game states, free their blocks, simulate one frame, take session events,
// and say whether every player is ready. The back ends know the game only
// through this interface.
#pragma once

#include <cstdint>

// The codes of session events.
enum SessionEventCode : int32_t {
    SESSION_EVENT_CONNECTED_TO_PLAYER = 1000,
    SESSION_EVENT_SYNCHRONIZING_WITH_PLAYER = 1001,
    SESSION_EVENT_SYNCHRONIZED_WITH_PLAYER = 1002,
    SESSION_EVENT_RUNNING = 1003,
    SESSION_EVENT_DISCONNECTED_FROM_PLAYER = 1004,
    SESSION_EVENT_TIMESYNC = 1005,
    SESSION_EVENT_CONNECTION_INTERRUPTED = 1006,
    SESSION_EVENT_CONNECTION_RESUMED = 1007,
    SESSION_EVENT_GAME_FULL = 1008,
    SESSION_EVENT_SERVER_ASSIGNED_PLAYER = 1009,
    SESSION_EVENT_CLIENT_VERSION_UNSUPPORTED = 1010,
    SESSION_EVENT_UNSUPPORTED_PROTOCOL = 1011,
    SESSION_EVENT_GAME_ENDED = 1012,
    SESSION_EVENT_CHAT = 1013,
    SESSION_EVENT_PREFERENCES = 1014,
    SESSION_EVENT_LATENCY_TOO_HIGH = 1015,
};

constexpr int32_t SESSION_EVENT_ERROR_TEXT_SIZE = 256;
constexpr int32_t SESSION_EVENT_CHAT_TEXT_SIZE = 128;
constexpr int32_t SESSION_EVENT_PREFERENCES_SIZE = 800;

// One session event: the code, then the fields of that code. Texts are
// zero-terminated within their arrays.
struct SessionEvent {
    int32_t code;
    union {
        struct {
            int32_t player;
        } connected, synchronized, disconnected, resumed;
        struct {
            int32_t player;
            int32_t count;
            int32_t total;
        } synchronizing;
        struct {
            int32_t frames_ahead;
        } timesync;
        struct {
            int32_t player;
            int32_t timeout;
        } interrupted;
        struct {
            int32_t player_id;
            int32_t num_players;
        } assigned;
        struct {
            uint8_t code;
            char text[SESSION_EVENT_ERROR_TEXT_SIZE];
        } unsupported_protocol;
        struct {
            char text[SESSION_EVENT_ERROR_TEXT_SIZE];
        } game_ended;
        struct {
            int32_t from;
            int32_t to;  // -1: everyone
            char text[SESSION_EVENT_CHAT_TEXT_SIZE];
        } chat;
        struct {
            int32_t player;
            int32_t size;
            uint8_t bytes[SESSION_EVENT_PREFERENCES_SIZE];
        } preferences;
    } u;
};

class SessionListener {
public:
    // A new block of the game state of the current frame, with the list of
    // the instances it holds; both are returned through FreeBuffer.
    virtual bool SaveGameState(uint8_t** state, int32_t* size, uint8_t** instanceList, int32_t* instanceListSize) = 0;
    virtual bool LoadGameState(const uint8_t* state, int32_t size, const uint8_t* instanceList,
                               int32_t instanceListSize) = 0;
    virtual bool LogGameState(const char* fileName, const uint8_t* state, int32_t size) = 0;
    virtual bool CompareGameStates(const uint8_t* first, int32_t firstSize, const uint8_t* second,
                                   int32_t secondSize) = 0;
    virtual void FreeBuffer(void* block) = 0;
    // Simulates one frame.
    virtual bool AdvanceFrame() = 0;
    virtual bool OnEvent(const SessionEvent& event) = 0;
    virtual bool ReadyToStart() = 0;
    virtual ~SessionListener() = default;
};
