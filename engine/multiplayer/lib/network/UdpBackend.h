// The datagram socket the peers' messages travel through: an interface and
// its one implementation, a non-blocking IPv4 socket bound to a port.
#pragma once

#include <cstdint>
#include <cstring>

#include "host/net/Socket.h"

// An IPv4 address and a port in host order.
inline host::SocketAddressV4 UdpAddress_Make(const uint8_t address[4], uint16_t port)
{
    host::SocketAddressV4 made;
    made.port = host::PortToNetwork(port);
    memcpy(made.address, address, sizeof made.address);
    return made;
}

inline bool UdpAddress_Equals(const host::SocketAddressV4& a, const host::SocketAddressV4& b)
{
    return a.port == b.port && memcmp(a.address, b.address, sizeof a.address) == 0;
}

class UdpBackend {
public:
    virtual ~UdpBackend() = default;
    // Failures are logged, never reported.
    virtual void Send(const uint8_t* data, int32_t length, int32_t flags, const host::SocketAddressV4& to) = 0;
    // The datagram's length, or -1 when nothing is waiting or on error.
    virtual int32_t Receive(uint8_t* buffer, host::SocketAddressV4* from, int32_t capacity) = 0;
};

class UdpSocket : public UdpBackend {
public:
    // Binds to the port at the bind address of host/net; the socket stays
    // invalid, with a log line, when that fails.
    explicit UdpSocket(uint16_t port);
    ~UdpSocket() override;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    void Send(const uint8_t* data, int32_t length, int32_t flags, const host::SocketAddressV4& to) override;
    int32_t Receive(uint8_t* buffer, host::SocketAddressV4* from, int32_t capacity) override;
    // As Send for each datagram in order, with one system call for many.
    void SendBatch(host::SocketDatagram* datagrams, int32_t count);
    // As Receive for up to count datagrams at once: how many were received
    // (0 when nothing is waiting or on error).
    int32_t ReceiveBatch(host::SocketDatagram* datagrams, int32_t count);

    bool IsValid() const { return _socket != host::kInvalidSocket; }
    // The bound port; 0 when the socket is invalid.
    uint16_t Port() const { return _port; }

private:
    host::SocketHandle _socket = host::kInvalidSocket;
    uint16_t _port = 0;
};
