#include "multiplayer/lib/network/Udp.h"

#include "multiplayer/lib/network/UdpRelayMsg.h"

void Udp::Callbacks::OnRelayMessage(const host::SocketAddressV4&, const UdpRelayMsg&, int32_t) { }

void Udp::Attach(uint16_t port, PollList* poll, Callbacks* callbacks)
{
    _socket = std::make_unique<UdpSocket>(port);
    _callbacks = callbacks;
    poll->push_back(this);
}

void Udp::SendTo(const uint8_t* data, int32_t length, int32_t flags, const host::SocketAddressV4& to)
{
    ++packets_sent;
    bytes_sent += uint32_t(length);
    if (_socket)
        _socket->Send(data, length, flags, to);
}

bool Udp::OnPoll()
{
    uint8_t buffer[UDP_RELAY_BUFFER_SIZE];
    host::SocketAddressV4 from;
    for (;;) {
        const int32_t length = _socket->Receive(buffer, &from, int32_t(sizeof buffer));
        if (length < 0)
            break;
        ++packets_received;
        bytes_received += uint32_t(length);
        if (UdpRelayMsg_IsRelay(buffer, length)) {
            UdpRelayMsg msg;
            UdpRelayMsg_Read(buffer, length, &msg);
            _callbacks->OnRelayMessage(from, msg, length);
        } else {
            _callbacks->OnMessage(from, buffer, length);
        }
    }
    return true;
}

uint16_t Udp::Port() const
{
    return _socket ? _socket->Port() : 0;
}
