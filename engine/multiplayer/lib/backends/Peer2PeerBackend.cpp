/*
 * Runs a rollback session with players on other machines, reached directly or with the help of a
 * relay. Players are added first, and adding a remote one holds back the game's input until
 * synchronizing is over. From then on a frame takes local input through Sync, which decides
 * whether it is accepted, queues what was stored to the running peers, hands the game the combined
 * input, and ends in AdvanceFrame, which saves the state and polls the network. The table of local
 * connect statuses ties the parts together: the endpoints are attached with it, and its last
 * frames decide how far a disconnect rolls the simulation back.
 */
#include "multiplayer/lib/backends/Peer2PeerBackend.h"

#include <cstring>

#include "multiplayer/lib/Rollback_Assert.h"
#include "multiplayer/lib/Rollback_Clock.h"
#include "multiplayer/lib/Rollback_Log.h"
#include "multiplayer/lib/SessionListener.h"
#include "multiplayer/lib/network/UdpRelayProto.h"

namespace {

// In milliseconds. It also keeps the elapsed time that GetSessionStats divides by above zero.
constexpr uint32_t kStatsInterval = 500;

}  // namespace

// Returns true when a sink failed. The call stands on the right of |=, which does not
// short-circuit, so the sinks after a failed one are still polled.
bool PollList_Pump(PollList& list)
{
    bool failed = false;
    for (IPollSink* sink : list)
        failed |= !sink->OnPoll();
    return failed;
}

// The game name and the last parameter are not used. Endpoints are created unattached, one per
// player, and get their address only in AddPlayer.
Peer2PeerBackend::Peer2PeerBackend(SessionListener* listener, const char*, uint16_t local_port, int32_t num_players,
                                   int32_t input_size, int32_t)
    : _listener(listener), _input_size(input_size), _num_players(num_players)
{
    ROLLBACK_ASSERT(num_players <= UDP_MSG_MAX_PLAYERS);
    ConfigureSync();
    _udp.Attach(local_port, &_poll, this);
    CreateEndpoints();
    ResetLocalStatuses();
    _initialized = true;
}

// The direct constructor has finished by the time this body runs, so the socket is already
// attached when the relay protocol gets it. The connection id must be in place before AddPlayer,
// since AttachEndpoint passes it on. The poll list holds a plain pointer; _relay keeps the
// ownership.
Peer2PeerBackend::Peer2PeerBackend(SessionListener* listener, const char* game_name, uint16_t local_port,
                                   int32_t num_players, int32_t input_size, int32_t extra, const RelayEndpoint& relay)
    : Peer2PeerBackend(listener, game_name, local_port, num_players, input_size, extra)
{
    memcpy(_relay_address, relay.address, sizeof _relay_address);
    _relay_port = relay.port;
    _connection_id = relay.connection_id;
    _relay = std::make_unique<UdpRelayProto>(&_udp, relay.address, relay.port);
    _poll.push_back(_relay.get());
    _start_held = true;
}

Peer2PeerBackend::~Peer2PeerBackend() = default;

void Peer2PeerBackend::ConfigureSync()
{
    SyncConfig config;
    config.listener = _listener;
    config.max_prediction_frames = P2P_PREDICTION_FRAMES;
    config.num_players = _num_players;
    config.input_size = _input_size;
    _sync.Configure(config);
}

// An endpoint's index is its player's queue number, which is also the handle given to the game.
void Peer2PeerBackend::CreateEndpoints()
{
    _endpoints.clear();
    for (int32_t i = 0; i < _num_players; ++i)
        _endpoints.push_back(std::make_unique<UdpProtocol>());
}

// A last frame of -1 means that no input has come yet; PeerWithoutInput and DisconnectOutside rely
// on it.
void Peer2PeerBackend::ResetLocalStatuses()
{
    for (ConnectStatus& status : _local_connect_status) {
        status.disconnected = 0;
        status.generation = -1;
        status.last_frame = -1;
    }
}

// The timeouts go in before StartSync, so the endpoint has them from its first exchange. They are
// the stored values, which lets the game set them before it adds players.
void Peer2PeerBackend::AttachEndpoint(UdpProtocol& endpoint, int32_t queue, const uint8_t address[4], uint16_t port,
                                      int32_t input_size)
{
    endpoint.Attach(&_udp, &_poll, queue, address, port, _local_connect_status, _connection_id, input_size);
    endpoint.SetDisconnectTimeout(_disconnect_timeout);
    endpoint.SetDisconnectNotifyStart(_disconnect_notify_start);
    endpoint.StartSync();
}

