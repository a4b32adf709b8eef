// The session's one datagram socket: it counts what goes through it and,
// when polled, hands every waiting datagram to its receiver, relay messages
// apart. While a send batch lives, sends wait and leave together, in order,
// when the outermost batch ends: one system call for a frame's datagrams.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/net/Socket.h"
#include "multiplayer/lib/network/PollSink.h"
#include "multiplayer/lib/network/UdpBackend.h"

struct UdpRelayMsg;

class Udp : public IPollSink {
public:
    class Callbacks {
    public:
        virtual ~Callbacks() = default;
        virtual void OnMessage(const host::SocketAddressV4& from, const uint8_t* data, int32_t length) = 0;
        virtual void OnRelayMessage(const host::SocketAddressV4& from, const UdpRelayMsg& msg, int32_t length);
    };

    // Opens the socket on the port and joins the poll list.
    void Attach(uint16_t port, PollList* poll, Callbacks* callbacks);
    void SendTo(const uint8_t* data, int32_t length, int32_t flags, const host::SocketAddressV4& to);
    bool OnPoll() override;

    // The bound port; 0 before Attach or when binding failed.
    uint16_t Port() const;

    // Sends wait from the first HoldSends until as many ReleaseSends;
    // UdpSendBatch pairs them.
    void HoldSends();
    void ReleaseSends();

    uint32_t packets_sent = 0;
    uint32_t packets_received = 0;
    uint32_t bytes_sent = 0;
    uint32_t bytes_received = 0;

private:
    struct HeldSend {
        size_t offset;
        int32_t length;
        host::SocketAddressV4 to;
    };
    void SendHeld();
    void Dispatch(const uint8_t* data, int32_t length, const host::SocketAddressV4& from);

    std::unique_ptr<UdpSocket> _socket;
    Callbacks* _callbacks = nullptr;
    int32_t _hold_depth = 0;
    std::vector<HeldSend> _held;
    std::vector<uint8_t> _held_bytes;
    std::vector<host::SocketDatagram> _send_batch;
    std::vector<host::SocketDatagram> _receive_batch;
    std::vector<uint8_t> _receive_buffers;
};

// Holds the socket's sends for its lifetime.
class UdpSendBatch {
public:
    explicit UdpSendBatch(Udp& udp) : _udp(udp) { _udp.HoldSends(); }
    ~UdpSendBatch() { _udp.ReleaseSends(); }
    UdpSendBatch(const UdpSendBatch&) = delete;
    UdpSendBatch& operator=(const UdpSendBatch&) = delete;

private:
    Udp& _udp;
};
