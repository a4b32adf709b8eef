// What the endpoints and the relay report, turned into session events, and
// the check whether the game can start.
#include <cstring>

#include "multiplayer/lib/Rollback_Assert.h"
#include "multiplayer/lib/Rollback_Log.h"
#include "multiplayer/lib/SessionListener.h"
#include "multiplayer/lib/backends/Peer2PeerBackend.h"
#include "multiplayer/lib/network/UdpRelayProto.h"

namespace {

// Whether a remote input continues what is known of its player: never a gap
// after the last frame, a newer generation only from its own first frame,
// and an older generation only with the next frame.
bool ContinuesStatus(const ConnectStatus& status, const GameInput& input)
{
    // With last_frame at 7, frame 8 may follow, while 9 is refused because 8 would be missing.
    // Frames at or below last_frame get past this test and are left to the ones after it.
    if (input.frame > status.last_frame + 1)
        return false;
    // A generation carries the number of its first frame. Generation 120 is therefore entered only
    // with frame 120, and the gap test above also requires last_frame to be at least 119 by then.
    if (status.generation < input.generation)
        return input.frame == input.generation;
    // Within the known generation even a repeated frame passes. From an older one, with the status
    // at generation 120 and last_frame 130, frame 131 passes and frame 125 does not.
    return status.generation == input.generation || input.frame == status.last_frame + 1;
}

// The text cut to fit the capacity with its terminator.
void CopyText(char* out, size_t capacity, const char* text)
{
    // The scan stops at capacity - 1, so text without a terminator is not read beyond that. The
    // capacity must be at least 1, or the subtraction wraps.
    const size_t length = strnlen(text, capacity - 1);
    memcpy(out, text, length);
    out[length] = '\0';
}

}  // namespace

// The first endpoint that accepts the datagram takes it and ends the search; one that nobody
// accepts is dropped silently. Through a relay the players' endpoints share one address, so the
// sender alone cannot tell them apart, which is why Accepts is given the data too.
void Peer2PeerBackend::OnMessage(const host::SocketAddressV4& from, const uint8_t* data, int32_t length)
{
    for (const std::unique_ptr<UdpProtocol>& endpoint : _endpoints) {
        if (endpoint->Accepts(from, data, length)) {
            endpoint->Receive(data, length);
            return;
        }
    }
    // Slots from _num_spectators on are not in use and are not asked.
    for (int32_t i = 0; i < _num_spectators; ++i) {
        if (_spectators[size_t(i)].Accepts(from, data, length)) {
            _spectators[size_t(i)].Receive(data, length);
            return;
        }
    }
}

void Peer2PeerBackend::OnRelayMessage(const host::SocketAddressV4& from, const UdpRelayMsg& msg, int32_t)
{
    Rollback_Log("Received relay msg: %u, type: %u.\n", msg.message_id, unsigned(msg.type));
    if (_relay)
        _relay->OnMessage(from, msg);
}

// Shared by players and spectators: the player value is a queue number for the former and
// P2P_SPECTATOR_BASE plus the index for the latter. OnPeerEvent and OnSpectatorEvent call it first
// and then do what is particular to their side.
void Peer2PeerBackend::OnEndpointEvent(const UdpProtocolEvent& event, int32_t player)
{
    SessionEvent session = {};
    switch (event.type) {
    case UdpProtocolEvent::Connected:
        session.code = SESSION_EVENT_CONNECTED_TO_PLAYER;
        session.u.connected.player = player;
        break;
    case UdpProtocolEvent::Synchronizing:
        session.code = SESSION_EVENT_SYNCHRONIZING_WITH_PLAYER;
        session.u.synchronizing.player = player;
        session.u.synchronizing.count = event.u.synchronizing.count;
        session.u.synchronizing.total = event.u.synchronizing.total;
        break;
    case UdpProtocolEvent::Synchronized:
        session.code = SESSION_EVENT_SYNCHRONIZED_WITH_PLAYER;
        session.u.synchronized.player = player;
        // Posted before the check, because the check may post the running event, and the listener
        // should hear of this player first.
        PostEvent(session);
        CheckInitialSync();
        return;
    case UdpProtocolEvent::NetworkInterrupted:
        session.code = SESSION_EVENT_CONNECTION_INTERRUPTED;
        session.u.interrupted.player = player;
        session.u.interrupted.timeout = event.u.network_interrupted.disconnect_timeout;
        break;
    case UdpProtocolEvent::NetworkResumed:
        session.code = SESSION_EVENT_CONNECTION_RESUMED;
        session.u.resumed.player = player;
        break;
    // Nothing is posted for these two. The callers act on them, since an input goes to the core
    // and a disconnect differs between players and spectators.
    case UdpProtocolEvent::Input:
    case UdpProtocolEvent::Disconnected:
        return;
    }
    PostEvent(session);
}

