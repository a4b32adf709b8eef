// An endpoint's work every frame: delayed deliveries and sends, the
// handshake's retries, inputs sent again, quality reports, keep-alives,
// statistics and the detection of silence. Ages are unsigned differences
// of the 32-bit clock, so they hold across its wrap.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "multiplayer/lib/Rollback_Clock.h"
#include "multiplayer/lib/Rollback_Log.h"
#include "multiplayer/lib/network/UdpProtocol.h"

namespace {

// These intervals are in milliseconds, and each must be exceeded, not just reached, before the
// work is done again.
constexpr uint32_t kSyncRetryInterval = 2000;
constexpr uint32_t kRunningRetryInterval = 200;
constexpr uint32_t kQualityReportInterval = 1000;
constexpr uint32_t kNetworkStatsInterval = 1000;
constexpr uint32_t kKeepAliveInterval = 200;
// IP and UDP headers of every packet.
constexpr uint32_t kUdpHeaderSize = 28;

}  // namespace

// Runs one round of timed work. Delayed datagrams go first, so that the state handled below
// already reflects what they brought.
bool UdpProtocol::OnPoll()
{
    if (!_udp)
        return true;
    const uint32_t now = Rollback_Milliseconds();
    for (auto it = _receive_delay_queue.begin(); it != _receive_delay_queue.end();) {
        // Each datagram drew its own delay, so the queue is not sorted by time. The search goes on
        // past one that is not due.
        if (Rollback_MillisecondsBetween(it->delivery_time, now) < 0) {
            ++it;
            continue;
        }
        // Copied out because the erase destroys the entry before Dispatch uses it.
        const DelayedDatagram due = *it;
        it = _receive_delay_queue.erase(it);
        Dispatch(due.bytes, due.length);
    }
    // Messages held by the simulated latency need this call to leave when nothing new is being
    // sent.
    PumpSendQueue(now);
    switch (_current_state) {
    case State::Syncing:
        // OnSyncRequest sets the time to 0 to bring the next request forward: the age is then the
        // clock's own value.
        if (now - _last_sync_request_time > kSyncRetryInterval) {
            Rollback_Log("No luck syncing after %d ms... Re-queueing sync packet.\n", int32_t(kSyncRetryInterval));
            SendSyncRequest();
        }
        break;
    case State::Running:
        PollRunning(now);
        break;
    case State::Disconnected:
        // A point in time, not a duration; 0 means that no shutdown is pending.
        if (_shutdown_timeout && Rollback_MillisecondsBetween(_shutdown_timeout, now) > 0) {
            Rollback_Log("Shutting down udp connection.\n");
            // From here on OnPoll and QueueInput return at once, Accepts refuses datagrams and
            // SendNow no longer sends.
            _udp = nullptr;
            _shutdown_timeout = 0;
        }
        break;
    }
    return true;
}

void UdpProtocol::PollRunning(uint32_t now)
{
    // A time of 0 means no input was taken yet, so the first poll in Running sends at once.
    if (!_running.last_input_packet_recv_time || now - _running.last_input_packet_recv_time > kRunningRetryInterval) {
        Rollback_Log("Haven't exchanged packets in a while (last received:%d  last sent:%d).  Resending.\n",
                     _last_received_input.frame, _last_sent_input.frame);
        SendPendingOutput();
        // Without this the packet would go out at every poll of a silence. The field therefore
        // holds the last input taken or the last resend, whichever came later.
        _running.last_input_packet_recv_time = now;
    }
    if (!_running.last_quality_report_time || now - _running.last_quality_report_time > kQualityReportInterval) {
        UdpMsg msg = UdpMsg_Make(UdpMsgType::QualityReport);
        // The peer sends this value back unchanged as the pong, so OnQualityReply compares two
        // readings of our own clock and the clocks need not agree.
        msg.u.quality_report.ping = now;
        // A signed byte on the wire: faster rates are sent as the fastest.
        msg.u.quality_report.frame_rate = int8_t(std::clamp(_local_frame_rate, 0, int32_t(INT8_MAX)));
        msg.u.quality_report.frame_delay = int8_t(_local_frame_delay);
        SendMsg(msg);
        _running.last_quality_report_time = now;
    }
    // Holds the time of the last update, despite its name; 0 makes the first one due at once.
    if (!_running.last_network_stats_interval || now - _running.last_network_stats_interval > kNetworkStatsInterval) {
        UpdateNetworkStats(now);
        _running.last_network_stats_interval = now;
    }
    // SendMsg stamps this time for each message it queues, of whatever type. It is 0 until the
    // first.
    if (_last_send_time && now - _last_send_time > kKeepAliveInterval) {
        Rollback_Log("Sending keep alive packet\n");
        UdpMsg msg = UdpMsg_Make(UdpMsgType::KeepAlive);
        SendMsg(msg);
    }
    PollSilence(now);
}

