// The networked back end: up to four players and 32 spectators, each remote
// one behind an endpoint on one datagram socket. It runs the rollback core,
// decides which frame every player has confirmed, rolls back when a player
// leaves in the past, eases its input delay to the measured latency, and
// turns what the endpoints report into session events. Through a relay, the
// relay assigns the players and carries start, end, chat and preferences.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "multiplayer/lib/Backend.h"
#include "multiplayer/lib/ConnectStatus.h"
#include "multiplayer/lib/Sync.h"
#include "multiplayer/lib/network/PollSink.h"
#include "multiplayer/lib/network/Udp.h"
#include "multiplayer/lib/network/UdpMsg.h"
#include "multiplayer/lib/network/UdpProtocol.h"

class SessionListener;
struct SessionEvent;
class UdpRelayProto;
struct UdpRelayEvent;

constexpr int32_t P2P_MAX_SPECTATORS = 32;
constexpr int32_t P2P_SPECTATOR_BASE = 1000;
constexpr int32_t P2P_PREDICTION_FRAMES = 8;

// Result codes of this back end beside those of Backend.h.
constexpr int32_t P2P_PREDICTION_THRESHOLD = 4;
constexpr int32_t P2P_IN_ROLLBACK = 7;
constexpr int32_t P2P_PLAYER_DISCONNECTED = 9;
constexpr int32_t P2P_TOO_MANY_SPECTATORS = 10;
constexpr int32_t P2P_NOT_SYNCHRONIZED = 12;
constexpr int32_t P2P_INVALID_TOKEN = 13;

// Where a relay listens, and the connection id the session's messages carry.
struct RelayEndpoint {
    uint8_t address[4];
    uint16_t port;
    uint32_t connection_id;
};

// Figures of one attached endpoint in the session statistics.
enum SessionStatsEntry : int32_t {
    STATS_ENTRY_QUEUE,
    STATS_ENTRY_FRAME_ADVANTAGE,
    STATS_ENTRY_ROUND_TRIP,
    STATS_ENTRY_REMOTE_FRAME_RATE,
    STATS_ENTRY_REMOTE_FRAME_DELAY,
    STATS_ENTRY_FIGURES,
};

// Calls every sink in order; true when one of them answered false.
bool PollList_Pump(PollList& list);

class Peer2PeerBackend : public Backend, public Udp::Callbacks {
public:
    // The game name and the last value are not used. A player's address is
    // the four bytes of the dotted quad in memory order.
    Peer2PeerBackend(SessionListener* listener, const char* game_name, uint16_t local_port, int32_t num_players,
                     int32_t input_size, int32_t extra);
    // Plays through the relay: it assigns the players once it answers.
    Peer2PeerBackend(SessionListener* listener, const char* game_name, uint16_t local_port, int32_t num_players,
                     int32_t input_size, int32_t extra, const RelayEndpoint& relay);
    ~Peer2PeerBackend() override;
    Peer2PeerBackend(const Peer2PeerBackend&) = delete;
    Peer2PeerBackend& operator=(const Peer2PeerBackend&) = delete;

    int32_t Poll() override;
    int32_t AddPlayer(const PlayerDesc& player, int32_t* handle) override;
    int32_t AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t size) override;
    int32_t SyncInput(uint8_t* bytes, int32_t size, int32_t* disconnectFlags) override;
    int32_t AdvanceFrame() override;
    int32_t DisconnectPlayer(int32_t handle) override;
    // The handle's endpoint figures, laid out as UdpNetworkStats.
    int32_t GetNetworkStats(int32_t* stats, int32_t handle) override;
    int32_t SetFrameDelay(int32_t frames) override;
    int32_t SetDisconnectTimeout(int32_t milliseconds) override;
    int32_t SetDisconnectNotifyStart(int32_t milliseconds) override;
    int32_t SetChecksumReport(bool report) override;
    int32_t SyncOnFrame(bool reset) override;
    int32_t StartGame() override;
    int32_t Chat(const char* text, int32_t target) override;
    int32_t SetLocalPrefs(const uint8_t* bytes, int32_t size) override;
    int32_t SetUserToken(const char* text) override;
    int32_t SetExtraLatency(int32_t milliseconds) override;
    int32_t ConfirmedFrame() override;
    void GetSessionStats(SessionStats* stats) override;

    virtual void OnEndpointEvent(const UdpProtocolEvent& event, int32_t player);
    virtual void OnPeerEvent(const UdpProtocolEvent& event, int32_t queue);
    virtual void OnSpectatorEvent(const UdpProtocolEvent& event, int32_t index);

    void OnMessage(const host::SocketAddressV4& from, const uint8_t* data, int32_t length) override;
    void OnRelayMessage(const host::SocketAddressV4& from, const UdpRelayMsg& msg, int32_t length) override;

    uint16_t Port() const { return _udp.Port(); }
    const Udp& Socket() const { return _udp; }
    const Sync& Core() const { return _sync; }
    bool IsSynchronizing() const { return _synchronizing; }
    int32_t NumPlayers() const { return _num_players; }
    int32_t LocalPlayer() const { return _local_player_queue; }
    int32_t LocalFrameDelay() const;
    int32_t FrameRate() const { return _frame_rate; }
    const ConnectStatus& LocalStatus(int32_t queue) const { return _local_connect_status[queue]; }
    UdpRelayProto* Relay() const { return _relay.get(); }

