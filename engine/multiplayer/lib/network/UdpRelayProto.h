// The client of a relay server: messages sent until acknowledged, the
// ordered streams of chat, preferences and start delivered in order, the
// latency to the relay, and the relay's answers as events for the session.
#pragma once

#include <cstdint>
#include <deque>
#include <map>

#include "host/net/Socket.h"
#include "multiplayer/lib/network/PollSink.h"
#include "multiplayer/lib/network/UdpRelayMsg.h"
#include "multiplayer/lib/network/UserToken.h"

class Udp;

// Messages held at once in the store, the receive-delay queue and the
// reorder queue; more are dropped with a log line.
constexpr size_t UDP_RELAY_QUEUE_CAP = 256;
// A stored message goes out again this long after its last send.
constexpr uint32_t UDP_RELAY_RESEND_INTERVAL = 200;
constexpr uint32_t UDP_RELAY_CHAT_INTERVAL = 100;
constexpr int32_t UDP_RELAY_LATENCY_SAMPLES = 10;
// The result of a user token that is not a UUID.
constexpr int32_t UDP_RELAY_INVALID_TOKEN = 13;

// Where the client stands with the relay.
enum UdpRelayState : int32_t {
    RELAY_STATE_NONE = 0,
    // A ping sent before the session was asked for has been answered.
    RELAY_STATE_PONGED = 1,
    RELAY_STATE_PINGING = 2,
    // The session was asked for (request-info) and the answer is awaited.
    RELAY_STATE_WAITING = 3,
    RELAY_STATE_CONNECTED = 4,
};

struct UdpRelayEvent {
    enum Type {
        Connected = 0,
        ConnectionRejected = 1,
        GameFull = 2,
        StartGame = 3,
        EndGame = 4,
        NotSupportedProtocolVersion = 5,
        ChatMsg = 6,
        PlayerPrefs = 7,
        HighLatency = 8,
    };
    Type type;
    union {
        struct {
            int32_t room_size;
            int32_t local_player;
        } connected;
        struct {
            uint32_t players_mask;
            uint32_t sequence;
        } start_game;
        struct {
            char text[UDP_RELAY_TEXT_SIZE + 1];
        } end_game;
        struct {
            uint8_t reason;
            char text[UDP_RELAY_TEXT_SIZE + 1];
        } not_supported;
        struct {
            int32_t source;
            int32_t destination;
            uint32_t sequence;
            char text[UDP_RELAY_CHAT_SIZE + 1];
        } chat;
        struct {
            int32_t player;
            uint32_t length;
            uint32_t sequence;
            uint8_t bytes[UDP_RELAY_PREFS_MAX];
        } prefs;
    } u;
};

class UdpRelayProto : public IPollSink {
public:
    // Talks to the relay at the address through the socket.
    UdpRelayProto(Udp* udp, const uint8_t address[4], uint16_t port);
    UdpRelayProto(const UdpRelayProto&) = delete;
    UdpRelayProto& operator=(const UdpRelayProto&) = delete;

    // Sent now and again until the relay acknowledges it; pings, pongs and
    // acknowledgements go once.
    void SendReliable(UdpRelayMsg msg);
    void SendUnreliable(const UdpRelayMsg& msg);
    // Only from the relay's address and port, of version 1.7.0.
    void OnMessage(const host::SocketAddressV4& from, const UdpRelayMsg& msg);
    bool NextEvent(UdpRelayEvent* event);

    // To a player, from the sender itself; the first 128 bytes of the text.
    void SendChat(const char* text, int32_t destination);
    // At most 800 bytes.
    void SendPrefs(const uint8_t* bytes, int32_t length);
    void SendStartRequest(uint32_t players_mask);
    void SendChecksum(int32_t frame, uint32_t checksum);
    // The time in its low 32 bits, a random value above.
    void SendPing();
    // UDP_RELAY_INVALID_TOKEN for a text that is not a UUID, else 0.
    int32_t SetUserToken(const char* text);

    // Delivers the received messages that are due and flushes the store.
    bool OnPoll() override;

    int32_t ConnectionState() const { return _connection_state; }
    double AverageLatency() const { return _average_latency; }
    void SetSimulatedLatency(int32_t latency) { _simulated_latency = latency; }
    const UserToken& Token() const { return _user_token; }
    int32_t PongsReceived() const { return _pongs_received; }
    uint32_t MessagesSent() const { return _msgs_sent; }
    uint32_t BytesSent() const { return _bytes_sent; }

private:
    struct StoredMsg {
        uint32_t send_time;
        bool sent;
        uint32_t last_send_time;
        // Released after its first send.
        bool once;
        UdpRelayMsg msg;
    };
    struct DelayedMsg {
        uint32_t delivery_time;
        UdpRelayMsg msg;
    };

    // Sending (UdpRelayProto.cpp).
    void Store(UdpRelayMsg msg, bool once);
    void Flush(uint32_t now);
    bool Due(const StoredMsg& stored, uint32_t now) const;
    void SendUnreliableAs(const char* prefix, const UdpRelayMsg& msg);
    void SendBytes(const UdpRelayMsg& msg);
    void CountSent();
    uint32_t DelayFrom(uint32_t now) const;

    // Receiving (UdpRelayProto_Receive.cpp).
    void Handle(const UdpRelayMsg& msg);
    void OnPong(const UdpRelayMsg& msg);
    void OnRejected(const UdpRelayMsg& msg);
    void PostEvent(const UdpRelayEvent& event);
    void PostOrdered(const UdpRelayEvent& event, uint32_t sequence);
    void DrainReorderQueue();

    Udp* _udp;
    host::SocketAddressV4 _relay_addr;
    UserToken _user_token = {};
    uint32_t _next_msg_id = 0;
    std::map<uint32_t, StoredMsg> _msg_by_id;
    // Next sequence to send by stream: 11 chat, 12 preferences and start.
    std::map<int32_t, uint32_t> _send_seq;
    // Next sequence expected by stream: 6 chat, 7 preferences and start.
    std::map<int32_t, uint32_t> _recv_seq;
    // Ordered events by sequence, smallest first.
    std::multimap<uint32_t, UdpRelayEvent> _reorder_queue;
    std::deque<UdpRelayEvent> _event_queue;
    std::deque<DelayedMsg> _receive_delay_queue;
    int32_t _simulated_latency = 0;
    int32_t _latency_count = 0;
    int64_t _latency_sum = 0;
    int32_t _latency_samples[UDP_RELAY_LATENCY_SAMPLES] = {};
    double _average_latency = 0;
    uint32_t _last_chat_send_time = 0;
    int32_t _connection_state = RELAY_STATE_NONE;
    int32_t _pongs_received = 0;
    uint32_t _msgs_sent = 0;
    uint32_t _bytes_sent = 0;
};
