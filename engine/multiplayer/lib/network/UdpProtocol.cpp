/*
 * Sets up one endpoint, starts its handshake, hands its events to the owner, and works out how far
 * the local game runs ahead of the peer. Attach must come before StartSync, which does nothing
 * without a socket. Events wait in a queue, in order, until NextEvent takes them. The pending
 * inputs and their encoded form go together: whatever drops an input here also forgets the
 * encoding.
 */
#include "multiplayer/lib/network/UdpProtocol.h"

#include "multiplayer/lib/Rollback_Assert.h"
#include "multiplayer/lib/Rollback_Clock.h"
#include "multiplayer/lib/Rollback_Env.h"
#include "multiplayer/lib/Rollback_Log.h"
#include "multiplayer/lib/network/Rollback_Random.h"
#include "multiplayer/lib/network/UdpBackend.h"

namespace {

// In milliseconds, added to the clock when Disconnect is called.
constexpr uint32_t kShutdownDelay = 5000;

}  // namespace

UdpProtocol::UdpProtocol()
{
    _send_latency = Rollback_EnvInt("rollback_network_delay");
    _oop_percent = Rollback_EnvInt("rollback_oop_percent");
    for (ConnectStatus& status : _peer_connect_status) {
        status.disconnected = 0;
        status.generation = 0;
        // Frame -1 stands for no frame yet; PeerConnectStatus returns it until the peer's status
        // replaces it.
        status.last_frame = -1;
    }
    _last_received_input.Reset(nullptr, 1);
    _last_sent_input.Reset(nullptr, 1);
    _last_acked_input.Reset(nullptr, 1);
}

void UdpProtocol::Attach(Udp* udp, PollList* poll, int32_t queue, const uint8_t address[4], uint16_t port,
                         ConnectStatus* status, uint32_t connection_id, int32_t input_size)
{
    ROLLBACK_ASSERT(input_size >= 1 && input_size <= GAMEINPUT_MAX_BYTES * GAMEINPUT_MAX_PLAYERS);
    _udp = udp;
    _queue = queue;
    // Kept as a pointer, so the caller's statuses must outlive their use by this endpoint.
    _local_connect_status = status;
    _connection_id = connection_id;
    _input_size = input_size;
    _peer_addr = UdpAddress_Make(address, port);
    // Cutting the value to 16 bits can leave zero, as 0x00050000 does, so it is drawn again. Zero
    // is also what the remote magic number holds at the start.
    do {
        _magic_number = uint16_t(Rollback_Random32());
    } while (_magic_number == 0);
    poll->push_back(this);
}

void UdpProtocol::StartSync()
{
    if (!_udp)
        return;
    _current_state = State::Syncing;
    _sync.roundtrips_remaining = UDP_SYNC_ROUND_TRIPS;
    _sync.first_request_seen = false;
    SendSyncRequest();
}

bool UdpProtocol::NextEvent(UdpProtocolEvent* event)
{
    if (_event_queue.empty())
        return false;
    *event = _event_queue.front();
    _event_queue.pop_front();
    return true;
}

void UdpProtocol::QueueEvent(const UdpProtocolEvent& event)
{
    if (event.type == UdpProtocolEvent::Synchronized)
        Rollback_Log("%s (event: Synchronized).\n", "Queuing event");
    _event_queue.push_back(event);
}

void UdpProtocol::NetworkStats(UdpNetworkStats* stats) const
{
    stats->send_queue_len = int32_t(_pending_output.size());
    stats->recv_queue_len = 0;
    stats->ping = _round_trip_time;
    stats->kbps_sent = _kbps_sent;
    stats->local_frame_advantage = _local_frame_advantage;
}

void UdpProtocol::UpdateFrameAdvantage(int32_t local_frame, int32_t local_frame_delay)
{
    _local_frame_delay = local_frame_delay;
    // Without any input from the peer there is nothing to measure from, so the advantage keeps its
    // value.
    if (_last_input_data_recv_time == 0)
        return;
    const int32_t half_rtt = _round_trip_time / 2;
    const uint32_t now = Rollback_Milliseconds();
    // Where the peer is by now: its last frame plus what it ran since, at
    // its own frame rate (unsigned, as the clock is).
    const uint32_t ran = (uint32_t(half_rtt) + now - _last_input_data_recv_time) * uint32_t(_remote_frame_rate) / 1000;
    const int32_t in_flight = int32_t(int64_t(half_rtt) * 60 / 1000);
    // With a round trip of 100 ms, the last input 100 ms old and the peer at 60 frames a second,
    // ran is 150 * 60 / 1000 = 9 and in_flight is 3. Local frame 120 against received frame 108
    // then gives 120 - 108 - 9 + 3 = 6. The unsigned sum may wrap; the cast makes a peer that is
    // ahead come out negative.
    _local_frame_advantage = int32_t(uint32_t(local_frame) - uint32_t(_last_received_input.frame) - ran +
                                     uint32_t(in_flight));
}

void UdpProtocol::Disconnect()
{
    // Only marks the endpoint: the socket pointer stays until Detach, and no event is queued here.
    _connected = false;
    _current_state = State::Disconnected;
    _shutdown_timeout = Rollback_Milliseconds() + kShutdownDelay;
}

bool UdpProtocol::PeerConnectStatus(int32_t player, int32_t* last_frame) const
{
    ROLLBACK_ASSERT(player >= 0 && player < UDP_MSG_MAX_PLAYERS);
    *last_frame = _peer_connect_status[player].last_frame;
    return !_peer_connect_status[player].disconnected;
}

void UdpProtocol::OnNewGeneration(int32_t generation)
{
    Rollback_Log("OnNewGeneration generation: %d.\n", generation);
    for (auto it = _pending_output.begin(); it != _pending_output.end();) {
        // Stops at the first input already in the new generation; it and those after it stay.
        if (it->generation == generation)
            break;
        // The generation is compared with frame numbers: for generation 50, an older input for
        // frame 48 stays and one for frame 52 is dropped.
        if (it->frame < generation) {
            ++it;
            continue;
        }
        Rollback_Log("Throwing away old generation pending output frame (%d, %d)\n", it->generation, it->frame);
        it = _pending_output.erase(it);
        // The encoding runs from the oldest pending input on, so after a removal it no longer
        // matches the queue and must be built again.
        ForgetEncodedOutput();
    }
}
