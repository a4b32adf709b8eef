// The back end's work every frame: the socket and the endpoints, the input
// delay, the frame rate, the frame every player has confirmed, checksum
// reports, the spectators' frames and time-sync advice.
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "multiplayer/lib/Rollback_Assert.h"
#include "multiplayer/lib/Rollback_Clock.h"
#include "multiplayer/lib/Rollback_Log.h"
#include "multiplayer/lib/SessionListener.h"
#include "multiplayer/lib/backends/Peer2PeerBackend.h"
#include "multiplayer/lib/network/UdpRelayProto.h"

namespace {

// The intervals are counted in frames, not in time: 60 frames last one second only at 60 frames a
// second.
constexpr int32_t kFrameDelayInterval = 60;
constexpr int32_t kFrameRateInterval = 30;
constexpr int32_t kTimeSyncInterval = 240;
constexpr int32_t kChecksumReportInterval = 60;
// Counted from the first frame of the current generation; ReportChecksum takes these frames one by
// one before it spreads its reports out.
constexpr int32_t kChecksumReportEveryFrame = 10;
// Taken for no frame: the minimum over the players starts here.
constexpr int32_t kNoConfirmedFrame = 0xEFFFFFF;

}  // namespace

int32_t Peer2PeerBackend::Poll()
{
    // Lives until Poll returns, so it spans the early returns too.
    UdpSendBatch batch(_udp);
    // Until the relay is connected only the network is served, because the number of players and
    // the local queue are still to be assigned.
    if (_relay && _relay->ConnectionState() != RELAY_STATE_CONNECTED) {
        AskRelay();
        PollList_Pump(_poll);
        return BACKEND_OK;
    }
    // Frames are being replayed, and new inputs or disconnects must not change the session under
    // them.
    if (_sync.InRollback())
        return BACKEND_OK;
    // The order matters: pumping brings in messages, a relay event may then replace all endpoints
    // through DelayedInit, and only afterwards are the endpoints' events drained.
    PollList_Pump(_poll);
    HandleRelayEvents();
    DrainEndpointEvents();
    if (_synchronizing) {
        CheckInitialSync();
        return BACKEND_OK;
    }
    const int32_t frame = _sync.FrameCount();
    if (_automatic_frame_delay && frame % kFrameDelayInterval == 0)
        UpdateAutomaticFrameDelay(frame);
    // Runs after the drain, so it sees the inputs that have just arrived, and before the confirmed
    // frame moves on.
    _sync.CheckPredictions();
    if (frame % kFrameRateInterval == 0)
        UpdateFrameRate(frame);
    const int32_t delay = LocalFrameDelay();
    for (const std::unique_ptr<UdpProtocol>& endpoint : _endpoints)
        endpoint->UpdateFrameAdvantage(frame, delay);

    // With two players each endpoint is asked only about its own queue. With more, peers may have
    // received different amounts from a third player, so every view of every queue counts.
    const int32_t total = _num_players <= 2 ? ConfirmedFrameOfTwo() : ConfirmedFrameOfMany();
    Rollback_Log("last confirmed frame in p2p backend is %d.\n", total);
    // With every player disconnected no one confirms anything.
    if (total != kNoConfirmedFrame) {
        if (_checksum_report)
            ReportChecksum(total);
        // A total of -1 means that a connected player's first input is still awaited, so there is
        // nothing to confirm.
        if (total >= 0) {
            ROLLBACK_ASSERT(total != INT_MAX);
            // PushToSpectators reads the inputs from the core, so it comes before the core is told
            // of the new confirmed frame.
            PushToSpectators(total);
            Rollback_Log("setting confirmed frame in sync to %d.\n", total);
            _sync.SetConfirmedFrame(total);
        }
    }
    UpdateTimeSync(frame);
    return BACKEND_OK;
}

void Peer2PeerBackend::DrainEndpointEvents()
{
    UdpProtocolEvent event;
    for (int32_t i = 0; i < int32_t(_endpoints.size()); ++i) {
        while (_endpoints[size_t(i)]->NextEvent(&event))
            OnPeerEvent(event, i);
    }
    for (int32_t i = 0; i < _num_spectators; ++i) {
        while (_spectators[size_t(i)].NextEvent(&event))
            OnSpectatorEvent(event, i);
    }
}

