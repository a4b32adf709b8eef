// The input stream: inputs sent as bit differences, frame after frame, from
// the last acknowledged one, and taken in from the peer in frame order.
#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#include "multiplayer/lib/BitVector.h"
#include "multiplayer/lib/Rollback_Assert.h"
#include "multiplayer/lib/Rollback_Clock.h"
#include "multiplayer/lib/Rollback_Log.h"
#include "multiplayer/lib/network/UdpProtocol.h"

namespace {

// A changed bit is three items: a 1, its new value and its index as a nibble.
constexpr int32_t kChangeBits = 1 + 1 + BITVECTOR_NIBBLE_SIZE;

// Bits count from the lowest of each byte: index 10 is bit 2 of byte 1.
bool BitOf(const uint8_t* bits, int32_t index)
{
    return (bits[index / 8] >> (index % 8)) & 1;
}

void SetBitOf(uint8_t* bits, int32_t index, bool on)
{
    // The bit-vector calls move the offset they are given, so they get a copy and the caller's
    // index stays as it was.
    int32_t at = index;
    if (on)
        BitVector_SetBit(bits, &at);
    else
        BitVector_ClearBit(bits, &at);
}

// Bits the input costs after the previous one: a 0 that ends the frame and
// ten for each bit that changed.
int32_t EncodedBits(const GameInput& previous, const GameInput& input)
{
    // The 1 is the closing 0 bit, which even an unchanged input costs. Three changed bits cost 1 +
    // 3 * 10 = 31.
    int32_t cost = 1;
    for (int32_t i = 0; i < input.size; ++i)
        cost += kChangeBits * std::popcount(uint32_t(uint8_t(input.bits[i] ^ previous.bits[i])));
    return cost;
}

// Each changed bit, lowest index first, its three items written at once.
void Encode(const GameInput& previous, const GameInput& input, uint8_t* stream, int32_t* offset)
{
    for (int32_t byte = 0; byte < input.size; ++byte) {
        // The XOR leaves a 1 for each bit that differs, and changed &= changed - 1 removes the
        // lowest: 1010 becomes 1000, then 0.
        for (uint32_t changed = uint8_t(input.bits[byte] ^ previous.bits[byte]); changed; changed &= changed - 1) {
            const int32_t i = byte * 8 + std::countr_zero(changed);
            // The index has only BITVECTOR_NIBBLE_SIZE bits on the wire. A larger one would lose
            // its top bits and change another bit at the receiver.
            ROLLBACK_ASSERT(i < (1 << BITVECTOR_NIBBLE_SIZE));
            // The marker is the lowest bit, the new value the next, and the index lies above them.
            // Bit 5 turned on gives 1 + 2 + 20 = 23.
            const uint32_t change = 1u | uint32_t(BitOf(input.bits, i)) << 1 | uint32_t(i) << 2;
            BitVector_WriteBits(stream, change, kChangeBits, offset);
        }
    }
    BitVector_ClearBit(stream, offset);
}

// The value and index of a change whose leading 1 was read.
struct Change {
    bool on;
    int32_t index;
};

Change ReadChange(const uint8_t* stream, int32_t* offset)
{
    // With the marker already read, the value is now the lowest bit. The 23 written for bit 5
    // turned on arrives here as 11: on, index 5.
    const uint32_t rest = BitVector_ReadBits(stream, kChangeBits - 1, offset);
    return {(rest & 1) != 0, int32_t(rest >> 1)};
}

// Every frame of the stream ends within its bits and changes only bits of
// the input's size.
bool StreamIsWhole(const UdpInputPayload& input)
{
    // The outer loop takes one frame a turn and the inner one a change a turn, with the same steps
    // as ReceiveInputs, which relies on this walk having passed.
    int32_t offset = 0;
    while (offset < input.num_bits) {
        for (;;) {
            // The bits ran out after a change, before the 0 that closes the frame.
            if (offset >= input.num_bits)
                return false;
            if (!BitVector_ReadBit(input.bits, &offset))
                break;
            // The marker is already behind the offset, so only the value and the index must still
            // fit.
            if (offset + kChangeBits - 1 > input.num_bits)
                return false;
            // For an input of 4 bytes, indices 0 to 31 pass and 32 fails. ReceiveInputs would
            // write such a bit beyond the input's own.
            if (ReadChange(input.bits, &offset).index >= input.input_size * 8)
                return false;
        }
    }
    return true;
}

}  // namespace

