/*
 * Sends messages to a relay over UDP and repeats the reliable ones until they are acknowledged.
 * Reliable messages go into a store keyed by message id; flushing it, right after a message is
 * added and on every poll, sends whatever is due. Unreliable messages bypass the store unless
 * latency is simulated, when it holds them until their send time. Nothing here runs on a timer, so
 * resends and delayed messages depend on regular polling.
 */
#include "multiplayer/lib/network/UdpRelayProto.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "multiplayer/lib/Rollback_Assert.h"
#include "multiplayer/lib/Rollback_Clock.h"
#include "multiplayer/lib/Rollback_Log.h"
#include "multiplayer/lib/network/Rollback_Random.h"
#include "multiplayer/lib/network/Udp.h"

namespace {

// What every message counts in the statistics, whatever its length.
constexpr uint32_t kCountedMessageSize = 832;
// Keys into _send_seq, equal to the ChatMsg and PlayerPrefs message types; _recv_seq uses other
// keys, 6 and 7.
constexpr int32_t kChatSendStream = 11;
constexpr int32_t kPrefsSendStream = 12;

// These types leave the store after one send even through SendReliable: a ping is answered by a
// pong, and acknowledging acknowledgements would never end.
bool GoesOnce(UdpRelayMsgType type)
{
    return type == UdpRelayMsgType::Ping || type == UdpRelayMsgType::Pong || type == UdpRelayMsgType::MsgAck;
}

}  // namespace

UdpRelayProto::UdpRelayProto(Udp* udp, const uint8_t address[4], uint16_t port)
    : _udp(udp), _relay_addr(UdpAddress_Make(address, port))
{ }

// A latency of 90 gives a delay of 60 to 119 ms: 90 plus 0 to 89, times two thirds. Zero or less
// means no delay, and the early return also keeps the modulo from dividing by zero.
uint32_t UdpRelayProto::DelayFrom(uint32_t now) const
{
    if (_simulated_latency <= 0)
        return now;
    // Widened to 64 bits so that the sum and the doubling cannot overflow.
    const int64_t latency = _simulated_latency;
    return now + uint32_t((latency + rand() % latency) * 2 / 3);
}

// Runs once per message handed over, not per datagram, so resends from Flush add nothing.
void UdpRelayProto::CountSent()
{
    ++_msgs_sent;
    _bytes_sent += kCountedMessageSize;
}

void UdpRelayProto::SendReliable(UdpRelayMsg msg)
{
    UdpRelayMsg_Log("relay-send", msg);
    // A ping changes the state only below WAITING, so pinging while waiting or connected does not
    // undo that progress.
    if (msg.type == UdpRelayMsgType::RequestInfo)
        _connection_state = RELAY_STATE_WAITING;
    else if (msg.type == UdpRelayMsgType::Ping && _connection_state < RELAY_STATE_WAITING)
        _connection_state = RELAY_STATE_PINGING;
    CountSent();
    Store(msg, false);
}

void UdpRelayProto::Store(UdpRelayMsg msg, bool once)
{
    if (_msg_by_id.size() >= UDP_RELAY_QUEUE_CAP) {
        Rollback_Log("Relay store full, dropping msg.\n");
        return;
    }
    // Replaces any id the caller's copy carried; an acknowledgement finds the stored message by
    // this one.
    msg.message_id = _next_msg_id++;
    if (_msg_by_id.find(msg.message_id) != _msg_by_id.end())
        Rollback_AssertFailed("_msg_by_id.find(msg->message_id) == _msg_by_id.end()", __FILE__, __LINE__);
    const uint32_t now = Rollback_Milliseconds();
    _msg_by_id[msg.message_id] = StoredMsg{DelayFrom(now), false, 0, once, msg};
    Rollback_Log("Added msg: %u to _msg_by_id. size: %u.\n", msg.message_id, unsigned(_msg_by_id.size()));
    // Without simulated latency the message is due already and leaves in this pass, unless the
    // chat interval holds it back.
    Flush(now);
}

bool UdpRelayProto::Due(const StoredMsg& stored, uint32_t now) const
{
    if (Rollback_MillisecondsBetween(stored.send_time, now) < 0)
        return false;
    // The unsigned difference stays right when the clock wraps. A message last sent at 1000 is due
    // again from 1200.
    return !stored.sent || now - stored.last_send_time >= UDP_RELAY_RESEND_INTERVAL;
}

