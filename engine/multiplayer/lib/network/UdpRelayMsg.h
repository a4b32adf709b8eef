// The relay's datagrams: the magic "tvrrelay", the version 1.7.0, a type, the
// sender's message id and a payload by type; integers little-endian, texts
// fixed-size and NUL-padded. Reading and writing are bounded: they stop at
// the first field that does not fit whole.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t UDP_RELAY_BUFFER_SIZE = 1200;
constexpr int32_t UDP_RELAY_MAGIC_SIZE = 8;
constexpr int32_t UDP_RELAY_HEADER_SIZE = 16;
constexpr int32_t UDP_RELAY_TEXT_SIZE = 256;
constexpr int32_t UDP_RELAY_CHAT_SIZE = 128;
constexpr int32_t UDP_RELAY_PREFS_MAX = 800;
constexpr int32_t UDP_RELAY_TOKEN_SIZE = 16;
extern const char kUdpRelayMagic[UDP_RELAY_MAGIC_SIZE];

enum class UdpRelayMsgType : uint8_t {
    None = 0,
    RequestInfo = 1,
    ConnectionRejected = 2,
    ResponseInfo = 3,
    Ping = 4,
    Pong = 5,
    MsgAck = 6,
    StartGameRequest = 7,
    StartGame = 8,
    EndGame = 9,
    ChecksumReport = 10,
    ChatMsg = 11,
    PlayerPrefs = 12,
};

struct UdpRelayStart {
    uint32_t players_mask;
    uint32_t sequence;
};

struct UdpRelayMsg {
    char magic[UDP_RELAY_MAGIC_SIZE];
    uint8_t version[3];
    UdpRelayMsgType type;
    uint32_t message_id;
    union {
        // The relay's request for the session; what the fields beside the
        // token carry is the relay's own.
        struct {
            uint32_t first;
            uint64_t second;
            uint8_t user_token[UDP_RELAY_TOKEN_SIZE];
            uint8_t fourth;
            uint32_t fifth;
        } request_info;
        struct {
            uint8_t reason;
            char text[UDP_RELAY_TEXT_SIZE];
        } connection_rejected;
        struct {
            uint8_t room_size;
            uint8_t player_index;
        } response_info;
        // The low 32 bits are a millisecond clock value.
        struct {
            uint64_t time;
        } ping, pong;
        struct {
            uint32_t message_id;
        } msg_ack;
        UdpRelayStart start_game_request, start_game;
        struct {
            char text[UDP_RELAY_TEXT_SIZE];
        } end_game;
        struct {
            uint32_t frame;
            uint32_t checksum;
        } checksum_report;
        // -1 for the source stands for the sender.
        struct {
            int32_t source;
            int32_t destination;
            uint32_t sequence;
            char text[UDP_RELAY_CHAT_SIZE];
        } chat;
        struct {
            int32_t player;
            uint32_t sequence;
            uint32_t length;
            uint8_t bytes[UDP_RELAY_PREFS_MAX];
        } prefs;
    } u;
};

// A zeroed message with the magic, the version and the type.
UdpRelayMsg UdpRelayMsg_Make(UdpRelayMsgType type);
// Writes the fields that fit in the capacity, in order; the bytes written.
int32_t UdpRelayMsg_Write(const UdpRelayMsg& msg, uint8_t* out, int32_t capacity);
// Reads the fields the datagram holds whole over a message of version 1.7.0
// and type 0; the others stay zero. A preferences length is cut to the bytes
// present and to 800.
void UdpRelayMsg_Read(const uint8_t* data, int32_t length, UdpRelayMsg* msg);
// True for a datagram of more than 7 bytes that begins with the magic.
bool UdpRelayMsg_IsRelay(const uint8_t* data, int32_t length);
bool UdpRelayMsg_HasVersion(const UdpRelayMsg& msg);
// The message's log line after the prefix ("relay-send", "relay-recv", ...).
void UdpRelayMsg_Log(const char* prefix, const UdpRelayMsg& msg);
// The text of a fixed-size field, terminated, into capacity + 1 bytes.
void UdpRelayMsg_CopyText(const char* text, size_t capacity, char* out);