private:
    struct FrameRateTracker {
        int32_t count = 0;
        int32_t last_frame = -1;
        uint32_t last_time = 0;
        int32_t samples[10] = {60, 60, 60, 60, 60, 60, 60, 60, 60, 60};
    };

    // Peer2PeerBackend.cpp: set-up, players and the calls of the game.
    void ConfigureSync();
    void CreateEndpoints();
    void ResetLocalStatuses();
    void AttachEndpoint(UdpProtocol& endpoint, int32_t queue, const uint8_t address[4], uint16_t port,
                        int32_t input_size);
    std::vector<bool> ActivePlayers() const;
    bool PeerWithoutInput() const;
    void DisconnectQueue(int32_t queue, int32_t syncto);
    // Disconnects every player outside the mask; they have sent nothing yet.
    void DisconnectOutside(uint32_t mask);
    void PostEvent(const SessionEvent& event);
    void SnapshotCounters(uint32_t now);

    // Peer2PeerBackend_Poll.cpp: the work of every frame.
    void UpdateAutomaticFrameDelay(int32_t frame);
    void UpdateFrameRate(int32_t frame);
    int32_t ConfirmedFrameOfTwo();
    int32_t ConfirmedFrameOfMany();
    void ReportChecksum(int32_t total);
    void PushToSpectators(int32_t total);
    void UpdateTimeSync(int32_t frame);
    void DrainEndpointEvents();

    // Peer2PeerBackend_Relay.cpp: the relay's events and the start.
    void AskRelay();
    void HandleRelayEvents();
    void HandleRelayEvent(const UdpRelayEvent& event);
    bool RelayEventFits(const UdpRelayEvent& event) const;
    void DelayedInit(int32_t num_players, int32_t local_player);
    void CheckInitialSync();

    SessionListener* _listener;
    std::unique_ptr<UdpRelayProto> _relay;
    PollList _poll;
    ConnectStatus _local_connect_status[UDP_MSG_MAX_PLAYERS];
    Sync _sync{_local_connect_status};
    Udp _udp;
    std::vector<std::unique_ptr<UdpProtocol>> _endpoints;
    std::array<UdpProtocol, P2P_MAX_SPECTATORS> _spectators;
    int32_t _num_spectators = 0;
    int32_t _input_size;
    bool _synchronizing = true;
    bool _initialized = false;
    int32_t _num_players;
    int32_t _next_recommended_sleep = 0;
    int32_t _total_recommended_wait = 0;
    int32_t _next_spectator_frame = 0;
    int32_t _next_checksum_frame = 0;
    bool _checksum_report = false;
    int32_t _disconnect_timeout = 5000;
    int32_t _disconnect_notify_start = 750;
    uint32_t _connection_id = 0;
    uint8_t _relay_address[4] = {};
    uint16_t _relay_port = 0;
    bool _relay_asked = false;
    uint32_t _stats_time = 0;
    uint32_t _stats_packets_sent = 0;
    uint32_t _stats_packets_received = 0;
    uint32_t _stats_bytes_sent = 0;
    uint32_t _stats_bytes_received = 0;
    std::vector<int32_t> _stats_entries;
    int32_t _local_player_queue = -1;
    // A relay session holds the start until the relay says the game starts.
    bool _start_held = false;
    bool _relay_started_game = false;
    bool _automatic_frame_delay = false;
    FrameRateTracker _frame_rate_tracker;
    int32_t _frame_rate = 60;
};
