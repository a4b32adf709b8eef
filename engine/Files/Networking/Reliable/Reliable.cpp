#include "Files/Networking/Reliable/Reliable.h"

#include <cstdlib>
#include <cstring>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Networking/Network_Send.h"
#include "Files/Networking/Reliable/Reliable_Datagram.h"
#include "Platform/Console.h"
#include "Platform/Support_Various.h"

int64_t (*g_ReliableClock)() = Timing_Microseconds;

namespace {

int32_t g_NextSequence = 1;
ReliablePending* g_PendingHead = nullptr;
ReliablePending* g_PendingTail = nullptr;
ReliablePeer* g_PeerHead = nullptr;
ReliablePeer* g_PeerTail = nullptr;
int32_t g_PeerCount = 0;

template <typename Record>
void Append(Record** head, Record** tail, Record* record)
{
    record->prev = *tail;
    record->next = nullptr;
    if (*tail)
        (*tail)->next = record;
    else
        *head = record;
    *tail = record;
}

template <typename Record>
void Unlink(Record** head, Record** tail, Record* record)
{
    (record->prev ? record->prev->next : *head) = record->next;
    (record->next ? record->next->prev : *tail) = record->prev;
    record->prev = record->next = nullptr;
}

bool Elapsed(int64_t since, int64_t now, float seconds)
{
    return float(now - since) / 1000000.0f > seconds;
}

void FreePending(ReliablePending* record)
{
    Unlink(&g_PendingHead, &g_PendingTail, record);
    if (Buffer_GetIfGeneration(record->buffer, record->generation))
        Buffer_Free(record->buffer);
    free(record->host);
    free(record);
}

void FreePeer(ReliablePeer* peer)
{
    Unlink(&g_PeerHead, &g_PeerTail, peer);
    free(peer->address);
    free(peer);
    --g_PeerCount;
}

ReliablePeer* LongestIdle()
{
    ReliablePeer* idle = g_PeerHead;
    for (ReliablePeer* peer = g_PeerHead; peer; peer = peer->next) {
        if (peer->lastReceipt < idle->lastReceipt)
            idle = peer;
    }
    return idle;
}

ReliablePeer* FindOrAddPeer(int32_t socketId, const char* address, int32_t port, int64_t now)
{
    for (ReliablePeer* peer = g_PeerHead; peer; peer = peer->next) {
        if (peer->socketId == socketId && peer->port == port && strcmp(peer->address, address) == 0)
            return peer;
    }
    if (g_PeerCount >= kReliableMaxPeers)
        FreePeer(LongestIdle());
    auto* peer = static_cast<ReliablePeer*>(calloc(1, sizeof(ReliablePeer)));
    peer->address = strdup(address);
    peer->port = port;
    peer->socketId = socketId;
    peer->lastAck = now;
    Append(&g_PeerHead, &g_PeerTail, peer);
    ++g_PeerCount;
    return peer;
}

}  // namespace

int32_t Reliable_NextSequence()
{
    return g_NextSequence++;
}

int32_t Reliable_Send(int32_t socketId, const char* host, int32_t port, uint8_t type, const uint8_t* bytes,
                      int32_t length)
{
    const int32_t size = RELIABLE_HEADER_SIZE + length;
    const int32_t buffer = Buffer_Create(size, 3, 1);
    IBuffer* datagram = Buffer_Get(buffer);
    if (!datagram)
        return -1;
    const int32_t sequence = Reliable_NextSequence();
    Reliable_WriteHeader(datagram->data, ReliableType(type), sequence);
    if (length > 0)
        memcpy(datagram->data + RELIABLE_HEADER_SIZE, bytes, size_t(length));
    Reliable_Seal(datagram->data, size);
    const int32_t sent = Network_SendBufferRaw(socketId, host, port, buffer, size);
    auto* record = static_cast<ReliablePending*>(calloc(1, sizeof(ReliablePending)));
    record->sequence = sequence;
    record->buffer = buffer;
    record->generation = Buffer_Generation(buffer);
    record->host = strdup(host);
    record->port = port;
    record->socketId = socketId;
    record->lastSend = g_ReliableClock();
    Append(&g_PendingHead, &g_PendingTail, record);
    return sent;
}

bool Reliable_RecordReceipt(int32_t socketId, const char* address, int32_t port, int32_t sequence)
{
    const int64_t now = g_ReliableClock();
    ReliablePeer* peer = FindOrAddPeer(socketId, address, port, now);
    peer->lastReceipt = now;
    if (!ReliableRing_Record(&peer->ring, sequence)) {
        g_pDebugConsole->Output("Already received packet %d from %s:%d\n", sequence, address, port);
        return false;
    }
    if (ReliableRing_Waiting(peer->ring) == RELIABLE_RING_SIZE - 1)
        peer->SendAcks();
    return true;
}

void ReliablePeer::SendAcks()
{
    int32_t numbers[RELIABLE_RING_SIZE];
    const int32_t count = ReliableRing_Take(&ring, numbers);
    if (count == 0)
        return;
    uint8_t list[4 * RELIABLE_RING_SIZE];
    for (int32_t i = 0; i < count; ++i) {
        const auto number = uint32_t(numbers[i]);
        for (int32_t byte = 0; byte < 4; ++byte)
            list[4 * i + byte] = uint8_t(number >> (8 * byte));
    }
    Reliable_Send(socketId, address, port, RELIABLE_ACK, list, 4 * count);
    lastAck = g_ReliableClock();
}

void Reliable_Acknowledge(int32_t sequence)
{
    for (ReliablePending* record = g_PendingHead; record; record = record->next) {
        if (record->sequence == sequence) {
            FreePending(record);
            return;
        }
    }
}

void Reliable_SendDueAcks()
{
    const int64_t now = g_ReliableClock();
    for (ReliablePeer* peer = g_PeerHead; peer; peer = peer->next) {
        if (Elapsed(peer->lastAck, now, kReliableAckSeconds))
            peer->SendAcks();
    }
}

void Reliable_ResendDue()
{
    const int64_t now = g_ReliableClock();
    ReliablePending* record = g_PendingHead;
    while (record && Elapsed(record->lastSend, now, kReliableResendSeconds)) {
        ReliablePending* following = record->next;
        const IBuffer* datagram = Buffer_GetIfGeneration(record->buffer, record->generation);
        if (record->resends >= kReliableMaxResends) {
            g_pDebugConsole->Output("RELY: giving up on packet %d to %s:%d after %d resends\n", record->sequence,
                                    record->host, record->port, record->resends);
            FreePending(record);
        } else if (!datagram ||
                   Network_SendBufferRaw(record->socketId, record->host, record->port, record->buffer, datagram->size) <
                       0) {
            FreePending(record);
        } else {
            ++record->resends;
            record->lastSend = now;
            Unlink(&g_PendingHead, &g_PendingTail, record);
            Append(&g_PendingHead, &g_PendingTail, record);
        }
        record = following;
    }
}

void Reliable_FreeAll()
{
    while (g_PendingHead)
        FreePending(g_PendingHead);
    while (g_PeerHead)
        FreePeer(g_PeerHead);
}
