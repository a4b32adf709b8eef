#include "Files/Networking/Reliable/Reliable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string_view>
#include <unordered_map>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Networking/Network_Send.h"
#include "Files/Networking/Reliable/Reliable_Datagram.h"
#include "Platform/Console.h"
#include "Platform/Support_Various.h"

int64_t (*g_ReliableClock)() = Timing_Microseconds;
int32_t g_ReliableRememberedMost = kReliableRememberedMost;

namespace {

// Counted without a sign, so that it wraps where a signed one would
// overflow. Each run starts at a random number below 2^30 (numbers print as
// positive for a long while): a receiver knows a sender's numbers for a
// while, and one that runs again on the same port must not be taken for a
// resend of what it sent before. Never 0, which a receiver of the older
// kind holds as received from the start.
uint32_t FirstSequence()
{
    std::random_device source;
    return source() % (1u << 30) + 1;
}

uint32_t g_NextSequence = FirstSequence();
// Oldest send first: the resend step stops at the first that is not due.
ReliablePending* g_PendingHead = nullptr;
ReliablePending* g_PendingTail = nullptr;
// An acknowledgement finds what it frees here, however much waits for other peers.
std::unordered_map<uint32_t, ReliablePending*> g_PendingBySequence;
// The latest of each socket that has any: freeing a socket walks its own.
std::unordered_map<int32_t, ReliablePending*> g_PendingOfSocket;
std::vector<std::unique_ptr<ReliablePeer>> g_Peers;

// A peer's key: the address text is the peer's own.
struct PeerKey {
    int32_t socketId;
    int32_t port;
    std::string_view address;
    bool operator==(const PeerKey&) const = default;
};

struct PeerKeyHash {
    size_t operator()(const PeerKey& key) const
    {
        const uint64_t numbers = uint64_t(uint32_t(key.socketId)) << 32 | uint32_t(key.port);
        return std::hash<std::string_view>{}(key.address) ^ size_t(numbers * 0x9E3779B97F4A7C15ull);
    }
};

// A datagram finds its sender's record here, however many senders there are.
std::unordered_map<PeerKey, ReliablePeer*, PeerKeyHash> g_PeerIndex;
// Sightings held by every peer's filter together.
size_t g_Remembered = 0;
// The peer found to hold the most at the last look: it gives its sightings
// up while it holds more than the average, and is looked for again after.
ReliablePeer* g_Heaviest = nullptr;

void Append(ReliablePending* record)
{
    record->prev = g_PendingTail;
    record->next = nullptr;
    if (g_PendingTail)
        g_PendingTail->next = record;
    else
        g_PendingHead = record;
    g_PendingTail = record;
}

void Unlink(ReliablePending* record)
{
    (record->prev ? record->prev->next : g_PendingHead) = record->next;
    (record->next ? record->next->prev : g_PendingTail) = record->prev;
    record->prev = record->next = nullptr;
}

void LinkToSocket(ReliablePending* record)
{
    ReliablePending*& latest = g_PendingOfSocket[record->socketId];
    record->nextOfSocket = latest;
    if (latest)
        latest->prevOfSocket = record;
    latest = record;
}

void UnlinkFromSocket(ReliablePending* record)
{
    if (record->nextOfSocket)
        record->nextOfSocket->prevOfSocket = record->prevOfSocket;
    if (record->prevOfSocket)
        record->prevOfSocket->nextOfSocket = record->nextOfSocket;
    else if (record->nextOfSocket)
        g_PendingOfSocket[record->socketId] = record->nextOfSocket;
    else
        g_PendingOfSocket.erase(record->socketId);
}

bool Elapsed(int64_t since, int64_t now, float seconds)
{
    return float(now - since) / 1000000.0f > seconds;
}

void FreePending(ReliablePending* record)
{
    Unlink(record);
    UnlinkFromSocket(record);
    const auto indexed = g_PendingBySequence.find(uint32_t(record->sequence));
    if (indexed != g_PendingBySequence.end() && indexed->second == record)
        g_PendingBySequence.erase(indexed);
    if (Buffer_GetIfGeneration(record->buffer, record->generation))
        Buffer_Free(record->buffer);
    free(record->host);
    free(record);
}

void FreePeerAt(size_t at)
{
    const ReliablePeer& peer = *g_Peers[at];
    g_PeerIndex.erase(PeerKey{peer.socketId, peer.port, peer.address});
    g_Remembered -= ReliableReceived_Held(peer.received);
    if (g_Peers[at].get() == g_Heaviest)
        g_Heaviest = nullptr;
    g_Peers[at] = std::move(g_Peers.back());
    g_Peers.pop_back();
}

size_t LongestIdle()
{
    size_t idle = 0;
    for (size_t at = 1; at < g_Peers.size(); ++at) {
        if (g_Peers[at]->lastReceipt < g_Peers[idle]->lastReceipt)
            idle = at;
    }
    return idle;
}

ReliablePeer* FindOrAddPeer(int32_t socketId, const char* address, int32_t port, int64_t now)
{
    const auto found = g_PeerIndex.find(PeerKey{socketId, port, address});
    if (found != g_PeerIndex.end())
        return found->second;
    if (int32_t(g_Peers.size()) >= kReliableMaxPeers)
        FreePeerAt(LongestIdle());
    auto peer = std::make_unique<ReliablePeer>();
    peer->address = address;
    peer->port = port;
    peer->socketId = socketId;
    peer->lastAck = now;
    g_PeerIndex.emplace(PeerKey{socketId, port, peer->address}, peer.get());
    g_Peers.push_back(std::move(peer));
    return g_Peers.back().get();
}

ReliablePeer* Heaviest()
{
    ReliablePeer* heaviest = g_Peers.front().get();
    for (const std::unique_ptr<ReliablePeer>& peer : g_Peers) {
        if (ReliableReceived_Held(peer->received) > ReliableReceived_Held(heaviest->received))
            heaviest = peer.get();
    }
    return heaviest;
}

// Past the bound of sightings, a sender that holds at least the average
// forgets its own earliest, and one that holds less takes the earliest of
// the sender that holds the most: a flood of numbers from one sender costs
// that sender its own.
void KeepWithinBound(ReliablePeer* recorder)
{
    while (g_Remembered > size_t(std::max(g_ReliableRememberedMost, 0))) {
        const size_t average = g_Remembered / g_Peers.size();
        ReliablePeer* victim = recorder;
        const size_t held = ReliableReceived_Held(recorder->received);
        if (held == 0 || held < average) {
            if (!g_Heaviest || ReliableReceived_Held(g_Heaviest->received) <= average)
                g_Heaviest = Heaviest();
            victim = g_Heaviest;
        }
        g_Remembered -= ReliableReceived_ForgetEarliest(&victim->received);
    }
}

void OweAck(ReliablePeer* peer, uint32_t number, bool fresh)
{
    // Only a copy can be waiting already (a sender that counts again may
    // have its number listed twice, which does no harm).
    if (!fresh && std::find(peer->waiting.begin(), peer->waiting.end(), number) != peer->waiting.end())
        return;
    peer->waiting.push_back(number);
    if (int32_t(peer->waiting.size()) >= kReliableAckMost)
        peer->SendAcks();
}

}  // namespace

