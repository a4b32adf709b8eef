// Which endpoint takes a datagram, and what it does with each message.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "multiplayer/lib/Rollback_Clock.h"
#include "multiplayer/lib/Rollback_Log.h"
#include "multiplayer/lib/network/UdpBackend.h"
#include "multiplayer/lib/network/UdpProtocol.h"

// Tells whether a datagram belongs to this endpoint, from its first byte and its sender alone.
bool UdpProtocol::Accepts(const host::SocketAddressV4& from, const uint8_t* data, int32_t length) const
{
    if (!_udp)
        return false;
    // With a connection id, the first byte must name this endpoint's queue, which tells apart
    // endpoints that share a peer address. The length test comes first so that an empty datagram
    // is not read.
    if (_connection_id && (length < 1 || data[0] != uint8_t(_queue)))
        return false;
    return UdpAddress_Equals(from, _peer_addr);
}

void UdpProtocol::Receive(const uint8_t* data, int32_t length)
{
    // Without simulated latency the datagram is handled within this call. The return also keeps
    // the modulo below from dividing by zero.
    if (_send_latency <= 0) {
        Dispatch(data, length);
        return;
    }
    if (_receive_delay_queue.size() >= UDP_PROTOCOL_QUEUE_CAP) {
        Rollback_Log("Receive queue full, dropping packet.\n");
        return;
    }
    const int64_t latency = _send_latency;
    // A latency of 90 gives 60 to 119 milliseconds. The 64-bit type keeps the doubling from
    // overflowing.
    const int64_t delay = (latency + rand() % latency) * 2 / 3;
    DelayedDatagram& delayed = _receive_delay_queue.emplace_back();
    delayed.delivery_time = Rollback_Milliseconds() + uint32_t(delay);
    // Nothing past the longest message is ever read.
    delayed.length = std::min(length, UDP_MSG_MAX_SIZE);
    memcpy(delayed.bytes, data, size_t(delayed.length));
}

// Filters a datagram by format, sender and order, lets Handle act on it, and only then records it
// as received.
void UdpProtocol::Dispatch(const uint8_t* data, int32_t length)
{
    UdpMsg msg;
    // A datagram that does not parse changes nothing, not even the time of the last reception.
    if (!UdpMsg_Read(data, length, &msg))
        return;
    const uint16_t seq = msg.hdr.sequence_number;
    // Handshake messages skip both tests, since the peer's magic number is learned only from the
    // last sync reply.
    if (msg.hdr.type != UdpMsgType::SyncRequest && msg.hdr.type != UdpMsgType::SyncReply) {
        if (msg.hdr.magic != _remote_magic_number) {
            UdpMsg_Log("recv rejecting", msg);
            return;
        }
        // The distance forward, modulo 65536, so it holds across the wrap: 2 after 65535 gives 3
        // and is taken, while 5 after 6 gives 65535 and is dropped. An equal number gives 0 and
        // passes.
        const uint16_t skipped = uint16_t(seq - _next_recv_seq);
        if (skipped > 0x8000) {
            Rollback_Log("dropping out of order packet (seq: %d, last seq:%d)\n", seq, _next_recv_seq);
            return;
        }
    }
    UdpMsg_Log("recv", msg);
    // Only a message taken moves the sequence on, so that a forged one
    // cannot push the genuine ones out of order.
    if (!Handle(msg))
        return;
    // Despite its name the field holds the last number taken, not the one after it.
    _next_recv_seq = seq;
    // Ends the silence that PollSilence measures; for a keep-alive this is the whole effect.
    _last_recv_time = Rollback_Milliseconds();
    // Pairs with the NetworkInterrupted event: resumption is reported only after an interruption
    // was.
    if (_disconnect_notify_sent && _current_state == State::Running) {
        UdpProtocolEvent event{};
        event.type = UdpProtocolEvent::NetworkResumed;
        QueueEvent(event);
        _disconnect_notify_sent = false;
    }
}

// Returns whether the message was taken. On false, Dispatch leaves the sequence number and the
// reception time as they were.
bool UdpProtocol::Handle(const UdpMsg& msg)
{
    switch (msg.hdr.type) {
    case UdpMsgType::SyncRequest:
        return OnSyncRequest(msg);
    case UdpMsgType::SyncReply:
        return OnSyncReply(msg);
    case UdpMsgType::Input:
        // Checked as a whole beforehand, because OnInput changes state step by step and has no way
        // back.
        if (!CheckInput(msg))
            return false;
        OnInput(msg);
        return true;
    case UdpMsgType::QualityReport:
        return OnQualityReport(msg);
    case UdpMsgType::QualityReply:
        return OnQualityReply(msg);
    case UdpMsgType::KeepAlive:
        return true;
    case UdpMsgType::InputAck:
        ClearAckedInputs(msg.u.input_ack.ack_generation, msg.u.input_ack.ack_frame);
        return true;
    case UdpMsgType::Invalid:
        break;
    }
    return false;
}