void UdpRelayProto::Flush(uint32_t now)
{
    for (auto it = _msg_by_id.begin(); it != _msg_by_id.end();) {
        StoredMsg& stored = it->second;
        if (!Due(stored, now)) {
            ++it;
            continue;
        }
        if (stored.msg.type == UdpRelayMsgType::ChatMsg) {
            // Chat leaves at most every 100 ms; later ones wait for a later flush.
            if (now - _last_chat_send_time < UDP_RELAY_CHAT_INTERVAL) {
                ++it;
                continue;
            }
            // Shared by first sends and resends; setting it to now lets at most one chat message
            // out per pass.
            _last_chat_send_time = now;
        }
        SendBytes(stored.msg);
        if (stored.once || GoesOnce(stored.msg.type)) {
            it = _msg_by_id.erase(it);
            continue;
        }
        stored.sent = true;
        stored.last_send_time = now;
        ++it;
    }
}

void UdpRelayProto::SendBytes(const UdpRelayMsg& msg)
{
    if (!_udp)
        return;
    uint8_t bytes[UDP_RELAY_BUFFER_SIZE];
    const int32_t length = UdpRelayMsg_Write(msg, bytes, int32_t(sizeof bytes));
    _udp->SendTo(bytes, length, 0, _relay_addr);
}

void UdpRelayProto::SendUnreliable(const UdpRelayMsg& msg)
{
    SendUnreliableAs("relay-send-unreliable-msg", msg);
}

void UdpRelayProto::SendUnreliableAs(const char* prefix, const UdpRelayMsg& msg)
{
    if (!_udp)
        return;
    UdpRelayMsg_Log(prefix, msg);
    CountSent();
    if (_simulated_latency > 0) {
        // The store supplies the delay; the once flag releases the message after its first send,
        // so it is not repeated.
        Store(msg, true);
        return;
    }
    SendBytes(msg);
}

bool UdpRelayProto::OnPoll()
{
    const uint32_t now = Rollback_Milliseconds();
    for (auto it = _receive_delay_queue.begin(); it != _receive_delay_queue.end();) {
        if (Rollback_MillisecondsBetween(it->delivery_time, now) < 0) {
            ++it;
            continue;
        }
        // Copied because the erase destroys the queued element. The scan covers the whole queue,
        // as random delays can make a later arrival due first.
        const UdpRelayMsg due = it->msg;
        it = _receive_delay_queue.erase(it);
        Handle(due);
    }
    // Flushing after delivery lets an acknowledgement that has just come due remove its message
    // before this pass could repeat it.
    Flush(now);
    return true;
}

void UdpRelayProto::SendChat(const char* text, int32_t destination)
{
    UdpRelayMsg msg = UdpRelayMsg_Make(UdpRelayMsgType::ChatMsg);
    msg.u.chat.source = -1;
    msg.u.chat.destination = destination;
    msg.u.chat.sequence = _send_seq[kChatSendStream]++;
    // NUL-padded, without a terminator when the text fills the field.
    memcpy(msg.u.chat.text, text, strnlen(text, UDP_RELAY_CHAT_SIZE));
    SendReliable(msg);
}

void UdpRelayProto::SendPrefs(const uint8_t* bytes, int32_t length)
{
    ROLLBACK_ASSERT(length >= 0 && length <= UDP_RELAY_PREFS_MAX);
    UdpRelayMsg msg = UdpRelayMsg_Make(UdpRelayMsgType::PlayerPrefs);
    msg.u.prefs.player = -1;
    msg.u.prefs.sequence = _send_seq[kPrefsSendStream]++;
    msg.u.prefs.length = uint32_t(length);
    memcpy(msg.u.prefs.bytes, bytes, size_t(length));
    SendReliable(msg);
}

void UdpRelayProto::SendStartRequest(uint32_t players_mask)
{
    UdpRelayMsg msg = UdpRelayMsg_Make(UdpRelayMsgType::StartGameRequest);
    msg.u.start_game_request.players_mask = players_mask;
    // Start requests and preferences draw from one counter, so they share one order: preferences
    // 0, start 1, preferences 2.
    msg.u.start_game_request.sequence = _send_seq[kPrefsSendStream]++;
    SendReliable(msg);
}

void UdpRelayProto::SendChecksum(int32_t frame, uint32_t checksum)
{
    UdpRelayMsg msg = UdpRelayMsg_Make(UdpRelayMsgType::ChecksumReport);
    msg.u.checksum_report.frame = uint32_t(frame);
    msg.u.checksum_report.checksum = checksum;
    SendReliable(msg);
}

void UdpRelayProto::SendPing()
{
    UdpRelayMsg msg = UdpRelayMsg_Make(UdpRelayMsgType::Ping);
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined. OnPong reads
    // back only the low half.
    msg.u.ping.time = uint64_t(Rollback_Random32()) << 32 | Rollback_Milliseconds();
    SendReliable(msg);
}

// A text that does not parse leaves the previous token in place.
int32_t UdpRelayProto::SetUserToken(const char* text)
{
    const std::optional<UserToken> token = UserToken_Parse(text);
    if (!token)
        return UDP_RELAY_INVALID_TOKEN;
    _user_token = *token;
    return 0;
}