// Aims for the latency of the quickest connection in frames, plus what the remote players' own
// delays fall short of it.
void Peer2PeerBackend::UpdateAutomaticFrameDelay(int32_t frame)
{
    if (_local_player_queue < 0)
        return;
    int32_t best = -1;
    for (const std::unique_ptr<UdpProtocol>& endpoint : _endpoints) {
        if (endpoint->IsAttached() && endpoint->IsConnected() && (best < 0 || endpoint->RoundTripTime() < best))
            best = endpoint->RoundTripTime();
    }
    if (_relay) {
        // The relay's latency is doubled to compare with the endpoints' round trips.
        const int32_t relay = int32_t(_relay->AverageLatency()) * 2;
        if (best < 0 || relay < best)
            best = relay;
    }
    if (best < 0)
        return;
    // Half the round trip, turned into frames at 60 a second and rounded down: 100 ms gives 50 *
    // 60 / 1000 = 3, and 30 ms gives 0.
    const int32_t latency = ((best / 2) * 60) / 1000;
    int32_t extra = 0;
    for (const std::unique_ptr<UdpProtocol>& endpoint : _endpoints) {
        // The largest shortfall counts. With a latency of 3 and remote delays of 1 and 2, extra
        // becomes 2 and the target 5.
        if (endpoint->IsAttached() && endpoint->IsConnected() && endpoint->RemoteFrameDelay() < latency)
            extra = std::max(extra, latency - endpoint->RemoteFrameDelay());
    }
    // A target of 0 leaves the present delay as it is.
    if (extra + latency <= 0)
        return;
    Rollback_Log("frame %d: easing the frame delay towards %d.\n", frame, extra + latency);
    _sync.EaseFrameDelay(_local_player_queue, extra + latency);
}

void Peer2PeerBackend::UpdateFrameRate(int32_t frame)
{
    FrameRateTracker& tracker = _frame_rate_tracker;
    // Poll may run several times on one frame, or after the count has gone back; neither gives a
    // usable sample.
    if (tracker.last_frame >= frame)
        return;
    const uint32_t now = Rollback_Milliseconds();
    // The first call has no earlier frame to measure from and only sets the starting point.
    if (tracker.last_frame >= 0) {
        const double elapsed = double(now - tracker.last_time);
        // 30 frames in 500 ms give 60. The unsigned difference stays right when the clock wraps,
        // and an elapsed time of 0 counts as 60 rather than dividing by it.
        const double rate = elapsed > 0 ? double(frame - tracker.last_frame) * 1000.0 / elapsed : 60.0;
        // The newest sample replaces the oldest of ten. The cap of INT_MAX / 10 keeps their sum
        // within 32 bits.
        tracker.samples[tracker.count % 10] = int32_t(std::lround(std::min(rate, double(INT_MAX / 10))));
        ++tracker.count;
    }
    tracker.last_frame = frame;
    tracker.last_time = now;
    int32_t sum = 0;
    for (int32_t sample : tracker.samples)
        sum += sample;
    // The samples start at 60, so a first measurement of 50 moves the rate only to 590 / 10 = 59.
    _frame_rate = int32_t(std::lround(float(sum) / 10.0f));
    for (const std::unique_ptr<UdpProtocol>& endpoint : _endpoints)
        endpoint->SetLocalFrameRate(_frame_rate);
}

int32_t Peer2PeerBackend::ConfirmedFrameOfTwo()
{
    int32_t total = kNoConfirmedFrame;
    for (int32_t i = 0; i < _num_players; ++i) {
        const UdpProtocol& endpoint = *_endpoints[size_t(i)];
        bool connected = true;
        int32_t peer_last = -1;
        // An endpoint that is not running has no say, and its player keeps counting as connected.
        if (endpoint.IsRunning())
            connected = endpoint.PeerConnectStatus(i, &peer_last);
        const ConnectStatus& status = _local_connect_status[i];
        if (!status.disconnected)
            total = std::min(total, int32_t(status.last_frame));
        Rollback_Log("  local endp: connected = %d, last_received = %d, total_min_confirmed = %d.\n",
                     int32_t(!status.disconnected), status.last_frame, total);
        if (!connected && !status.disconnected) {
            Rollback_Log("disconnecting i %d by remote request.\n", i);
            // By now total includes this player's last frame and those of the queues before it:
            // with 20 and 17 received, the second player is cut at 17.
            DisconnectQueue(i, total);
        }
        Rollback_Log("  total_min_confirmed = %d.\n", total);
    }
    return total;
}

