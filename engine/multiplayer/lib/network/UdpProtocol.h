// One remote player or spectator: a handshake of five round trips, then
// inputs (bit differences against the last acknowledged input, sent again
// until acknowledged), quality reports and keep-alives, the frame advantage
// for time sync, and the detection of silence. For testing it can delay what
// it sends and receives and send some messages out of order.
#pragma once

#include <cstdint>
#include <deque>

#include "host/net/Socket.h"
#include "multiplayer/lib/ConnectStatus.h"
#include "multiplayer/lib/GameInput.h"
#include "multiplayer/lib/network/PollSink.h"
#include "multiplayer/lib/network/TimeSync.h"
#include "multiplayer/lib/network/UdpMsg.h"

class Udp;

// Messages held at once in the send queue and in the receive-delay queue;
// more are dropped, as a full network would.
constexpr size_t UDP_PROTOCOL_QUEUE_CAP = 256;
constexpr int32_t UDP_SYNC_ROUND_TRIPS = 5;

struct UdpProtocolEvent {
    enum Type {
        Connected = 0,
        Synchronizing = 1,
        Synchronized = 2,
        Input = 3,
        Disconnected = 4,
        NetworkInterrupted = 5,
        NetworkResumed = 6,
    };
    Type type;
    union {
        GameInput input;
        struct {
            int32_t total;
            int32_t count;
        } synchronizing;
        struct {
            // Milliseconds left before the endpoint disconnects.
            int32_t disconnect_timeout;
        } network_interrupted;
    } u;
};

struct UdpNetworkStats {
    // Inputs sent and not yet acknowledged.
    int32_t send_queue_len;
    int32_t recv_queue_len;
    // The round-trip time in milliseconds.
    int32_t ping;
    int32_t kbps_sent;
    int32_t local_frame_advantage;
};

class UdpProtocol : public IPollSink {
public:
    enum class State { Syncing, Running, Disconnected };

    // Reads "rollback_network_delay" and "rollback_oop_percent".
    UdpProtocol();
    UdpProtocol(const UdpProtocol&) = delete;
    UdpProtocol& operator=(const UdpProtocol&) = delete;

    // Starts talking to the peer at the address through the socket; input
    // size is the bytes of every input the peer sends (1 to 30).
    void Attach(Udp* udp, PollList* poll, int32_t queue, const uint8_t address[4], uint16_t port, ConnectStatus* status,
                uint32_t connection_id, int32_t input_size);
    void StartSync();
    bool Accepts(const host::SocketAddressV4& from, const uint8_t* data, int32_t length) const;
    // A datagram Accepts took; dropped, with a log line, unless it is whole
    // and fits what the endpoint has received so far.
    void Receive(const uint8_t* data, int32_t length);
    void QueueInput(const GameInput& input);
    bool NextEvent(UdpProtocolEvent* event);
    void NetworkStats(UdpNetworkStats* stats) const;
    void UpdateFrameAdvantage(int32_t local_frame, int32_t local_frame_delay);
    int32_t RecommendedWait() const { return _timesync.RecommendedWait(false); }
    void SetDisconnectTimeout(int32_t timeout) { _disconnect_timeout = timeout; }
    void SetDisconnectNotifyStart(int32_t timeout) { _disconnect_notify_start = timeout; }
    void Disconnect();
    // Stops talking to the peer; the endpoint stays in the poll list, idle.
    void Detach() { _udp = nullptr; }
    // The last frame the peer reported for the player; false when it
    // reported the player disconnected.
    bool PeerConnectStatus(int32_t player, int32_t* last_frame) const;
    // Drops the pending inputs that a new generation replaces.
    void OnNewGeneration(int32_t generation);
    bool OnPoll() override;

    State CurrentState() const { return _current_state; }
    bool IsRunning() const { return _current_state == State::Running; }
    bool IsAttached() const { return _udp != nullptr; }
    bool IsConnected() const { return _connected; }
    bool IsLocal() const { return _is_local; }
    void SetLocal(bool local) { _is_local = local; }
    int32_t RoundTripTime() const { return _round_trip_time; }
    int32_t RemoteFrameDelay() const { return _remote_frame_delay; }
    int32_t RemoteFrameRate() const { return _remote_frame_rate; }
    void SetLocalFrameRate(int32_t rate) { _local_frame_rate = rate; }
    void SetSendLatency(int32_t latency) { _send_latency = latency; }

private:
    struct QueueEntry {
        uint32_t queue_time;
        host::SocketAddressV4 dest_addr;
        UdpMsg msg;
    };
    struct DelayedDatagram {
        uint32_t delivery_time;
        int32_t length;
        uint8_t bytes[UDP_MSG_MAX_SIZE];
    };
    struct OutOfOrder {
        bool held = false;
        uint32_t send_time = 0;
        host::SocketAddressV4 dest_addr;
        UdpMsg msg;
    };