// Player numbers start at 1, handles and queues at 0. For a spectator no handle is written.
int32_t Peer2PeerBackend::AddPlayer(const PlayerDesc& player, int32_t* handle)
{
    uint8_t address[4];
    memcpy(address, &player.address, sizeof address);
    if (player.kind == PLAYER_SPECTATOR) {
        if (_num_spectators == P2P_MAX_SPECTATORS)
            return P2P_TOO_MANY_SPECTATORS;
        // Spectators can join only while the session is still synchronizing.
        if (!_synchronizing)
            return BACKEND_NOT_ALLOWED;
        // A spectator is sent every player's input in one; the messages carry
        // at most 30 bytes of input.
        if (_input_size * _num_players > GAMEINPUT_MAX_BYTES) {
            Rollback_Log("Cannot add a spectator: %d bytes of input per frame.\n", _input_size * _num_players);
            return BACKEND_NOT_ALLOWED;
        }
        // Spectator queue numbers start at P2P_SPECTATOR_BASE, apart from the indices of the
        // players. With 7 bytes each, four players make 28 bytes and fit; with 8 they make 32 and
        // were refused above.
        const int32_t index = _num_spectators++;
        AttachEndpoint(_spectators[size_t(index)], P2P_SPECTATOR_BASE + index, address, player.port,
                       _input_size * _num_players);
        return BACKEND_OK;
    }
    if (player.number < 1 || player.number > _num_players)
        return BACKEND_PLAYER_OUT_OF_RANGE;
    const int32_t queue = player.number - 1;
    *handle = queue;
    if (player.kind == PLAYER_REMOTE) {
        // From here AddLocalInput and SyncInput answer BACKEND_NOT_RUNNING until synchronizing
        // ends.
        _synchronizing = true;
        AttachEndpoint(*_endpoints[size_t(queue)], queue, address, player.port, _input_size);
    } else {
        // A local player's endpoint is never attached, only flagged, so loops over attached or
        // running endpoints pass it by while ActivePlayers still counts it.
        _local_player_queue = queue;
        _endpoints[size_t(queue)]->SetLocal(true);
    }
    return BACKEND_OK;
}

std::vector<bool> Peer2PeerBackend::ActivePlayers() const
{
    std::vector<bool> active(size_t(_num_players), false);
    for (int32_t i = 0; i < _num_players; ++i) {
        const UdpProtocol& endpoint = *_endpoints[size_t(i)];
        active[size_t(i)] = endpoint.IsLocal() || endpoint.IsRunning();
    }
    return active;
}

// A running peer that has sent nothing yet holds the prediction barrier
// too: its first input may be for frame 0, and a roll-back reaches no
// further back than the saved states.
bool Peer2PeerBackend::PeerWithoutInput() const
{
    for (int32_t i = 0; i < _num_players; ++i) {
        const ConnectStatus& status = _local_connect_status[i];
        if (_endpoints[size_t(i)]->IsRunning() && !status.disconnected && status.last_frame == -1)
            return true;
    }
    return false;
}

// Input is refused during a roll-back, because the frames simulated again run on input already in
// the queues.
int32_t Peer2PeerBackend::AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t size)
{
    if (_sync.InRollback())
        return P2P_IN_ROLLBACK;
    if (_synchronizing)
        return BACKEND_NOT_RUNNING;
    if (handle < 0 || handle >= _num_players)
        return BACKEND_PLAYER_OUT_OF_RANGE;
    // The first P2P_PREDICTION_FRAMES frames may run without a word from a peer; after that the
    // game has to wait for its first input.
    if (_sync.FrameCount() >= P2P_PREDICTION_FRAMES && PeerWithoutInput()) {
        Rollback_Log("Rejecting input from emulator: reached prediction barrier.\n");
        return P2P_PREDICTION_THRESHOLD;
    }
    GameInput input;
    input.Reset(bytes, size);
    std::vector<GameInput> stored;
    if (_sync.AcceptLocalInput(handle, input, ActivePlayers(), &stored) == SYNC_PREDICTION_THRESHOLD)
        return P2P_PREDICTION_THRESHOLD;
    // An accepted input need not store a frame; then there is nothing to send and the status must
    // stay as it was.
    if (stored.empty())
        return BACKEND_OK;
    const GameInput& last = stored.back();
    Rollback_Log("setting local connect status for local queue %d to (%d, %d).\n", handle, last.generation, last.frame);
    // Set before the sends, as the endpoints were attached with this table. The status needs only
    // the newest frame, while the peers must get every stored one, or their queues would have a
    // gap.
    _local_connect_status[handle].generation = last.generation;
    _local_connect_status[handle].last_frame = last.frame;
    UdpSendBatch batch(_udp);
    for (const GameInput& frame : stored) {
        for (const std::unique_ptr<UdpProtocol>& endpoint : _endpoints) {
            if (endpoint->IsRunning())
                endpoint->QueueInput(frame);
        }
    }
    return BACKEND_OK;
}

