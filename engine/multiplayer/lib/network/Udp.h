// The session's one datagram socket: it counts what goes through it and,
// when polled, hands every waiting datagram to its receiver, relay messages
// apart.
#pragma once

#include <cstdint>
#include <memory>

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

    uint32_t packets_sent = 0;
    uint32_t packets_received = 0;
    uint32_t bytes_sent = 0;
    uint32_t bytes_received = 0;

private:
    std::unique_ptr<UdpSocket> _socket;
    Callbacks* _callbacks = nullptr;
};