// Records an input and sends the whole unacknowledged run again, so that the next packet makes
// good a lost one.
void UdpProtocol::QueueInput(const GameInput& input)
{
    if (!_udp)
        return;
    // Outside Running the input is not kept, but a packet still goes out: it carries the
    // acknowledgement, the connect status and, once disconnected, the request to disconnect.
    if (_current_state == State::Running) {
        _timesync.RecordFrame(input, _local_frame_advantage);
        _pending_output.push_back(input);
    }
    SendPendingOutput();
}

// Builds one input packet from the pending run and the state of the receiving side. With nothing
// pending it still goes out, with num_bits 0, as QueueInput and PollRunning both count on it to
// carry acknowledgements.
void UdpProtocol::SendPendingOutput()
{
    UdpMsg msg = UdpMsg_Make(UdpMsgType::Input);
    UdpInputPayload& payload = msg.u.input;
    int32_t offset = 0;
    if (!_pending_output.empty()) {
        const GameInput& last = _last_acked_input;
        const GameInput& first_pending = _pending_output.front();
        // Within a generation the oldest pending input must directly follow the acknowledged one,
        // because its bits are sent as differences from that one. A frame of -1 means that nothing
        // was acknowledged yet.
        ROLLBACK_ASSERT(last.frame == -1 || last.generation != first_pending.generation ||
                        (last.frame + 1) == first_pending.frame);
        // Only the first frame is named. The receiver numbers the others by counting the frames in
        // the stream.
        payload.start_generation = first_pending.generation;
        payload.start_frame = first_pending.frame;
        payload.input_size = uint8_t(first_pending.size);
        // Must run before num_bits and the bits are read, as it appends the inputs queued since
        // the last send.
        EncodePendingOutput();
        offset = _encoded.num_bits;
        // Rounded up to whole bytes: 21 bits copy 3 bytes.
        memcpy(payload.bits, _encoded.bits, size_t(offset + 7) / 8);
        // With no input encoded, last is still the starting point of the differences and not an
        // input that was sent.
        if (_encoded.inputs)
            _last_sent_input = _encoded.last;
    }
    // The acknowledgement is cumulative: it names the newest input taken, and the peer drops that
    // one and all before it.
    payload.ack_generation = _last_received_input.generation;
    payload.ack_frame = _last_received_input.frame;
    payload.disconnect_requested = _current_state == State::Disconnected;
    if (_local_connect_status)
        memcpy(payload.peer_connect_status, _local_connect_status, sizeof(payload.peer_connect_status));
    ROLLBACK_ASSERT(offset < MAX_COMPRESSED_BITS);
    payload.num_bits = uint16_t(offset);
    SendMsg(msg);
}

// Against the acknowledged input (all zero bits in another generation), each
// pending input of the oldest's generation against the one before, while the
// stream stays below the limit; what does not fit follows once these are
// acknowledged.
void UdpProtocol::EncodePendingOutput()
{
    // The encoding is kept between sends. With three inputs encoded and a fourth queued, only the
    // fourth is added.
    EncodedOutput& out = _encoded;
    const int32_t generation = _pending_output.front().generation;
    if (out.inputs == 0) {
        // Clears just the bytes the previous encoding reached, so num_bits may be reset only after
        // this.
        memset(out.bits, 0, size_t(out.num_bits + 7) / 8);
        out.num_bits = 0;
        out.closed = false;
        out.last = _last_acked_input;
        // The receiver also clears its bits when a generation begins, so both sides start from the
        // same zeros.
        if (out.last.generation != generation)
            memset(out.last.bits, 0, sizeof(out.last.bits));
    }
    for (; !out.closed && out.inputs < _pending_output.size(); ++out.inputs) {
        const GameInput& current = _pending_output[out.inputs];
        // Closing matters because a later, cheaper input might still fit. It would then follow a
        // gap, and the receiver would take it for the frame that was left out.
        if (current.generation != generation || out.num_bits + EncodedBits(out.last, current) >= MAX_COMPRESSED_BITS) {
            out.closed = true;
            break;
        }
        Encode(out.last, current, out.bits, &out.num_bits);
        // Each input is the base of the next one's differences, as the receiver applies them one
        // on top of the other.
        out.last = current;
    }
}

