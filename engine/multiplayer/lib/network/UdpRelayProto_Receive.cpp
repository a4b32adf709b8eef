// What the relay sends: acknowledgements, pongs, its answers and the
// ordered streams, turned into events for the session.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "multiplayer/lib/Rollback_Clock.h"
#include "multiplayer/lib/Rollback_Log.h"
#include "multiplayer/lib/network/UdpBackend.h"
#include "multiplayer/lib/network/UdpRelayProto.h"

namespace {

// Keys into _recv_seq, equal to the ChatMsg and PlayerPrefs event types. Start events are counted
// under 7 as well.
constexpr int32_t kChatReceiveStream = 6;
constexpr int32_t kPrefsReceiveStream = 7;

// The relay's reasons for a refusal.
constexpr uint8_t kReasonProtocolVersion = 4;
constexpr uint8_t kReasonHighLatency = 6;

// Indexed by the enum value without a bounds check, so the names must keep the order of
// UdpRelayEvent::Type and a new type needs its entry here.
const char* EventName(UdpRelayEvent::Type type)
{
    static const char* const names[] = {
        "kConnected", "kConnectionRejected", "kGameFull",    "kStartGame", "kEndGame", "kNotSupportedProtocolVersion",
        "kChatMsg",   "kPlayerPrefs",        "kHighLatency",
    };
    return names[type];
}

// Zeroes the whole union, so fields that a caller leaves unset read as zero and texts start out
// empty.
UdpRelayEvent MakeEvent(UdpRelayEvent::Type type)
{
    UdpRelayEvent event;
    memset(&event, 0, sizeof event);
    event.type = type;
    return event;
}

}  // namespace

void UdpRelayProto::OnMessage(const host::SocketAddressV4& from, const UdpRelayMsg& msg)
{
    // This check comes before anything else, so a datagram from another address or version is
    // neither acknowledged nor able to change the state.
    if (!UdpAddress_Equals(from, _relay_addr) || !UdpRelayMsg_HasVersion(msg)) {
        Rollback_Log("Ignoring relay msg from elsewhere or of another version (%u.%u.%u).\n", msg.version[0],
                     msg.version[1], msg.version[2]);
        return;
    }
    UdpRelayMsg_Log("relay-recv", msg);
    if (_simulated_latency <= 0) {
        Handle(msg);
        return;
    }
    // A message dropped here is not acknowledged either, because acknowledgements go out from
    // Handle, which it never reaches.
    if (_receive_delay_queue.size() >= UDP_RELAY_QUEUE_CAP) {
        Rollback_Log("Relay receive queue full, dropping msg.\n");
        return;
    }
    _receive_delay_queue.push_back({DelayFrom(Rollback_Milliseconds()), msg});
}

// Events come out in the order they were posted. With none waiting, the caller's event is left
// untouched.
bool UdpRelayProto::NextEvent(UdpRelayEvent* event)
{
    if (_event_queue.empty())
        return false;
    *event = _event_queue.front();
    _event_queue.pop_front();
    return true;
}

// Works in two steps: acknowledgements, pongs and pings are settled first and get no
// acknowledgement, then the remaining types are acknowledged and turned into events.
void UdpRelayProto::Handle(const UdpRelayMsg& msg)
{
    switch (msg.type) {
    case UdpRelayMsgType::MsgAck:
        // Ends the resending of that message. Erasing an id that is no longer stored does nothing,
        // so a duplicate acknowledgement is harmless.
        _msg_by_id.erase(msg.u.msg_ack.message_id);
        return;
    case UdpRelayMsgType::Pong:
        OnPong(msg);
        return;
    case UdpRelayMsgType::Ping:
        return;
    default:
        break;
    }
    // Sent before the message is examined, so repeated copies and types without a case below are
    // acknowledged too. If one acknowledgement is lost, the next copy of the message brings
    // another.
    UdpRelayMsg ack = UdpRelayMsg_Make(UdpRelayMsgType::MsgAck);
    ack.u.msg_ack.message_id = msg.message_id;
    SendUnreliableAs("relay-send-msg-ack", ack);
    UdpRelayEvent event;
    switch (msg.type) {
    case UdpRelayMsgType::ConnectionRejected:
        OnRejected(msg);
        break;
    case UdpRelayMsgType::ResponseInfo:
        // Only an answer to a pending request counts; a repeated one finds the state already
        // changed and posts no second Connected event.
        if (_connection_state != RELAY_STATE_WAITING)
            break;
        _connection_state = RELAY_STATE_CONNECTED;
        event = MakeEvent(UdpRelayEvent::Connected);
        event.u.connected.room_size = msg.u.response_info.room_size;
        event.u.connected.local_player = msg.u.response_info.player_index;
        PostEvent(event);
        break;
    case UdpRelayMsgType::StartGame:
        event = MakeEvent(UdpRelayEvent::StartGame);
        event.u.start_game.players_mask = msg.u.start_game.players_mask;
        event.u.start_game.sequence = msg.u.start_game.sequence;
        PostOrdered(event, msg.u.start_game.sequence);
        break;
    case UdpRelayMsgType::EndGame:
        event = MakeEvent(UdpRelayEvent::EndGame);
        UdpRelayMsg_CopyText(msg.u.end_game.text, UDP_RELAY_TEXT_SIZE, event.u.end_game.text);
        PostEvent(event);
        break;
    case UdpRelayMsgType::ChatMsg:
        event = MakeEvent(UdpRelayEvent::ChatMsg);
        event.u.chat.source = msg.u.chat.source;
        event.u.chat.destination = msg.u.chat.destination;
        event.u.chat.sequence = msg.u.chat.sequence;
        UdpRelayMsg_CopyText(msg.u.chat.text, UDP_RELAY_CHAT_SIZE, event.u.chat.text);
        PostOrdered(event, msg.u.chat.sequence);
        break;
    case UdpRelayMsgType::PlayerPrefs:
        event = MakeEvent(UdpRelayEvent::PlayerPrefs);
        event.u.prefs.player = msg.u.prefs.player;
        // Bounds the copy below by the event's own array: a length of 900 becomes 800.
        event.u.prefs.length = std::min<uint32_t>(msg.u.prefs.length, UDP_RELAY_PREFS_MAX);
        event.u.prefs.sequence = msg.u.prefs.sequence;
        memcpy(event.u.prefs.bytes, msg.u.prefs.bytes, event.u.prefs.length);
        PostOrdered(event, msg.u.prefs.sequence);
        break;
    default:
        break;
    }
}