// Unlike AddLocalInput this stays open during a roll-back, when frames simulated again need their
// input too.
int32_t Peer2PeerBackend::SyncInput(uint8_t* bytes, int32_t size, int32_t* disconnectFlags)
{
    if (_synchronizing)
        return BACKEND_NOT_RUNNING;
    *disconnectFlags = _sync.InputsForCurrentFrame(bytes, size);
    return BACKEND_OK;
}

int32_t Peer2PeerBackend::AdvanceFrame()
{
    Rollback_Log("End of frame (%d)...\n", _sync.FrameCount());
    // The finished frame is counted and saved before the poll, so that input arriving there meets
    // a complete state.
    _sync.AdvanceFrameCounter();
    Poll();
    return BACKEND_OK;
}

// A remote player leaves at the last frame received from it. For the local player every attached
// endpoint that is still connected is dropped at the current frame, which needs no roll-back.
int32_t Peer2PeerBackend::DisconnectPlayer(int32_t handle)
{
    if (handle < 0 || handle >= _num_players)
        return BACKEND_PLAYER_OUT_OF_RANGE;
    if (_local_connect_status[handle].disconnected)
        return P2P_PLAYER_DISCONNECTED;
    const int32_t frame = _sync.FrameCount();
    if (handle != _local_player_queue) {
        Rollback_Log("Disconnecting queue %d at frame %d by user request.\n", handle,
                     _local_connect_status[handle].last_frame);
        DisconnectQueue(handle, _local_connect_status[handle].last_frame);
        return BACKEND_OK;
    }
    Rollback_Log("Disconnecting local player %d at frame %d by user request.\n", handle, frame);
    // A queue already disconnected keeps the frame it left at.
    for (int32_t i = 0; i < _num_players; ++i) {
        if (_endpoints[size_t(i)]->IsAttached() && !_local_connect_status[i].disconnected)
            DisconnectQueue(i, frame);
    }
    return BACKEND_OK;
}

// Marks the player as gone after frame syncto and repairs the frames already run on its predicted
// input. With syncto 95 and the current frame 100, frames 95 to 99 are simulated again. A syncto
// of -1, or one that is not behind the current frame, leaves the simulation alone.
void Peer2PeerBackend::DisconnectQueue(int32_t queue, int32_t syncto)
{
    const int32_t framecount = _sync.FrameCount();
    _endpoints[size_t(queue)]->Disconnect();
    ConnectStatus& status = _local_connect_status[queue];
    Rollback_Log("Changing queue %d local connect status for last frame from %d to %d on disconnect request "
                 "(current: %d).\n",
                 queue, status.last_frame, syncto, framecount);
    // The status must change before the roll-back: Sync consults it when it collects inputs, and
    // gives zeros for a player disconnected before the frame.
    status.disconnected = 1;
    status.last_frame = syncto;
    if (syncto >= 0 && syncto < framecount) {
        Rollback_Log("adjusting simulation to account for the fact that %d disconnected @ %d.\n", queue, syncto);
        // A misprediction found before that frame is mended first: no queue
        // may be left predicting from before the frame rolled back to.
        _sync.CheckPredictions();
        _sync.RollBackTo(syncto);
        Rollback_Log("finished adjusting simulation.\n");
    }
    SessionEvent event = {};
    event.code = SESSION_EVENT_DISCONNECTED_FROM_PLAYER;
    event.u.disconnected.player = queue;
    PostEvent(event);
    CheckInitialSync();
}

// A set bit keeps its player: of four players, mask 5 keeps queues 0 and 2 and drops 1 and 3. This
// is for players who have sent no input, as the assertion demands, so there is nothing to roll
// back and no event is posted.
void Peer2PeerBackend::DisconnectOutside(uint32_t mask)
{
    for (int32_t i = 0; i < _num_players; ++i) {
        if (mask & (1u << i))
            continue;
        Rollback_Log("Disconnecting endpoint: %u.\n", unsigned(i));
        _endpoints[size_t(i)]->Disconnect();
        ROLLBACK_ASSERT(_local_connect_status[i].last_frame == -1);
        _local_connect_status[i].disconnected = 1;
    }
}