// Decides whether the message may be taken, without changing anything. OnInput and ReceiveInputs
// repeat none of these tests, so Handle calls this first.
bool UdpProtocol::CheckInput(const UdpMsg& msg) const
{
    const UdpInputPayload& input = msg.u.input;
    // A packet without inputs carries only acknowledgement and status, so its start fields do not
    // matter.
    if (input.num_bits == 0)
        return true;
    if (input.input_size != _input_size) {
        Rollback_Log("Dropping input of size %d (expected %d).\n", input.input_size, _input_size);
        return false;
    }
    // A frame takes at least one bit, so a stream within MAX_COMPRESSED_BITS cannot count the
    // frame number past INT32_MAX from here.
    if (input.start_frame < 0 || input.start_frame > INT32_MAX - MAX_COMPRESSED_BITS) {
        Rollback_Log("Dropping input starting at frame %d.\n", input.start_frame);
        return false;
    }
    // A generation is numbered by its first frame, and peers never go back to an older one.
    if (input.start_generation != _last_received_input.generation &&
        (input.start_generation < _last_received_input.generation || input.start_frame != input.start_generation)) {
        Rollback_Log("Dropping input of generation %d starting at frame %d after generation %d.\n",
                     input.start_generation, input.start_frame, _last_received_input.generation);
        return false;
    }
    // An overlap is fine, a gap is not. After frame 10 a stream may start at 11 or earlier; one
    // from 12 holds differences from frame 11, which was never received.
    if (input.start_generation == _last_received_input.generation &&
        input.start_frame > _last_received_input.frame + 1) {
        Rollback_Log("Dropping input starting at frame (%d, %d) after (%d, %d).\n", input.start_generation,
                     input.start_frame, _last_received_input.generation, _last_received_input.frame);
        return false;
    }
    if (!StreamIsWhole(input)) {
        Rollback_Log("Dropping broken input stream (+ %d bits).\n", input.num_bits);
        return false;
    }
    return true;
}

void UdpProtocol::OnInput(const UdpMsg& msg)
{
    const UdpInputPayload& input = msg.u.input;
    // Only the event is raised here; the state stays as it is. PollSilence shares the flag, so the
    // two together report one disconnect. The inputs and the acknowledgement of the packet still
    // count.
    if (input.disconnect_requested) {
        if (_current_state != State::Disconnected && !_disconnect_event_sent) {
            Rollback_Log("Disconnecting endpoint on remote request.\n");
            UdpProtocolEvent event{};
            event.type = UdpProtocolEvent::Disconnected;
            QueueEvent(event);
            _disconnect_event_sent = true;
        }
    } else {
        MergePeerConnectStatus(input);
    }
    if (input.num_bits)
        ReceiveInputs(input);
    // Outside the test for inputs, since a packet without any may still acknowledge ours.
    ClearAckedInputs(input.ack_generation, input.ack_frame);
}

void UdpProtocol::MergePeerConnectStatus(const UdpInputPayload& input)
{
    for (int32_t i = 0; i < UDP_MSG_MAX_PLAYERS; ++i) {
        const ConnectStatus& received = input.peer_connect_status[i];
        ConnectStatus& known = _peer_connect_status[i];
        // Taken before known may be overwritten, so that a player once reported as disconnected
        // stays so, in a new generation too.
        const uint32_t disconnected = known.disconnected | received.disconnected;
        // A newer generation replaces the record, even with a lower last_frame. Otherwise
        // last_frame only grows: 40 followed by 38 stays 40.
        if (received.generation > known.generation) {
            known = received;
        } else {
            known.last_frame = std::max(known.last_frame, received.last_frame);
        }
        known.disconnected = disconnected;
    }
}

