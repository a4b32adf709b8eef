/*
 * Counts and sends datagrams, and on each poll drains the socket and hands what arrived to the
 * callbacks. Attach comes first: it opens the socket and joins the poll list, which keeps a plain
 * pointer to this object. Sends made while a hold is open are copied into one byte buffer and
 * leave in a batch when the hold depth returns to zero.
 */
#include "multiplayer/lib/network/Udp.h"

#include "multiplayer/lib/network/UdpRelayMsg.h"

namespace {

// Datagrams taken from the socket by one call.
constexpr int32_t kReceiveBatch = 32;

}  // namespace

void Udp::Callbacks::OnRelayMessage(const host::SocketAddressV4&, const UdpRelayMsg&, int32_t) { }

void Udp::Attach(uint16_t port, PollList* poll, Callbacks* callbacks)
{
    _socket = std::make_unique<UdpSocket>(port);
    _callbacks = callbacks;
    poll->push_back(this);
}

void Udp::SendTo(const uint8_t* data, int32_t length, int32_t flags, const host::SocketAddressV4& to)
{
    // Counted on request, so a held send is counted before it leaves, and one made without a
    // socket is counted too.
    ++packets_sent;
    bytes_sent += uint32_t(length);
    if (!_socket)
        return;
    // Held sends share no flags: one with flags leaves after them at once.
    if (_hold_depth == 0 || flags != 0) {
        SendHeld();
        _socket->Send(data, length, flags, to);
        return;
    }
    // The offset is stored rather than a pointer, because the insert below may move the buffer.
    _held.push_back({_held_bytes.size(), length, to});
    _held_bytes.insert(_held_bytes.end(), data, data + length);
}

void Udp::HoldSends()
{
    ++_hold_depth;
}

void Udp::ReleaseSends()
{
    if (--_hold_depth == 0)
        SendHeld();
}

void Udp::SendHeld()
{
    // Sends are held only once a socket exists, so this check also covers the case before Attach.
    if (_held.empty())
        return;
    _send_batch.resize(_held.size());
    for (size_t i = 0; i < _held.size(); ++i) {
        host::SocketDatagram& datagram = _send_batch[i];
        datagram.bytes = _held_bytes.data() + _held[i].offset;
        datagram.length = _held[i].length;
        datagram.address = _held[i].to;
    }
    _socket->SendBatch(_send_batch.data(), int32_t(_send_batch.size()));
    _held.clear();
    _held_bytes.clear();
}

bool Udp::OnPoll()
{
    _receive_buffers.resize(size_t(kReceiveBatch) * UDP_RELAY_BUFFER_SIZE);
    _receive_batch.resize(kReceiveBatch);
    for (;;) {
        for (int32_t i = 0; i < kReceiveBatch; ++i) {
            _receive_batch[size_t(i)].bytes = _receive_buffers.data() + size_t(i) * UDP_RELAY_BUFFER_SIZE;
            // Set again before every batch, since each datagram may use its whole slot of the
            // buffer.
            _receive_batch[size_t(i)].length = UDP_RELAY_BUFFER_SIZE;
        }
        const int32_t received = _socket->ReceiveBatch(_receive_batch.data(), kReceiveBatch);
        for (int32_t i = 0; i < received; ++i) {
            const host::SocketDatagram& datagram = _receive_batch[size_t(i)];
            Dispatch(static_cast<const uint8_t*>(datagram.bytes), datagram.result, datagram.address);
        }
        // A batch that is not full means nothing more is waiting. With 40 datagrams the first call
        // takes 32 and the second 8, and the loop ends.
        if (received < kReceiveBatch)
            return true;
    }
}

void Udp::Dispatch(const uint8_t* data, int32_t length, const host::SocketAddressV4& from)
{
    ++packets_received;
    bytes_received += uint32_t(length);
    if (UdpRelayMsg_IsRelay(data, length)) {
        UdpRelayMsg msg;
        UdpRelayMsg_Read(data, length, &msg);
        _callbacks->OnRelayMessage(from, msg, length);
    } else {
        _callbacks->OnMessage(from, data, length);
    }
}

uint16_t Udp::Port() const
{
    return _socket ? _socket->Port() : 0;
}
