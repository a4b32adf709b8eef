/*
 * Turns relay messages into bytes and back, and offers small helpers to make, recognise and log
 * them. A single function, VisitFields, fixes the wire order and runs with either a BoundedWriter
 * or a BoundedReader, so both directions share one layout. Each cursor keeps a position and a flag
 * that stays set once a field does not fit, which ends the transfer at that field. Reading depends
 * on order: the type arrives early and selects the fields that follow. It judges neither magic nor
 * version; separate functions test those.
 */
#include "multiplayer/lib/network/UdpRelayMsg.h"

#include <algorithm>
#include <cstring>

#include "multiplayer/lib/Rollback_Log.h"

const char kUdpRelayMagic[UDP_RELAY_MAGIC_SIZE] = {'t', 'v', 'r', 'r', 'e', 'l', 'a', 'y'};

namespace {

// Stamped on each message made here; UdpRelayMsg_HasVersion accepts only an exact match of all
// three bytes.
constexpr uint8_t kVersion[3] = {1, 7, 0};

// Writes the fields, little-endian, up to the first that does not fit: a
// later field written in its place would be read as that one.
struct BoundedWriter {
    uint8_t* out;
    int32_t capacity;
    int32_t position = 0;
    // Never reset: one field that does not fit shuts out all later ones, even those that would.
    bool full = false;

    // With 2 bytes left, a field of 4 is refused, and so is a field of 1 after it. Subtracting the
    // position avoids the overflow that adding count to it could cause.
    bool Fits(int32_t count)
    {
        full = full || count > capacity - position;
        return !full;
    }
    void Bytes(const void* bytes, int32_t count)
    {
        if (!Fits(count))
            return;
        memcpy(out + position, bytes, size_t(count));
        position += count;
    }
    // Shifts the value out byte by byte, so the result does not depend on the machine's byte
    // order: a 16-bit 0x0102 becomes 02 01. The cast to uint64_t lets enums pass as well.
    template <typename T>
    void Number(const T& value)
    {
        if (!Fits(int32_t(sizeof(T))))
            return;
        for (size_t i = 0; i < sizeof(T); ++i)
            out[position++] = uint8_t(uint64_t(value) >> (8 * i));
    }
    // Copies at most UDP_RELAY_PREFS_MAX bytes, whatever length the message states.
    void PrefsBytes(const uint8_t* bytes, const uint32_t& length)
    {
        Bytes(bytes, int32_t(std::min<uint32_t>(length, UDP_RELAY_PREFS_MAX)));
    }
};

// Reads the fields up to the first the datagram does not hold whole; that
// one and the rest keep their values.
struct BoundedReader {
    const uint8_t* data;
    int32_t capacity;
    int32_t position = 0;
    bool full = false;

    // The same rule as in the writer: after the first field that is cut off, nothing more is read,
    // so no later field takes bytes from the wrong place.
    bool Fits(int32_t count)
    {
        full = full || count > capacity - position;
        return !full;
    }
    void Bytes(void* bytes, int32_t count)
    {
        if (!Fits(count))
            return;
        memcpy(bytes, data + position, size_t(count));
        position += count;
    }
    // Collects the bytes in a 64-bit value and assigns it only when whole, so a number cut off
    // leaves the field untouched.
    template <typename T>
    void Number(T& value)
    {
        if (!Fits(int32_t(sizeof(T))))
            return;
        uint64_t read = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            read |= uint64_t(data[position++]) << (8 * i);
        value = T(read);
    }
    void PrefsBytes(uint8_t* bytes, uint32_t& length)
    {
        // The length comes from the datagram, so it is cut to the array's limit and to the bytes
        // that remain: a stated 100 with 30 left becomes 30. The message then never claims more
        // bytes than it received.
        length = std::min<uint32_t>({length, UDP_RELAY_PREFS_MAX, uint32_t(capacity - position)});
        Bytes(bytes, int32_t(length));
    }
};

// The fields in wire order, for the writer (over a const message) and the
// reader alike.
template <typename Cursor, typename Msg>
void VisitFields(Cursor& c, Msg& msg)
{
    // These four fields lead every message, whatever its type.
    c.Bytes(msg.magic, UDP_RELAY_MAGIC_SIZE);
    c.Bytes(msg.version, 3);
    c.Number(msg.type);
    c.Number(msg.message_id);
    auto& u = msg.u;
    // When reading, this is the type just received. One that was cut off stays None, and an
    // unknown value matches no case, so no further field is touched.
    switch (msg.type) {
    case UdpRelayMsgType::RequestInfo:
        c.Number(u.request_info.first);
        c.Number(u.request_info.second);
        c.Bytes(u.request_info.user_token, UDP_RELAY_TOKEN_SIZE);
        c.Number(u.request_info.fourth);
        c.Number(u.request_info.fifth);
        break;
    case UdpRelayMsgType::ConnectionRejected:
        c.Number(u.connection_rejected.reason);
        c.Bytes(u.connection_rejected.text, UDP_RELAY_TEXT_SIZE);
        break;
    case UdpRelayMsgType::ResponseInfo:
        c.Number(u.response_info.room_size);
        c.Number(u.response_info.player_index);
        break;
    // Both directions of a ping carry the same single field and go through u.ping.
    case UdpRelayMsgType::Ping:
    case UdpRelayMsgType::Pong:
        c.Number(u.ping.time);
        break;
    case UdpRelayMsgType::MsgAck:
        c.Number(u.msg_ack.message_id);
        break;
    // Request and start have the same wire layout and go through u.start_game.
    case UdpRelayMsgType::StartGameRequest:
    case UdpRelayMsgType::StartGame:
        c.Number(u.start_game.players_mask);
        c.Number(u.start_game.sequence);
        break;
    case UdpRelayMsgType::EndGame:
        c.Bytes(u.end_game.text, UDP_RELAY_TEXT_SIZE);
        break;
    case UdpRelayMsgType::ChecksumReport:
        c.Number(u.checksum_report.frame);
        c.Number(u.checksum_report.checksum);
        break;
    case UdpRelayMsgType::ChatMsg:
        c.Number(u.chat.source);
        c.Number(u.chat.destination);
        c.Number(u.chat.sequence);
        c.Bytes(u.chat.text, UDP_RELAY_CHAT_SIZE);
        break;
    case UdpRelayMsgType::PlayerPrefs:
        c.Number(u.prefs.player);
        c.Number(u.prefs.sequence);
        // Must come before the bytes, because the reader needs the length to know how many to
        // take.
        c.Number(u.prefs.length);
        c.PrefsBytes(u.prefs.bytes, u.prefs.length);
        break;
    case UdpRelayMsgType::None:
        break;
    }
}

// Text may fill its field with no zero at the end, so the search is bounded. The result is an int
// because the precision in "%.*s" takes one.
int TextLength(const char* text, size_t capacity)
{
    return int(strnlen(text, capacity));
}

}  // namespace