bool UdpProtocol::OnSyncRequest(const UdpMsg& msg)
{
    if (_current_state == State::Disconnected) {
        Rollback_Log("Ignoring sync request as current_state is Disconnected.\n");
        return false;
    }
    // The number is 0 until the handshake is complete, and until then any magic is answered.
    // Afterwards the known peer still gets replies, as its own handshake may not be over.
    if (_remote_magic_number != 0 && msg.hdr.magic != _remote_magic_number) {
        Rollback_Log("Ignoring sync request from unknown endpoint (%d != %d).\n", msg.hdr.magic, _remote_magic_number);
        return false;
    }
    UdpMsg reply = UdpMsg_Make(UdpMsgType::SyncReply);
    // The echo proves to the peer that this reply answers its latest request.
    reply.u.sync_reply.random_reply = msg.u.sync_request.random_request;
    SendMsg(reply);
    if (!_sync.first_request_seen) {
        // The peer may not have listened yet when ours went out: again at
        // the next poll.
        _sync.first_request_seen = true;
        _last_sync_request_time = 0;
    }
    return true;
}

bool UdpProtocol::OnSyncReply(const UdpMsg& msg)
{
    if (_current_state != State::Syncing) {
        Rollback_Log("Ignoring SyncReply while not synching.\n");
        // A late reply from the known peer changes nothing in the handshake but still counts as a
        // sign of life.
        return msg.hdr.magic == _remote_magic_number;
    }
    // Every request draws a new number, so a reply to an earlier one does not count as another
    // round trip.
    if (msg.u.sync_reply.random_reply != _sync.random) {
        Rollback_Log("sync reply %d != %d.  Keep looking...\n", int32_t(msg.u.sync_reply.random_reply),
                     int32_t(_sync.random));
        return false;
    }
    if (!_connected) {
        UdpProtocolEvent event{};
        event.type = UdpProtocolEvent::Connected;
        QueueEvent(event);
        _connected = true;
    }
    Rollback_Log("Checking sync state (%d round trips remaining).\n", _sync.roundtrips_remaining);
    // Each matching reply completes one round trip. The last one ends the handshake, and the
    // others each start the next.
    if (--_sync.roundtrips_remaining == 0) {
        Rollback_Log("Synchronized!\n");
        UdpProtocolEvent event{};
        event.type = UdpProtocolEvent::Synchronized;
        QueueEvent(event);
        _current_state = State::Running;
        // Makes frame 0 the next one expected, as inputs are taken only at the last frame plus
        // one.
        _last_received_input.frame = -1;
        // From now on Dispatch drops other messages that do not carry this number.
        _remote_magic_number = msg.hdr.magic;
        return true;
    }
    UdpProtocolEvent event{};
    event.type = UdpProtocolEvent::Synchronizing;
    event.u.synchronizing.total = UDP_SYNC_ROUND_TRIPS;
    event.u.synchronizing.count = UDP_SYNC_ROUND_TRIPS - _sync.roundtrips_remaining;
    QueueEvent(event);
    // The next request leaves only after this reply, so the round trips run one after the other.
    SendSyncRequest();
    return true;
}

bool UdpProtocol::OnQualityReport(const UdpMsg& msg)
{
    UdpMsg reply = UdpMsg_Make(UdpMsgType::QualityReply);
    // Sent back untouched: it is a reading of the peer's clock and means nothing on ours.
    reply.u.quality_reply.pong = msg.u.quality_report.ping;
    SendMsg(reply);
    _remote_frame_rate = msg.u.quality_report.frame_rate;
    _remote_frame_delay = msg.u.quality_report.frame_delay;
    return true;
}

bool UdpProtocol::OnQualityReply(const UdpMsg& msg)
{
    // The unsigned difference survives the wrap of the clock: a pong of 4294967290 and a time of
    // 34 give 40. Simulated latency on the way is included.
    _round_trip_time = int32_t(Rollback_Milliseconds() - msg.u.quality_reply.pong);
    return true;
}