int32_t Reliable_NextSequence()
{
    if (g_NextSequence == 0)
        g_NextSequence = 1;
    return int32_t(g_NextSequence++);
}

int32_t Reliable_Send(int32_t socketId, const char* host, int32_t port, const uint8_t* bytes, int32_t length)
{
    const int32_t size = RELIABLE_HEADER_SIZE + length;
    const int32_t buffer = Buffer_Create(size, 3, 1);
    IBuffer* datagram = Buffer_Get(buffer);
    if (!datagram)
        return -1;
    const int32_t sequence = Reliable_NextSequence();
    Reliable_WriteHeader(datagram->data, RELIABLE_DATA, sequence);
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
    Append(record);
    LinkToSocket(record);
    g_PendingBySequence.try_emplace(uint32_t(sequence), record);
    return sent;
}

bool Reliable_RecordReceipt(int32_t socketId, const char* address, int32_t port, int32_t sequence, uint32_t crc)
{
    const int64_t now = g_ReliableClock();
    ReliablePeer* peer = FindOrAddPeer(socketId, address, port, now);
    peer->lastReceipt = now;
    const size_t held = ReliableReceived_Held(peer->received);
    const bool fresh = ReliableReceived_Record(&peer->received, uint32_t(sequence), crc, now);
    g_Remembered += ReliableReceived_Held(peer->received) - held;
    KeepWithinBound(peer);
    if (!fresh)
        g_pDebugConsole->Output("Already received packet %d from %s:%d\n", sequence, address, port);
    // A datagram that comes again lost its acknowledgement: it is acknowledged again.
    OweAck(peer, uint32_t(sequence), fresh);
    return fresh;
}

void ReliablePeer::SendAcks()
{
    if (waiting.empty())
        return;
    uint8_t datagram[RELIABLE_HEADER_SIZE + 4 * kReliableAckMost];
    const int32_t count = std::min(int32_t(waiting.size()), kReliableAckMost);
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t byte = 0; byte < 4; ++byte)
            datagram[RELIABLE_HEADER_SIZE + 4 * i + byte] = uint8_t(waiting[size_t(i)] >> (8 * byte));
    }
    const int32_t size = RELIABLE_HEADER_SIZE + 4 * count;
    // Its own number, so that a peer of the older kind records and honours it.
    Reliable_WriteHeader(datagram, RELIABLE_ACK, Reliable_NextSequence());
    Reliable_Seal(datagram, size);
    Network_SendUDP(socketId, address.c_str(), port, datagram, size, false);
    waiting.erase(waiting.begin(), waiting.begin() + count);
    lastAck = g_ReliableClock();
}

void Reliable_Acknowledge(int32_t sequence)
{
    const auto found = g_PendingBySequence.find(uint32_t(sequence));
    if (found != g_PendingBySequence.end())
        FreePending(found->second);
}

void Reliable_SendDueAcks()
{
    const int64_t now = g_ReliableClock();
    for (size_t at = 0; at < g_Peers.size();) {
        ReliablePeer* peer = g_Peers[at].get();
        g_Remembered -= ReliableReceived_ForgetUntil(&peer->received, now - kReliableRememberSpan);
        if (Elapsed(peer->lastAck, now, kReliableAckSeconds))
            peer->SendAcks();
        // A sender silent for the whole span is forgotten with its numbers.
        if (peer->waiting.empty() && peer->received.sightings.empty())
            FreePeerAt(at);
        else
            ++at;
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
            Unlink(record);
            Append(record);
        }
        record = following;
    }
}

void Reliable_ForgetSocket(int32_t socketId)
{
    for (auto latest = g_PendingOfSocket.find(socketId); latest != g_PendingOfSocket.end();
         latest = g_PendingOfSocket.find(socketId))
        FreePending(latest->second);
    for (size_t at = 0; at < g_Peers.size();) {
        if (g_Peers[at]->socketId == socketId)
            FreePeerAt(at);
        else
            ++at;
    }
}

void Reliable_FreeAll()
{
    while (g_PendingHead)
        FreePending(g_PendingHead);
    g_PeerIndex.clear();
    g_Peers.clear();
    g_Remembered = 0;
    g_Heaviest = nullptr;
}