void Peer2PeerBackend::PostEvent(const SessionEvent& event)
{
    _listener->OnEvent(event);
}

// The caller's buffer must hold a whole UdpNetworkStats, which is copied out byte for byte.
int32_t Peer2PeerBackend::GetNetworkStats(int32_t* stats, int32_t handle)
{
    if (handle < 0 || handle >= _num_players)
        return BACKEND_PLAYER_OUT_OF_RANGE;
    UdpNetworkStats figures = {};
    _endpoints[size_t(handle)]->NetworkStats(&figures);
    memcpy(stats, &figures, sizeof figures);
    return BACKEND_OK;
}

// A negative count turns the automatic delay on and leaves the present delay as it is. A fixed
// delay goes straight to the local player's queue, so that player has to be added first.
int32_t Peer2PeerBackend::SetFrameDelay(int32_t frames)
{
    if (frames < 0) {
        _automatic_frame_delay = true;
        return BACKEND_OK;
    }
    _automatic_frame_delay = false;
    if (_local_player_queue >= 0)
        _sync.SetFrameDelay(_local_player_queue, frames);
    return BACKEND_OK;
}

int32_t Peer2PeerBackend::LocalFrameDelay() const
{
    return _local_player_queue >= 0 ? _sync.FrameDelayOf(_local_player_queue) : 0;
}

// Attached players get the new value now; those attached later take the stored one in
// AttachEndpoint.
int32_t Peer2PeerBackend::SetDisconnectTimeout(int32_t milliseconds)
{
    _disconnect_timeout = milliseconds;
    for (const std::unique_ptr<UdpProtocol>& endpoint : _endpoints) {
        if (endpoint->IsAttached())
            endpoint->SetDisconnectTimeout(milliseconds);
    }
    return BACKEND_OK;
}

int32_t Peer2PeerBackend::SetDisconnectNotifyStart(int32_t milliseconds)
{
    _disconnect_notify_start = milliseconds;
    for (const std::unique_ptr<UdpProtocol>& endpoint : _endpoints) {
        if (endpoint->IsAttached())
            endpoint->SetDisconnectNotifyStart(milliseconds);
    }
    return BACKEND_OK;
}

int32_t Peer2PeerBackend::SetChecksumReport(bool report)
{
    _checksum_report = report;
    return BACKEND_OK;
}

int32_t Peer2PeerBackend::SyncOnFrame(bool reset)
{
    // On failure Sync has marked the frame for a rerun, so the game may go on and be corrected
    // later.
    if (!_sync.SyncOnFrame(reset, ActivePlayers()))
        return P2P_NOT_SYNCHRONIZED;
    if (!reset)
        return BACKEND_OK;
    const int32_t generation = _sync.CurrentGeneration();
    for (int32_t i = 0; i < _num_players; ++i) {
        UdpProtocol& endpoint = *_endpoints[size_t(i)];
        if (!endpoint.IsRunning())
            continue;
        // A peer already on the new generation keeps the last frame its input gave; one still on
        // an older generation is moved to the current frame, as its old frame number no longer
        // applies.
        if (_local_connect_status[i].generation != generation)
            _local_connect_status[i].last_frame = _sync.FrameCount();
        endpoint.OnNewGeneration(generation);
    }
    // The generation number doubles as a frame number: checksums start again from it.
    _next_checksum_frame = generation;
    return BACKEND_OK;
}

// Starts with whoever is there: the local player and the connected peers go into the mask, the
// others are disconnected, and only then is the mask sent to the relay. With local queue 0 and
// only queue 2 connected, the mask is 1 + 4 = 5. Once synchronizing is over the call does nothing
// and succeeds.
int32_t Peer2PeerBackend::StartGame()
{
    if (!_synchronizing)
        return BACKEND_OK;
    if (!_relay)
        return BACKEND_UNSUPPORTED;
    uint32_t mask = 0;
    for (int32_t i = 0; i < _num_players; ++i) {
        const UdpProtocol& endpoint = *_endpoints[size_t(i)];
        if (endpoint.IsLocal() || endpoint.IsConnected())
            mask |= 1u << i;
    }
    DisconnectOutside(mask);
    _relay->SendStartRequest(mask);
    return BACKEND_OK;
}

int32_t Peer2PeerBackend::Chat(const char* text, int32_t target)
{
    if (!_relay)
        return BACKEND_UNSUPPORTED;
    _relay->SendChat(text ? text : "", target);
    return BACKEND_OK;
}