UdpRelayMsg UdpRelayMsg_Make(UdpRelayMsgType type)
{
    UdpRelayMsg msg;
    // Clears the whole object, padding included, so fields the caller does not set go out as zeros
    // and those a datagram lacks read as zeros.
    memset(&msg, 0, sizeof msg);
    memcpy(msg.magic, kUdpRelayMagic, UDP_RELAY_MAGIC_SIZE);
    memcpy(msg.version, kVersion, 3);
    msg.type = type;
    return msg;
}

// Returns the number of bytes written. If capacity is too small, these are the leading fields that
// fit whole.
int32_t UdpRelayMsg_Write(const UdpRelayMsg& msg, uint8_t* out, int32_t capacity)
{
    BoundedWriter writer{out, capacity};
    VisitFields(writer, msg);
    return writer.position;
}

void UdpRelayMsg_Read(const uint8_t* data, int32_t length, UdpRelayMsg* msg)
{
    *msg = UdpRelayMsg_Make(UdpRelayMsgType::None);
    // The message starts out as an empty one of type None, so payload fields beyond the end of a
    // short datagram stay zero.
    BoundedReader reader{data, length};
    VisitFields(reader, *msg);
}

bool UdpRelayMsg_IsRelay(const uint8_t* data, int32_t length)
{
    // The length is tested first because the comparison reads all eight letters of the magic.
    return length > 7 && memcmp(data, kUdpRelayMagic, UDP_RELAY_MAGIC_SIZE) == 0;
}

bool UdpRelayMsg_HasVersion(const UdpRelayMsg& msg)
{
    return memcmp(msg.version, kVersion, 3) == 0;
}

// Needs room for capacity + 1 bytes in out: text that fills its field has no zero of its own, and
// the one added here then lands at out[capacity].
void UdpRelayMsg_CopyText(const char* text, size_t capacity, char* out)
{
    const size_t length = strnlen(text, capacity);
    memcpy(out, text, length);
    out[length] = '\0';
}

// Writes one line for a message, chosen by its type, with prefix in front. It only reads the
// message, so it fits before sending as well as after receiving.
void UdpRelayMsg_Log(const char* prefix, const UdpRelayMsg& msg)
{
    const auto& u = msg.u;
    switch (msg.type) {
    case UdpRelayMsgType::RequestInfo:
        Rollback_Log("%s request-info (%d).\n", prefix, int32_t(u.request_info.first));
        break;
    case UdpRelayMsgType::ConnectionRejected:
        Rollback_Log("%s connection-rejected.\n", prefix);
        break;
    case UdpRelayMsgType::ResponseInfo:
        Rollback_Log("%s response-info room_size: %d, you: %d.\n", prefix, u.response_info.room_size,
                     u.response_info.player_index);
        break;
    case UdpRelayMsgType::Ping:
        Rollback_Log("%s ping (%d).\n", prefix, int32_t(u.ping.time));
        break;
    case UdpRelayMsgType::Pong:
        Rollback_Log("%s pong (%d).\n", prefix, int32_t(u.pong.time));
        break;
    case UdpRelayMsgType::MsgAck:
        Rollback_Log("%s msg-ack (%d).\n", prefix, int32_t(u.msg_ack.message_id));
        break;
    case UdpRelayMsgType::StartGameRequest:
        Rollback_Log("%s start-game-request (peers: %d).\n", prefix, int32_t(u.start_game_request.players_mask));
        break;
    case UdpRelayMsgType::StartGame:
        Rollback_Log("%s start-game (peers: %d).\n", prefix, int32_t(u.start_game.players_mask));
        break;
    case UdpRelayMsgType::EndGame:
        // The precision stops the output at the end of the field when the text has no closing
        // zero.
        Rollback_Log("%s end-game (message: %.*s).\n", prefix, TextLength(u.end_game.text, UDP_RELAY_TEXT_SIZE),
                     u.end_game.text);
        break;
    case UdpRelayMsgType::ChatMsg:
        Rollback_Log("%s chat-msg (content: %.*s, src: %d, dest: %d).\n", prefix,
                     TextLength(u.chat.text, UDP_RELAY_CHAT_SIZE), u.chat.text, u.chat.source, u.chat.destination);
        break;
    case UdpRelayMsgType::PlayerPrefs:
        Rollback_Log("%s player-prefs (player: %d, length: %d).\n", prefix, u.prefs.player, int32_t(u.prefs.length));
        break;
    default:
        Rollback_Log("Unknown UdpRelayMsg type: %u.\n", unsigned(msg.type));
        break;
    }
}