// Keeps a running average over the last ten pongs. Samples of 40 and 60 give a sum of 100 and an
// average of 50; the eleventh sample takes the place of the first, whose value leaves the sum.
void UdpRelayProto::OnPong(const UdpRelayMsg& msg)
{
    // The cast drops the random upper half of the ping's time, and the unsigned subtraction stays
    // right across a clock wrap.
    const int32_t sample = int32_t(Rollback_Milliseconds() - uint32_t(msg.u.pong.time));
    int32_t& slot = _latency_samples[_latency_count % UDP_RELAY_LATENCY_SAMPLES];
    // Slots start at zero, so subtracting the old value is also correct before the array has
    // filled.
    _latency_sum += int64_t(sample) - slot;
    slot = sample;
    ++_latency_count;
    // Divides by the number of samples held, which is below ten at first; the count has already
    // been raised, so it is at least 1.
    _average_latency = double(_latency_sum) / std::min(_latency_count, UDP_RELAY_LATENCY_SAMPLES);
    // Pongs in other states still feed the average. When two pings are sent back to back, only the
    // first pong is counted here.
    if (_connection_state == RELAY_STATE_PINGING) {
        ++_pongs_received;
        _connection_state = RELAY_STATE_PONGED;
    }
}

// Turns a refusal into one event chosen by its reason: 4 carries the relay's text along, 2, 3 and
// 5 share ConnectionRejected, 6 is HighLatency, and other values, such as 1 or 7, become GameFull.
void UdpRelayProto::OnRejected(const UdpRelayMsg& msg)
{
    if (_connection_state != RELAY_STATE_WAITING)
        return;
    // Leaving WAITING makes the check above ignore a repeated refusal.
    _connection_state = RELAY_STATE_CONNECTED;
    const uint8_t reason = msg.u.connection_rejected.reason;
    if (reason == kReasonProtocolVersion) {
        UdpRelayEvent event = MakeEvent(UdpRelayEvent::NotSupportedProtocolVersion);
        event.u.not_supported.reason = reason;
        UdpRelayMsg_CopyText(msg.u.connection_rejected.text, UDP_RELAY_TEXT_SIZE, event.u.not_supported.text);
        PostEvent(event);
    } else if (reason == 2 || reason == 3 || reason == 5) {
        PostEvent(MakeEvent(UdpRelayEvent::ConnectionRejected));
    } else if (reason == kReasonHighLatency) {
        PostEvent(MakeEvent(UdpRelayEvent::HighLatency));
    } else {
        PostEvent(MakeEvent(UdpRelayEvent::GameFull));
    }
}

void UdpRelayProto::PostEvent(const UdpRelayEvent& event)
{
    Rollback_Log("%s (event: %s).\n", "relay-event", EventName(event.type));
    _event_queue.push_back(event);
}

// With 3 expected, events 5 and 4 of a stream wait in the queue; when 3 arrives, the drain posts
// 3, 4 and 5 and then expects 6.
void UdpRelayProto::PostOrdered(const UdpRelayEvent& event, uint32_t sequence)
{
    if (_reorder_queue.size() >= UDP_RELAY_QUEUE_CAP) {
        Rollback_Log("Relay reorder queue full, dropping event.\n");
        return;
    }
    // A multimap keeps copies with equal sequences side by side; once the first is posted, the
    // drain discards the second as old.
    _reorder_queue.emplace(sequence, event);
    DrainReorderQueue();
}

// Hands on each stream's events in sequence: older ones were delivered
// already, a newer one waits for its predecessors.
void UdpRelayProto::DrainReorderQueue()
{
    while (!_reorder_queue.empty()) {
        const auto first = _reorder_queue.begin();
        const int32_t stream = first->second.type == UdpRelayEvent::ChatMsg ? kChatReceiveStream : kPrefsReceiveStream;
        // The first use of a stream creates its entry with 0, so its numbering has to start at 0.
        uint32_t& expected = _recv_seq[stream];
        if (first->first > expected)
            return;
        if (first->first == expected) {
            PostEvent(first->second);
            ++expected;
        }
        // Reached by events just posted and by old duplicates; PostEvent has stored its own copy
        // by then.
        _reorder_queue.erase(first);
    }
}
