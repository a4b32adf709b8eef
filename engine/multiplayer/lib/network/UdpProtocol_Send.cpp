// The send queue: every message waits there for the simulated latency, and
// some are held back to leave out of order.
#include <algorithm>
#include <cstdlib>

#include "multiplayer/lib/Rollback_Assert.h"
#include "multiplayer/lib/Rollback_Clock.h"
#include "multiplayer/lib/Rollback_Log.h"
#include "multiplayer/lib/network/Rollback_Random.h"
#include "multiplayer/lib/network/Udp.h"
#include "multiplayer/lib/network/UdpProtocol.h"

// Stamps and queues a message, then lets the queue run, so that without latency it can leave
// within this call.
void UdpProtocol::SendMsg(UdpMsg& msg)
{
    UdpMsg_Log("send", msg);
    // Tested before anything is counted or numbered, so a dropped message leaves no gap in the
    // sequence.
    if (_send_queue.size() >= UDP_PROTOCOL_QUEUE_CAP) {
        Rollback_Log("Send queue full, dropping message.\n");
        return;
    }
    const uint32_t now = Rollback_Milliseconds();
    ++_packets_sent;
    _bytes_sent += uint32_t(msg.PacketSize());
    _last_send_time = now;
    msg.hdr.magic = _magic_number;
    // Numbered on entering the queue, not on leaving it, so a message held back arrives with an
    // old number.
    msg.hdr.sequence_number = _next_send_seq++;
    _send_queue.push_back({now, _peer_addr, msg});
    PumpSendQueue(now);
}

// (L + rand mod L) * 2 / 3 milliseconds after it was queued, drawn afresh at
// every look.
bool UdpProtocol::DueToLeave(const QueueEntry& entry, uint32_t now) const
{
    // Must be above 0, or the modulo divides by zero; PumpSendQueue tests that first. With 90 an
    // entry may leave after 60 milliseconds and surely does after 119.
    const int64_t latency = _send_latency;
    const int64_t wait = (latency + rand() % latency) * 2 / 3;
    return int64_t(now - entry.queue_time) >= wait;
}

void UdpProtocol::PumpSendQueue(uint32_t now)
{
    while (!_send_queue.empty()) {
        QueueEntry& entry = _send_queue.front();
        // Stops at the first entry that is not due, even if later ones are, which keeps the queue
        // in order.
        if (_send_latency > 0 && !DueToLeave(entry, now))
            break;
        // Only one message is held at a time. While it is, the others go out normally and overtake
        // it.
        if (_oop_percent > 0 && !_oo_packet.held && rand() % 100 < _oop_percent) {
            // A latency of 50 gives a span of 1500, so a delay of 0 to 1499. The added 1000 keeps
            // the modulo from dividing by zero.
            const int64_t span = int64_t(std::max(_send_latency, 0)) * 10 + 1000;
            const int32_t delay = int32_t(rand() % span);
            Rollback_Log("creating rogue oop (seq: %d  delay: %d)\n", entry.msg.hdr.sequence_number, delay);
            _oo_packet.held = true;
            _oo_packet.send_time = now + uint32_t(delay);
            _oo_packet.dest_addr = entry.dest_addr;
            // A copy, since the entry is popped below while this message still waits.
            _oo_packet.msg = entry.msg;
        } else {
            const uint8_t* to = entry.dest_addr.address;
            if (!(to[0] | to[1] | to[2] | to[3]))
                Rollback_AssertFailed("entry.dest_addr.sin_addr.s_addr", __FILE__, __LINE__);
            SendNow(entry.msg, entry.dest_addr);
        }
        _send_queue.pop_front();
    }
    // Looked at even when the queue is empty, or the held message would wait for new traffic.
    if (_oo_packet.held && Rollback_MillisecondsBetween(_oo_packet.send_time, now) >= 0) {
        Rollback_Log("sending rogue oop!");
        SendNow(_oo_packet.msg, _oo_packet.dest_addr);
        _oo_packet.held = false;
    }
}

void UdpProtocol::SendNow(UdpMsg& msg, const host::SocketAddressV4& to)
{
    // Filled in on departure, for queued and held messages alike.
    msg.hdr.connection_id = _connection_id;
    msg.hdr.queue = uint8_t(_queue);
    uint8_t bytes[UDP_MSG_MAX_SIZE];
    const int32_t length = UdpMsg_Write(msg, bytes);
    // The endpoint may have let go of its socket while messages were still waiting.
    if (_udp)
        _udp->SendTo(bytes, length, 0, to);
}

void UdpProtocol::SendSyncRequest()
{
    // Replaces the number of the previous request, so only a reply to this one advances
    // OnSyncReply.
    _sync.random = Rollback_Random32() & 0xFFFF;
    UdpMsg msg = UdpMsg_Make(UdpMsgType::SyncRequest);
    msg.u.sync_request.random_request = _sync.random;
    _last_sync_request_time = Rollback_Milliseconds();
    SendMsg(msg);
}