void Peer2PeerBackend::OnPeerEvent(const UdpProtocolEvent& event, int32_t queue)
{
    OnEndpointEvent(event, queue);
    ConnectStatus& status = _local_connect_status[queue];
    if (event.type == UdpProtocolEvent::Disconnected) {
        DisconnectPlayer(queue);
        return;
    }
    // Once a queue is disconnected its late inputs are ignored, so its last_frame stays where the
    // disconnect left it.
    if (event.type != UdpProtocolEvent::Input || status.disconnected)
        return;
    const GameInput& input = event.u.input;
    if (!ContinuesStatus(status, input)) {
        Rollback_Log("Dropping remote input (%d, %d) for queue %d after (%d, %d).\n", input.generation, input.frame,
                     queue, int32_t(status.generation), status.last_frame);
        return;
    }
    // The status moves only after the core has taken the input. The confirmed frame is computed
    // from last_frame, so recording a refused input would confirm a frame the core does not hold.
    if (!_sync.AcceptRemoteInput(queue, input))
        return;
    Rollback_Log("setting remote connect status for queue %d to %d\n", queue, input.frame);
    status.generation = input.generation;
    status.last_frame = input.frame;
}

// A spectator has no queue and no connect status, so a disconnect touches only its endpoint and
// the listener. Index 2 is reported as player 1002.
void Peer2PeerBackend::OnSpectatorEvent(const UdpProtocolEvent& event, int32_t index)
{
    OnEndpointEvent(event, P2P_SPECTATOR_BASE + index);
    if (event.type != UdpProtocolEvent::Disconnected)
        return;
    _spectators[size_t(index)].Disconnect();
    SessionEvent session = {};
    session.code = SESSION_EVENT_DISCONNECTED_FROM_PLAYER;
    session.u.disconnected.player = P2P_SPECTATOR_BASE + index;
    PostEvent(session);
}

// Tried again on every Poll while synchronizing, and also right after an endpoint synchronizes or
// the relay starts the game. Any condition not yet met simply returns, leaving the next call to
// try again.
void Peer2PeerBackend::CheckInitialSync()
{
    if (!_initialized || !_synchronizing || (_start_held && !_relay_started_game))
        return;
    for (int32_t i = 0; i < _num_players; ++i) {
        const UdpProtocol& endpoint = *_endpoints[size_t(i)];
        // Queues without an attached endpoint, such as the local one, do not hold the start, and
        // neither do players already disconnected.
        if (endpoint.IsAttached() && !endpoint.IsRunning() && !_local_connect_status[i].disconnected)
            return;
    }
    for (int32_t i = 0; i < _num_spectators; ++i) {
        const UdpProtocol& spectator = _spectators[size_t(i)];
        // An attached spectator holds the start just as a player does.
        if (spectator.IsAttached() && !spectator.IsRunning())
            return;
    }
    // The listener is asked last, when every connection is ready. If it answers false, the session
    // keeps synchronizing and the listener is asked again.
    if (!_listener->ReadyToStart())
        return;
    SessionEvent event = {};
    event.code = SESSION_EVENT_RUNNING;
    PostEvent(event);
    // Cleared after the event is posted, so code reached from PostEvent still finds
    // IsSynchronizing true.
    _synchronizing = false;
}

// The relay is asked for the session once, with the user token set by then.
void Peer2PeerBackend::AskRelay()
{
    // Poll comes here on each call until the relay is connected, so the flag keeps the request
    // from being queued again.
    if (_relay_asked)
        return;
    _relay_asked = true;
    UdpRelayMsg msg = UdpRelayMsg_Make(UdpRelayMsgType::RequestInfo);
    memcpy(msg.u.request_info.user_token, _relay->Token().data(), UDP_RELAY_TOKEN_SIZE);
    _relay->SendReliable(msg);
}

void Peer2PeerBackend::HandleRelayEvents()
{
    if (!_relay)
        return;
    UdpRelayEvent event;
    while (_relay->NextEvent(&event)) {
        if (RelayEventFits(event))
            HandleRelayEvent(event);
    }
}

// Checks the relay's numbers before HandleRelayEvent uses them as counts and indexes. An event
// that does not fit is logged and dropped without changing the session.
bool Peer2PeerBackend::RelayEventFits(const UdpRelayEvent& event) const
{
    if (event.type == UdpRelayEvent::Connected) {
        const int32_t players = event.u.connected.room_size;
        const int32_t local = event.u.connected.local_player;
        // DelayedInit asserts the same range of players and indexes the endpoints with the local
        // one. A room of 2 therefore allows only local player 0 or 1.
        if (players >= 1 && players <= UDP_MSG_MAX_PLAYERS && local >= 0 && local < players)
            return true;
        Rollback_Log("Ignoring relay connection of %d players as player %d.\n", players, local);
        return false;
    }
    if (event.type != UdpRelayEvent::StartGame)
        return true;
    const uint32_t mask = event.u.start_game.players_mask;
    // No bit may stand for a player outside the session. With two players, mask 0x3 shifts to 0
    // and fits, while 0x5 leaves 1 and is refused.
    bool fits = _num_players >= 1 && (mask >> _num_players) == 0;
    // A player missing from the mask is about to be disconnected by DisconnectOutside, which
    // relies on nothing having come from it, so its last_frame must still be -1.
    for (int32_t i = 0; fits && i < _num_players; ++i)
        fits = (mask & (1u << i)) || _local_connect_status[i].last_frame == -1;
    if (!fits)
        Rollback_Log("Ignoring relay start of players 0x%x.\n", mask);
    return fits;
}

