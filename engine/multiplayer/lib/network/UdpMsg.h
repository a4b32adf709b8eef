// The messages peers exchange: a 12-byte header and a payload by type, all
// integers little-endian. A received datagram is checked whole before any
// field of it is used.
#pragma once

#include <cstdint>

#include "multiplayer/lib/ConnectStatus.h"

constexpr int32_t UDP_MSG_MAX_PLAYERS = 4;
// The compressed input stream stays below this many bits.
constexpr int32_t MAX_COMPRESSED_BITS = 4096;
constexpr int32_t UDP_MSG_HEADER_SIZE = 12;
// The input payload before its stream.
constexpr int32_t UDP_MSG_INPUT_FIXED_SIZE = 51;
constexpr int32_t UDP_MSG_MAX_SIZE = UDP_MSG_HEADER_SIZE + UDP_MSG_INPUT_FIXED_SIZE + MAX_COMPRESSED_BITS / 8;

enum class UdpMsgType : uint8_t {
    Invalid = 0,
    SyncRequest = 1,
    SyncReply = 2,
    Input = 3,
    QualityReport = 4,
    QualityReply = 5,
    KeepAlive = 6,
    InputAck = 7,
};

struct UdpMsgHeader {
    // Written when the message leaves the send queue.
    uint32_t connection_id;
    uint8_t queue;
    uint16_t magic;
    uint16_t sequence_number;
    UdpMsgType type;
};

struct UdpInputPayload {
    // The players' statuses as the sender knows them.
    ConnectStatus peer_connect_status[UDP_MSG_MAX_PLAYERS];
    int32_t start_generation;
    int32_t start_frame;
    // The newest input received from the addressee.
    int32_t ack_generation;
    int32_t ack_frame;
    bool disconnect_requested;
    uint16_t num_bits;
    uint8_t input_size;
    uint8_t bits[MAX_COMPRESSED_BITS / 8];
};

struct UdpMsg {
    UdpMsgHeader hdr;
    union {
        struct {
            uint32_t random_request;
        } sync_request;
        struct {
            uint32_t random_reply;
        } sync_reply;
        struct {
            int8_t frame_rate;
            int8_t frame_delay;
            uint32_t ping;
        } quality_report;
        struct {
            uint32_t pong;
        } quality_reply;
        struct {
            int32_t ack_generation;
            int32_t ack_frame;
        } input_ack;
        UdpInputPayload input;
    } u;

    int32_t PayloadSize() const;
    int32_t PacketSize() const { return UDP_MSG_HEADER_SIZE + PayloadSize(); }
};

// A zeroed message of the type.
UdpMsg UdpMsg_Make(UdpMsgType type);
// Writes PacketSize bytes (at most UDP_MSG_MAX_SIZE) and returns their count.
int32_t UdpMsg_Write(const UdpMsg& msg, uint8_t* out);
// Reads a datagram; false, with a log line, for one shorter than its type
// needs, of a type outside 1 to 7, or whose stream does not fit.
bool UdpMsg_Read(const uint8_t* data, int32_t length, UdpMsg* msg);
// The message's log line, after "send", "recv" or another prefix.
void UdpMsg_Log(const char* prefix, const UdpMsg& msg);