// Decodes straight into _last_received_input, which is at once the base of the next differences
// and the frame that SendPendingOutput acknowledges. CheckInput must have passed the message.
void UdpProtocol::ReceiveInputs(const UdpInputPayload& input)
{
    const uint32_t now = Rollback_Milliseconds();
    const int32_t numBits = input.num_bits;
    _last_received_input.size = input.input_size;
    // One frame before the start makes the stream's first frame the next one expected, and the
    // zero bits match those the sender encoded against.
    if (input.start_generation != _last_received_input.generation) {
        _last_received_input.generation = input.start_generation;
        _last_received_input.frame = input.start_frame - 1;
        memset(_last_received_input.bits, 0, sizeof(_last_received_input.bits));
    }
    const int32_t last_received_frame_number = _last_received_input.frame;
    bool taken = false;
    int32_t offset = 0;
    // With frame 7 taken and a stream of 5 to 9, frames 5 to 7 are read and dropped, and 8 and 9
    // are applied.
    for (int32_t currentFrame = input.start_frame; offset < numBits; ++currentFrame) {
        ROLLBACK_ASSERT(currentFrame <= (_last_received_input.frame + 1));
        const bool next = currentFrame == _last_received_input.frame + 1;
        // The changes of a known frame are read too, since only reading finds where the next frame
        // begins. Applying them would undo newer bits.
        while (BitVector_ReadBit(input.bits, &offset)) {
            const Change change = ReadChange(input.bits, &offset);
            if (next)
                SetBitOf(_last_received_input.bits, change.index, change.on);
        }
        ROLLBACK_ASSERT(offset <= numBits);
        if (!next) {
            Rollback_Log("Skipping past frame:(%d, %d) current is (%d, %d).\n", input.start_generation, currentFrame,
                         _last_received_input.generation, _last_received_input.frame);
            continue;
        }
        // Set before the event is filled, so that the event carries this frame's number along with
        // its full bits.
        _last_received_input.frame = currentFrame;
        UdpProtocolEvent event{};
        event.type = UdpProtocolEvent::Input;
        event.u.input = _last_received_input;
        QueueEvent(event);
        // Puts off the resend in PollRunning, which measures from this time.
        _running.last_input_packet_recv_time = now;
        if (Rollback_LogEnabled()) {
            char description[1024];
            _last_received_input.Describe(description, sizeof description, false);
            Rollback_Log("Sending frame (%d, %d) to queue %d (%s).\n", _last_received_input.generation,
                         _last_received_input.frame, _queue, description);
        }
        taken = true;
    }
    ROLLBACK_ASSERT(_last_received_input.frame >= last_received_frame_number);
    if (taken)
        _last_input_data_recv_time = now;
}

void UdpProtocol::ClearAckedInputs(int32_t ack_generation, int32_t ack_frame)
{
    while (!_pending_output.empty()) {
        const GameInput& oldest = _pending_output.front();
        // The generation decides before the frame. An acknowledgement of (100, 105) drops all of
        // generation 0 and frames up to 105 of generation 100, and keeps (100, 106).
        if (oldest.generation > ack_generation || (oldest.generation == ack_generation && oldest.frame > ack_frame))
            break;
        Rollback_Log("Throwing away acked pending output frame (%d, %d)\n", oldest.generation, oldest.frame);
        // Copied before the pop, which ends the life of what oldest refers to. It is the base for
        // the next encoding.
        _last_acked_input = oldest;
        _pending_output.pop_front();
        // The kept stream begins with the input just removed, so it must be built again from the
        // new front.
        ForgetEncodedOutput();
    }
}