void Peer2PeerBackend::HandleRelayEvent(const UdpRelayEvent& event)
{
    SessionEvent session = {};
    switch (event.type) {
    case UdpRelayEvent::Connected:
        // The players are set up before the event is posted, so the listener learns its number
        // when the session already has that shape.
        DelayedInit(event.u.connected.room_size, event.u.connected.local_player);
        session.code = SESSION_EVENT_SERVER_ASSIGNED_PLAYER;
        session.u.assigned.player_id = event.u.connected.local_player;
        session.u.assigned.num_players = event.u.connected.room_size;
        break;
    case UdpRelayEvent::ConnectionRejected:
        session.code = SESSION_EVENT_CLIENT_VERSION_UNSUPPORTED;
        break;
    case UdpRelayEvent::GameFull:
        session.code = SESSION_EVENT_GAME_FULL;
        break;
    case UdpRelayEvent::StartGame:
        // A start that arrives once the game is running must not disconnect anyone.
        if (!_synchronizing)
            return;
        // The flag and the disconnects both come before the check: CheckInitialSync returns while
        // a held start is not released, and it would wait for absent players not yet marked
        // disconnected.
        _relay_started_game = true;
        DisconnectOutside(event.u.start_game.players_mask);
        CheckInitialSync();
        return;
    case UdpRelayEvent::EndGame:
        session.code = SESSION_EVENT_GAME_ENDED;
        CopyText(session.u.game_ended.text, sizeof session.u.game_ended.text, event.u.end_game.text);
        break;
    case UdpRelayEvent::NotSupportedProtocolVersion:
        session.code = SESSION_EVENT_UNSUPPORTED_PROTOCOL;
        session.u.unsupported_protocol.code = event.u.not_supported.reason;
        CopyText(session.u.unsupported_protocol.text, sizeof session.u.unsupported_protocol.text,
                 event.u.not_supported.text);
        break;
    case UdpRelayEvent::ChatMsg:
        session.code = SESSION_EVENT_CHAT;
        session.u.chat.from = event.u.chat.source;
        session.u.chat.to = event.u.chat.destination;
        CopyText(session.u.chat.text, sizeof session.u.chat.text, event.u.chat.text);
        break;
    case UdpRelayEvent::PlayerPrefs:
        session.code = SESSION_EVENT_PREFERENCES;
        session.u.preferences.player = event.u.prefs.player;
        session.u.preferences.size = int32_t(event.u.prefs.length);
        memcpy(session.u.preferences.bytes, event.u.prefs.bytes, event.u.prefs.length);
        break;
    case UdpRelayEvent::HighLatency:
        session.code = SESSION_EVENT_LATENCY_TOO_HIGH;
        break;
    }
    PostEvent(session);
}

// Rebuilds the session for the numbers the relay assigned. Every queue is first added as a remote
// player, then the local one is taken off the network.
void Peer2PeerBackend::DelayedInit(int32_t num_players, int32_t local_player)
{
    Rollback_Log("Delayed Init num_players: %u, local_player: %u.\n", unsigned(num_players), unsigned(local_player));
    ROLLBACK_ASSERT(num_players > 0);
    ROLLBACK_ASSERT(num_players <= UDP_MSG_MAX_PLAYERS);
    _num_players = num_players;
    _local_player_queue = local_player;
    ConfigureSync();
    // The endpoints made at construction were never attached; they leave
    // the poll list with their release.
    std::erase_if(_poll, [this](IPollSink* sink) {
        for (const std::unique_ptr<UdpProtocol>& endpoint : _endpoints) {
            if (sink == endpoint.get())
                return true;
        }
        return false;
    });
    // Must follow the clean-up of the poll list, which holds plain pointers and recognizes the old
    // endpoints by comparing them with those still in _endpoints.
    CreateEndpoints();
    ResetLocalStatuses();
    for (int32_t i = 0; i < num_players; ++i) {
        PlayerDesc player;
        player.kind = PLAYER_REMOTE;
        // Player numbers count from 1, so queue 0 is added as number 1.
        player.number = i + 1;
        memcpy(&player.address, _relay_address, sizeof player.address);
        player.port = _relay_port;
        int32_t handle = -1;
        AddPlayer(player, &handle);
    }
    UdpProtocol& local = *_endpoints[size_t(local_player)];
    // Detached, this endpoint is passed over by the checks on IsAttached. With two players and
    // local player 1, only endpoint 0 still talks to the relay.
    local.Detach();
    local.SetLocal(true);
    // Set last, since CheckInitialSync refuses to start until then and so cannot run on a
    // half-built session.
    _initialized = true;
}
