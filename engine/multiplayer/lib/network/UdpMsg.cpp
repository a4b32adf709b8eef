/*
 * Converts messages between the UdpMsg struct and their byte layout, one byte at a time, so
 * neither the machine's byte order nor struct padding reaches the wire. Writing takes its size
 * from the message's type and, for inputs, from the bit count of the stream. Reading goes the
 * other way: the length the datagram needs is worked out first, and the fields are copied only
 * when all of it is there. Both directions use the same offsets, so a change to one side must be
 * made to the other.
 */
#include "multiplayer/lib/network/UdpMsg.h"

#include <cstring>

#include "multiplayer/lib/Rollback_Assert.h"
#include "multiplayer/lib/Rollback_Log.h"

namespace {

// The low byte goes first: 0x1234 is stored as 0x34, 0x12. Writing by bytes also lets a field
// start at an odd offset, as the magic number at 5 does.
void Put16(uint8_t* at, uint16_t value)
{
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

void Put32(uint8_t* at, uint32_t value)
{
    Put16(at, uint16_t(value));
    Put16(at + 2, uint16_t(value >> 16));
}

uint16_t Get16(const uint8_t* at)
{
    return uint16_t(at[0] | at[1] << 8);
}

uint32_t Get32(const uint8_t* at)
{
    return uint32_t(Get16(at)) | uint32_t(Get16(at + 2)) << 16;
}

// A signed 31-bit value kept in bits 1 to 31 of a word.
int32_t High31(uint32_t word)
{
    // The shift is done on the signed value so that the sign survives: 0xFFFFFFFE gives -1, and 11
    // gives 5 with bit 0 left out.
    return int32_t(word) >> 1;
}

int32_t StreamBytes(int32_t numBits)
{
    // Rounds up to whole bytes: 0 bits need 0 bytes, 8 need 1 and 9 need 2.
    return (numBits + 7) / 8;
}

// Offsets count from the start of the datagram, header included. Four statuses of 8 bytes fill 12
// to 43, and the stream starts at 63, which is the header's 12 plus the fixed 51.
constexpr int32_t kStatusAt = 12;
constexpr int32_t kStartGenerationAt = 44;
constexpr int32_t kStartFrameAt = 48;
constexpr int32_t kAckGenerationAt = 52;
constexpr int32_t kAckFrameAt = 56;
constexpr int32_t kNumBitsAt = 60;
constexpr int32_t kInputSizeAt = 62;
constexpr int32_t kBitsAt = 63;

void WriteInput(const UdpInputPayload& input, uint8_t* out)
{
    for (int32_t i = 0; i < UDP_MSG_MAX_PLAYERS; ++i) {
        const ConnectStatus& status = input.peer_connect_status[i];
        // The flag takes bit 0 and the generation the 31 bits above it, so the generation's top
        // bit is lost and its value must fit in 31 bits. Generation 5 of a disconnected player is
        // written as 11.
        Put32(out + kStatusAt + i * 8, uint32_t(status.disconnected) | uint32_t(status.generation) << 1);
        Put32(out + kStatusAt + i * 8 + 4, uint32_t(status.last_frame));
    }
    Put32(out + kStartGenerationAt, uint32_t(input.start_generation));
    Put32(out + kStartFrameAt, uint32_t(input.start_frame));
    Put32(out + kAckGenerationAt, uint32_t(input.ack_generation));
    // Packed like the status word: the disconnect request in bit 0, the acknowledged frame above
    // it. Frame -1 without a request becomes 0xFFFFFFFE.
    Put32(out + kAckFrameAt, uint32_t(input.disconnect_requested ? 1 : 0) | uint32_t(input.ack_frame) << 1);
    Put16(out + kNumBitsAt, input.num_bits);
    out[kInputSizeAt] = input.input_size;
    // The bit count alone decides how much is copied, so whoever fills the message must keep it
    // within the array's 4096 bits.
    memcpy(out + kBitsAt, input.bits, size_t(StreamBytes(input.num_bits)));
}

// Checks nothing itself: NeededLength must have accepted the datagram, or the reads could pass its
// end and the last copy could overrun the stream array.
void ReadInput(const uint8_t* data, UdpInputPayload* input)
{
    for (int32_t i = 0; i < UDP_MSG_MAX_PLAYERS; ++i) {
        const uint32_t word = Get32(data + kStatusAt + i * 8);
        ConnectStatus& status = input->peer_connect_status[i];
        status.disconnected = word & 1;
        status.generation = High31(word);
        status.last_frame = int32_t(Get32(data + kStatusAt + i * 8 + 4));
    }
    input->start_generation = int32_t(Get32(data + kStartGenerationAt));
    input->start_frame = int32_t(Get32(data + kStartFrameAt));
    input->ack_generation = int32_t(Get32(data + kAckGenerationAt));
    const uint32_t ack = Get32(data + kAckFrameAt);
    input->disconnect_requested = ack & 1;
    input->ack_frame = High31(ack);
    input->num_bits = Get16(data + kNumBitsAt);
    input->input_size = data[kInputSizeAt];
    memcpy(input->bits, data + kBitsAt, size_t(StreamBytes(input->num_bits)));
}

// Payload bytes by type, without the input stream. The type may come straight from a datagram, so
// a value outside the enumeration also ends at -1.
int32_t FixedPayloadSize(UdpMsgType type)
{
    switch (type) {
    case UdpMsgType::SyncRequest:
        return 7;
    case UdpMsgType::SyncReply:
    case UdpMsgType::QualityReply:
        return 4;
    case UdpMsgType::Input:
        return UDP_MSG_INPUT_FIXED_SIZE;
    case UdpMsgType::QualityReport:
        return 6;
    case UdpMsgType::KeepAlive:
        return 0;
    case UdpMsgType::InputAck:
        return 8;
    case UdpMsgType::Invalid:
        break;
    }
    return -1;
}

// The length the datagram's type needs, or -1 when its type or stream is
// not one a peer may send.
int32_t NeededLength(const uint8_t* data, int32_t length)
{
    // The type is at byte 9, so the caller must have made sure of a whole header.
    const int32_t fixed = FixedPayloadSize(UdpMsgType(data[9]));
    if (fixed < 0)
        return -1;
    const int32_t needed = UDP_MSG_HEADER_SIZE + fixed;
    // The bit count can be read only once the fixed part is present. For a shorter input datagram
    // the size returned is already more than its length, which makes the caller refuse it.
    if (UdpMsgType(data[9]) != UdpMsgType::Input || length < needed)
        return needed;
    const int32_t numBits = Get16(data + kNumBitsAt);
    // The largest count let through is 4095 bits, or 512 bytes, exactly the size of the payload's
    // stream array.
    if (numBits >= MAX_COMPRESSED_BITS)
        return -1;
    // A stream of 100 bits takes 13 bytes, so the datagram needs 63 + 13 = 76.
    return needed + StreamBytes(numBits);
}

}  // namespace

int32_t UdpMsg::PayloadSize() const
{
    const int32_t fixed = FixedPayloadSize(hdr.type);
    if (fixed < 0)
        Rollback_AssertFailed("false", __FILE__, __LINE__);
    if (hdr.type == UdpMsgType::Input)
        return fixed + StreamBytes(u.input.num_bits);
    return fixed;
}

UdpMsg UdpMsg_Make(UdpMsgType type)
{
    UdpMsg msg;
    // Clears the whole union, so a field the caller leaves unset goes out as zero.
    memset(&msg, 0, sizeof msg);
    msg.hdr.type = type;
    return msg;
}

int32_t UdpMsg_Write(const UdpMsg& msg, uint8_t* out)
{
    const int32_t size = msg.PacketSize();
    // Some bytes have no field behind them, such as the last three of a sync request, whose
    // payload is 7 bytes with only 4 written. Clearing first keeps old buffer contents out of the
    // datagram.
    memset(out, 0, size_t(size));
    Put32(out, msg.hdr.connection_id);
    out[4] = msg.hdr.queue;
    Put16(out + 5, msg.hdr.magic);
    Put16(out + 7, msg.hdr.sequence_number);
    out[9] = uint8_t(msg.hdr.type);
    // A constant in the header's last two bytes; UdpMsg_Read does not look at it.
    Put16(out + 10, 1);
    switch (msg.hdr.type) {
    case UdpMsgType::SyncRequest:
        Put32(out + 12, msg.u.sync_request.random_request);
        break;
    case UdpMsgType::SyncReply:
        Put32(out + 12, msg.u.sync_reply.random_reply);
        break;
    case UdpMsgType::Input:
        WriteInput(msg.u.input, out);
        break;
    case UdpMsgType::QualityReport:
        out[12] = uint8_t(msg.u.quality_report.frame_rate);
        out[13] = uint8_t(msg.u.quality_report.frame_delay);
        Put32(out + 14, msg.u.quality_report.ping);
        break;
    case UdpMsgType::QualityReply:
        Put32(out + 12, msg.u.quality_reply.pong);
        break;
    case UdpMsgType::InputAck:
        Put32(out + 12, uint32_t(msg.u.input_ack.ack_generation));
        // Only the low 31 bits are sent, with bit 31 clear, so -1 travels as 0x7FFFFFFF.
        Put32(out + 16, uint32_t(msg.u.input_ack.ack_frame) & 0x7FFFFFFFu);
        break;
    case UdpMsgType::KeepAlive:
    case UdpMsgType::Invalid:
        break;
    }
    return size;
}

bool UdpMsg_Read(const uint8_t* data, int32_t length, UdpMsg* msg)
{
    // This comes first because both NeededLength and the log line below read the type byte.
    if (length < UDP_MSG_HEADER_SIZE) {
        Rollback_Log("Dropping short packet (len: %d).\n", length);
        return false;
    }
    const int32_t needed = NeededLength(data, length);
    // Only too short a datagram is refused; bytes after the needed length are ignored. On failure
    // the caller's message is left untouched.
    if (needed < 0 || length < needed) {
        Rollback_Log("Dropping malformed packet (type: %d  len: %d).\n", data[9], length);
        return false;
    }
    *msg = UdpMsg_Make(UdpMsgType(data[9]));
    msg->hdr.connection_id = Get32(data);
    msg->hdr.queue = data[4];
    msg->hdr.magic = Get16(data + 5);
    msg->hdr.sequence_number = Get16(data + 7);
    switch (msg->hdr.type) {
    case UdpMsgType::SyncRequest:
        msg->u.sync_request.random_request = Get32(data + 12);
        break;
    case UdpMsgType::SyncReply:
        msg->u.sync_reply.random_reply = Get32(data + 12);
        break;
    case UdpMsgType::Input:
        ReadInput(data, &msg->u.input);
        break;
    case UdpMsgType::QualityReport:
        msg->u.quality_report.frame_rate = int8_t(data[12]);
        msg->u.quality_report.frame_delay = int8_t(data[13]);
        msg->u.quality_report.ping = Get32(data + 14);
        break;
    case UdpMsgType::QualityReply:
        msg->u.quality_reply.pong = Get32(data + 12);
        break;
    case UdpMsgType::InputAck:
        msg->u.input_ack.ack_generation = int32_t(Get32(data + 12));
        // Moves bit 30 up to the sign and shifts back, which restores negative frames: 0x7FFFFFFF
        // becomes 0xFFFFFFFE and then -1.
        msg->u.input_ack.ack_frame = int32_t(Get32(data + 16) << 1) >> 1;
        break;
    case UdpMsgType::KeepAlive:
    case UdpMsgType::Invalid:
        break;
    }
    return true;
}

void UdpMsg_Log(const char* prefix, const UdpMsg& msg)
{
    switch (msg.hdr.type) {
    case UdpMsgType::SyncRequest:
        Rollback_Log("%s sync-request (%d).\n", prefix, int32_t(msg.u.sync_request.random_request));
        break;
    case UdpMsgType::SyncReply:
        Rollback_Log("%s sync-reply (%d).\n", prefix, int32_t(msg.u.sync_reply.random_reply));
        break;
    case UdpMsgType::Input:
        Rollback_Log("%s game-compressed-input (%d, %d) (+ %d bits).\n", prefix, msg.u.input.start_generation,
                     msg.u.input.start_frame, msg.u.input.num_bits);
        break;
    case UdpMsgType::QualityReport:
        Rollback_Log("%s quality report.\n", prefix);
        break;
    case UdpMsgType::QualityReply:
        Rollback_Log("%s quality reply.\n", prefix);
        break;
    case UdpMsgType::KeepAlive:
        Rollback_Log("%s keep alive.\n", prefix);
        break;
    case UdpMsgType::InputAck:
        Rollback_Log("%s input ack.\n", prefix);
        break;
    case UdpMsgType::Invalid:
        break;
    }
}