    // Sending (UdpProtocol_Send.cpp).
    void SendMsg(UdpMsg& msg);
    void PumpSendQueue(uint32_t now);
    bool DueToLeave(const QueueEntry& entry, uint32_t now) const;
    void SendNow(UdpMsg& msg, const host::SocketAddressV4& to);
    void SendSyncRequest();

    // The pending inputs as last encoded, from the oldest on: an input
    // queued since is encoded alone and appended. Dropping pending inputs
    // starts it again from the acknowledged one.
    struct EncodedOutput {
        uint8_t bits[MAX_COMPRESSED_BITS / 8] = {};
        int32_t num_bits = 0;
        size_t inputs = 0;
        // It ends before the pending inputs do: at another generation or at
        // the limit.
        bool closed = false;
        GameInput last;
    };

    // The input stream (UdpProtocol_Input.cpp).
    void SendPendingOutput();
    void EncodePendingOutput();
    void ForgetEncodedOutput() { _encoded.inputs = 0; }
    bool CheckInput(const UdpMsg& msg) const;
    void OnInput(const UdpMsg& msg);
    void ReceiveInputs(const UdpInputPayload& input);
    void MergePeerConnectStatus(const UdpInputPayload& input);
    void ClearAckedInputs(int32_t ack_generation, int32_t ack_frame);

    // Receiving (UdpProtocol_Receive.cpp).
    void Dispatch(const uint8_t* data, int32_t length);
    bool Handle(const UdpMsg& msg);
    bool OnSyncRequest(const UdpMsg& msg);
    bool OnSyncReply(const UdpMsg& msg);
    bool OnQualityReport(const UdpMsg& msg);
    bool OnQualityReply(const UdpMsg& msg);

    // Timers (UdpProtocol_Poll.cpp).
    void PollRunning(uint32_t now);
    void PollSilence(uint32_t now);
    void UpdateNetworkStats(uint32_t now);

    void QueueEvent(const UdpProtocolEvent& event);

    Udp* _udp = nullptr;
    host::SocketAddressV4 _peer_addr;
    uint16_t _magic_number = 0;
    int32_t _queue = -1;
    bool _is_local = false;
    uint16_t _remote_magic_number = 0;
    bool _connected = false;
    int32_t _send_latency = 0;
    int32_t _oop_percent = 0;
    OutOfOrder _oo_packet;
    std::deque<QueueEntry> _send_queue;
    std::deque<DelayedDatagram> _receive_delay_queue;

    int32_t _round_trip_time = 0;
    uint32_t _packets_sent = 0;
    uint32_t _bytes_sent = 0;
    int32_t _kbps_sent = 0;
    uint32_t _stats_start_time = 0;

    ConnectStatus* _local_connect_status = nullptr;
    ConnectStatus _peer_connect_status[UDP_MSG_MAX_PLAYERS];

    State _current_state = State::Syncing;
    struct {
        int32_t roundtrips_remaining = 0;
        uint32_t random = 0;
        bool first_request_seen = false;
    } _sync;
    struct {
        uint32_t last_quality_report_time = 0;
        uint32_t last_network_stats_interval = 0;
        uint32_t last_input_packet_recv_time = 0;
    } _running;

    int32_t _local_frame_advantage = 0;
    int32_t _local_frame_rate = 60;
    int32_t _remote_frame_rate = 60;
    int32_t _local_frame_delay = 0;
    int32_t _remote_frame_delay = 0;

    std::deque<GameInput> _pending_output;
    EncodedOutput _encoded;
    GameInput _last_received_input;
    GameInput _last_sent_input;
    GameInput _last_acked_input;
    uint32_t _last_input_data_recv_time = 0;

    uint32_t _last_send_time = 0;
    uint32_t _last_recv_time = 0;
    uint32_t _last_sync_request_time = 0;
    uint32_t _shutdown_timeout = 0;
    bool _disconnect_event_sent = false;
    int32_t _disconnect_timeout = 0;
    int32_t _disconnect_notify_start = 0;
    bool _disconnect_notify_sent = false;

    uint16_t _next_send_seq = 0;
    uint16_t _next_recv_seq = 0;
    int32_t _input_size = 0;

    TimeSync _timesync;
    std::deque<UdpProtocolEvent> _event_queue;
    uint32_t _connection_id = 0;
};