// Nothing enables preferences for this back end.
int32_t Peer2PeerBackend::SetLocalPrefs(const uint8_t*, int32_t)
{
    return BACKEND_NOT_ALLOWED;
}

int32_t Peer2PeerBackend::SetUserToken(const char* text)
{
    if (!_relay)
        return BACKEND_UNSUPPORTED;
    return _relay->SetUserToken(text ? text : "") == 0 ? BACKEND_OK : P2P_INVALID_TOKEN;
}

// Reaches only the endpoints running at the time of the call, and the relay if there is one.
int32_t Peer2PeerBackend::SetExtraLatency(int32_t milliseconds)
{
    for (const std::unique_ptr<UdpProtocol>& endpoint : _endpoints) {
        if (endpoint->IsRunning())
            endpoint->SetSendLatency(milliseconds);
    }
    if (_relay)
        _relay->SetSimulatedLatency(milliseconds);
    return BACKEND_OK;
}

int32_t Peer2PeerBackend::ConfirmedFrame()
{
    return _sync.LastConfirmedFrame();
}

// Rates cover the time since the last snapshot. The first call only takes one, and a call within
// 500 ms of it returns early; both leave the caller's struct untouched.
void Peer2PeerBackend::GetSessionStats(SessionStats* stats)
{
    if (_num_players == 0)
        return;
    const uint32_t now = Rollback_Milliseconds();
    if (_stats_time == 0) {
        SnapshotCounters(now);
        return;
    }
    // Unsigned subtraction stays right when the millisecond clock wraps around.
    const uint32_t elapsed = now - _stats_time;
    if (elapsed < kStatsInterval)
        return;
    int32_t* network = stats->network;
    // Bits per millisecond are kilobits per second: 5000 bytes in 500 ms give 80. Packets are
    // scaled to whole seconds, so 30 in 500 ms give 60.
    network[0] = int32_t((_udp.bytes_sent - _stats_bytes_sent) * 8 / elapsed);
    network[1] = int32_t((_udp.bytes_received - _stats_bytes_received) * 8 / elapsed);
    network[2] = int32_t((_udp.packets_sent - _stats_packets_sent) * 1000 / elapsed);
    network[3] = int32_t((_udp.packets_received - _stats_packets_received) * 1000 / elapsed);
    network[4] = _frame_rate;
    network[5] = _sync.FramesResimulated();
    network[6] = LocalFrameDelay();
    network[7] = _total_recommended_wait;
    network[8] = _sync.InputsRejected();
    network[9] = _relay ? int32_t(_relay->AverageLatency()) : -1;
    const int32_t remote = _num_players - 1;
    // Resized only when the number of players asks for it, since the caller is given a pointer
    // into this vector.
    if (_stats_entries.size() != size_t(remote * STATS_ENTRY_FIGURES))
        _stats_entries.assign(size_t(remote * STATS_ENTRY_FIGURES), 0);
    int32_t entry = 0;
    for (int32_t i = 0; i < _num_players && entry < remote; ++i) {
        const UdpProtocol& endpoint = *_endpoints[size_t(i)];
        if (!endpoint.IsAttached())
            continue;
        UdpNetworkStats figures;
        endpoint.NetworkStats(&figures);
        // Entries are packed, so the queue number is stored with each: with the local player in
        // queue 1 of four, attached queues 0, 2 and 3 fill entries 0, 1 and 2.
        int32_t* out = &_stats_entries[size_t(entry++ * STATS_ENTRY_FIGURES)];
        out[STATS_ENTRY_QUEUE] = i;
        out[STATS_ENTRY_FRAME_ADVANTAGE] = figures.local_frame_advantage;
        out[STATS_ENTRY_ROUND_TRIP] = endpoint.RoundTripTime();
        out[STATS_ENTRY_REMOTE_FRAME_RATE] = endpoint.RemoteFrameRate();
        out[STATS_ENTRY_REMOTE_FRAME_DELAY] = endpoint.RemoteFrameDelay();
    }
    stats->playerCount = remote;
    // The entries stay owned by this object, and the next call that gets past the interval check
    // overwrites them.
    stats->players = _stats_entries.data();
    SnapshotCounters(now);
}

// Time and counters are taken together, so that the next differences all cover the same span.
void Peer2PeerBackend::SnapshotCounters(uint32_t now)
{
    _stats_time = now;
    _stats_packets_sent = _udp.packets_sent;
    _stats_packets_received = _udp.packets_received;
    _stats_bytes_sent = _udp.bytes_sent;
    _stats_bytes_received = _udp.bytes_received;
}