// Warns first and gives up later, both by the age of the last message that Dispatch took.
void UdpProtocol::PollSilence(uint32_t now)
{
    // A timeout of 0 turns off the warning along with the disconnect.
    if (!_disconnect_timeout)
        return;
    // A datagram delivered from the delay queue during this poll was taken
    // after the poll read the clock: no silence, not a wrapped one.
    const int32_t silent = std::max(0, Rollback_MillisecondsBetween(_last_recv_time, now));
    // Sent once for each silence: Dispatch clears the flag when a message is taken again, and a
    // later silence can warn anew.
    if (_disconnect_notify_start && !_disconnect_notify_sent && silent > _disconnect_notify_start) {
        Rollback_Log("Endpoint has stopped receiving packets for %d ms.  Sending notification.\n",
                     _disconnect_notify_start);
        UdpProtocolEvent event{};
        event.type = UdpProtocolEvent::NetworkInterrupted;
        // The time left from the warning to the disconnect: a timeout of 5000 and a start of 750
        // report 4250.
        event.u.network_interrupted.disconnect_timeout = _disconnect_timeout - _disconnect_notify_start;
        QueueEvent(event);
        _disconnect_notify_sent = true;
    }
    // Raises the event and leaves the state alone. OnInput sets the same flag, so a disconnect the
    // peer asked for is not reported twice.
    if (silent > _disconnect_timeout && !_disconnect_event_sent) {
        Rollback_Log("Endpoint has stopped receiving packets for %d ms.  Disconnecting.\n", _disconnect_timeout);
        UdpProtocolEvent event{};
        event.type = UdpProtocolEvent::Disconnected;
        QueueEvent(event);
        _disconnect_event_sent = true;
    }
}

void UdpProtocol::UpdateNetworkStats(uint32_t now)
{
    // The first call starts the period, so its elapsed time is 0 and both rates are logged as 0.
    if (_stats_start_time == 0)
        _stats_start_time = now;
    // The counters are never reset here, so the rates are averages since the first update, not
    // over the last interval.
    const double total = double(_bytes_sent) + double(kUdpHeaderSize) * _packets_sent;
    const double elapsed = double(now - _stats_start_time);
    const double bytes_per_second = elapsed > 0 ? total * 1000.0 / elapsed : 0.0;
    const double packets_per_second = elapsed > 0 ? _packets_sent * 1000.0 / elapsed : 0.0;
    // Headers as a percentage of the message bytes: 10 packets with 700 bytes give 100 * 28 * 10 /
    // 700 = 40.
    const double overhead = _bytes_sent ? 100.0 * kUdpHeaderSize * _packets_sent / _bytes_sent : 0.0;
    // Whole kilobytes, rounded down: 2000 bytes per second give 1. The limit comes before the
    // cast, since converting a double beyond the range of int32_t is undefined.
    _kbps_sent = int32_t(std::min(bytes_per_second / 1024, double(INT32_MAX)));
    Rollback_Log(
        "Network Stats -- Bandwidth: %.2f KBps   Packets Sent: %5d (%.2f pps)   KB Sent: %.2f    UDP Overhead: "
        "%.2f %%.\n",
        double(_kbps_sent), int32_t(_packets_sent), packets_per_second, total / 1024, overhead);
}