// For each queue, takes the lowest last frame among the running peers' reports and the local
// status, then the lowest of those over the queues. If this side has frame 50 of a player and the
// peers report 48 and 51, that queue confirms 48.
int32_t Peer2PeerBackend::ConfirmedFrameOfMany()
{
    int32_t total = kNoConfirmedFrame;
    for (int32_t queue = 0; queue < _num_players; ++queue) {
        bool queue_connected = true;
        int32_t queue_min = kNoConfirmedFrame;
        Rollback_Log("considering queue %d.\n", queue);
        for (int32_t i = 0; i < _num_players; ++i) {
            const UdpProtocol& endpoint = *_endpoints[size_t(i)];
            if (!endpoint.IsRunning()) {
                Rollback_Log("  endpoint %d: ignoring... not running.\n", i);
                continue;
            }
            int32_t last = -1;
            const bool connected = endpoint.PeerConnectStatus(queue, &last);
            // One peer reporting the player gone is enough to disconnect it here.
            queue_connected = queue_connected && connected;
            queue_min = std::min(queue_min, last);
            Rollback_Log("  endpoint %d: connected = %d, last_received = %d, queue_min_confirmed = %d.\n", i,
                         int32_t(connected), last, queue_min);
        }
        const ConnectStatus& status = _local_connect_status[queue];
        if (!status.disconnected)
            queue_min = std::min(queue_min, int32_t(status.last_frame));
        Rollback_Log("  local endp: connected = %d, last_received = %d, queue_min_confirmed = %d.\n",
                     int32_t(!status.disconnected), status.last_frame, queue_min);
        if (queue_connected) {
            total = std::min(total, queue_min);
        } else if (!status.disconnected || queue_min < status.last_frame) {
            // Also reached when the player is already disconnected here but a peer received less:
            // with 50 held locally and 47 reported, the cut moves back to 47. Such a queue does
            // not lower total.
            Rollback_Log("disconnecting queue %d by remote request.\n", queue);
            DisconnectQueue(queue, queue_min);
        }
        Rollback_Log("  total_min_confirmed = %d.\n", total);
    }
    return total;
}

void Peer2PeerBackend::ReportChecksum(int32_t total)
{
    // The frame must be both confirmed and saved before its checksum is reported. Each call
    // handles at most one frame.
    if (_next_checksum_frame > total || _sync.LastSavedFrame() < _next_checksum_frame)
        return;
    uint32_t checksum = 0;
    if (_sync.ChecksumOfFrame(_next_checksum_frame, &checksum)) {
        Rollback_Log("Report checksum of confirmed frame: %i, checksum: %i.\n", _next_checksum_frame,
                     int32_t(checksum));
        if (_relay)
            _relay->SendChecksum(_next_checksum_frame, checksum);
    }
    // In a generation that began at 0, frames 0 to 10 come one after another, then 70, 130 and so
    // on. The count moves on even when no checksum was found.
    const bool sparse = _next_checksum_frame >= _sync.CurrentGeneration() + kChecksumReportEveryFrame;
    _next_checksum_frame += sparse ? kChecksumReportInterval : 1;
}

void Peer2PeerBackend::PushToSpectators(int32_t total)
{
    if (_num_spectators == 0)
        return;
    // Catches up without gaps: with 5 next and a total of 7, frames 5, 6 and 7 go out and 8 is
    // next.
    for (; _next_spectator_frame <= total; ++_next_spectator_frame) {
        Rollback_Log("pushing frame %d to spectators.\n", _next_spectator_frame);
        GameInput input;
        // One input carries all players side by side, so 4 bytes each for two players make 8.
        input.Reset(nullptr, _input_size * _num_players);
        input.generation = _sync.CurrentGeneration();
        input.frame = _next_spectator_frame;
        _sync.ConfirmedInputsForFrame(input.bits, int32_t(sizeof input.bits), _next_spectator_frame);
        for (int32_t i = 0; i < _num_spectators; ++i)
            _spectators[size_t(i)].QueueInput(input);
    }
}

void Peer2PeerBackend::UpdateTimeSync(int32_t frame)
{
    // Starting from 0, the first check falls on frame 1 and sets the mark to 241, so the next
    // falls on frame 242.
    if (_next_recommended_sleep >= frame)
        return;
    // Moved before the advice is known, so a check that finds nothing to wait for also uses up the
    // interval.
    _next_recommended_sleep = frame + kTimeSyncInterval;
    int32_t wait = 0;
    for (const std::unique_ptr<UdpProtocol>& endpoint : _endpoints) {
        // The largest wait asked for by a running endpoint is used; the requests are not added
        // together.
        if (endpoint->IsRunning())
            wait = std::max(wait, endpoint->RecommendedWait());
    }
    if (wait <= 0)
        return;
    _total_recommended_wait += wait;
    SessionEvent event = {};
    event.code = SESSION_EVENT_TIMESYNC;
    event.u.timesync.frames_ahead = wait;
    PostEvent(event);
}
