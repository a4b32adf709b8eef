#include "Files/Networking/Reliable/Reliable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Networking/Network_Protocol.h"
#include "Files/Networking/Network_Send.h"
#include "Files/Networking/Network_Sockets.h"
#include "Files/Networking/Reliable/Reliable_Datagram.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Files/Networking/Winsock/Winsock.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "Platform/Support_Various.h"

int64_t (*g_ReliableClock)() = Timing_Microseconds;
int32_t g_ReliableRememberedMost = kReliableRememberedMost;
int32_t g_ReliablePeersMost = kReliablePeersMost;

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

// Senders in the order they became known.
ReliablePeer* g_Oldest = nullptr;
ReliablePeer* g_Youngest = nullptr;
int32_t g_PeerCount = 0;
// Of them, those holding the numbers of a freed socket.
int32_t g_KeptCount = 0;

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
// The senders found heavy (eight at most, as each holds more than an
// eighth), while they are.
std::vector<ReliablePeer*> g_Heavy;

size_t RememberedMost()
{
    return size_t(std::max(g_ReliableRememberedMost, 0));
}

size_t Held(const ReliablePeer* peer)
{
    return ReliableReceived_Held(peer->received);
}

// Holding more than an eighth of all numbers: some sender of a flood from
// eight addresses or fewer is.
bool Heavy(const ReliablePeer* peer)
{
    return Held(peer) * 8 > RememberedMost();
}

// A broadcast or a multicast group: whoever of them answers first acknowledges.
bool ToMany(const uint8_t address[4])
{
    static constexpr uint8_t kEveryone[4] = {255, 255, 255, 255};
    return memcmp(address, kEveryone, 4) == 0 || (address[0] & 0xF0) == 0xE0;
}

// 0.0.0.0 or a loopback address: this machine, where a peer bound to every
// address answers a datagram sent to any of them from its first loopback
// address (and from no other: another of the loopback network at that port
// is a third party). No datagram from another machine carries it as its sender.
bool ThisMachine(const uint8_t address[4])
{
    return address[0] == 127 || (address[0] | address[1] | address[2] | address[3]) == 0;
}

bool FirstLoopback(const uint8_t address[4])
{
    static constexpr uint8_t kFirst[4] = {127, 0, 0, 1};
    return memcmp(address, kFirst, 4) == 0;
}

// Whether an acknowledgement from there comes from where the datagram went.
bool FromDestination(const host::SocketAddressV4& to, const host::SocketAddressV4& from)
{
    if (to.port != from.port)
        return false;
    return memcmp(to.address, from.address, 4) == 0 || ToMany(to.address) ||
        (ThisMachine(to.address) && FirstLoopback(from.address));
}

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
    free(record);
}

// The id under which the numbers of a freed socket wait for the next socket
// on its local port: below -1, never a slot's.
int32_t KeptMark(int localPort)
{
    return -2 - localPort;
}

// The local port of the slot's datagram socket; -1 for none or another kind.
int LocalPortOf(int32_t socketId)
{
    const vxSocket* socket = Socket_Get(socketId);
    host::SocketAddressV4 local;
    if (!socket || socket->kind != eSocketType_UDP || host::SocketLocalName(socket->handle, &local) != 0 ||
        local.port == 0)
        return -1;
    return host::PortFromNetwork(local.port);
}

void Index(ReliablePeer* peer)
{
    g_PeerIndex.emplace(PeerKey{peer->socketId, peer->port, peer->address}, peer);
}

void Unindex(const ReliablePeer* peer)
{
    g_PeerIndex.erase(PeerKey{peer->socketId, peer->port, peer->address});
}

void LinkYoungest(ReliablePeer* peer)
{
    peer->older = g_Youngest;
    peer->younger = nullptr;
    (g_Youngest ? g_Youngest->younger : g_Oldest) = peer;
    g_Youngest = peer;
}

// Its acknowledgements go out first: making room never drops what is owed.
void ForgetPeer(ReliablePeer* peer)
{
    peer->SendAcks();
    Unindex(peer);
    (peer->older ? peer->older->younger : g_Oldest) = peer->younger;
    (peer->younger ? peer->younger->older : g_Youngest) = peer->older;
    g_Remembered -= Held(peer);
    g_KeptCount -= peer->socketId < -1 ? 1 : 0;
    --g_PeerCount;
    std::erase(g_Heavy, peer);
    delete peer;
}

// The numbers a freed socket on the same local port knew of the sender, when it knew any.
ReliablePeer* Adopt(int32_t socketId, const char* address, int32_t port)
{
    if (g_KeptCount == 0)
        return nullptr;
    const int localPort = LocalPortOf(socketId);
    if (localPort < 0)
        return nullptr;
    const auto kept = g_PeerIndex.find(PeerKey{KeptMark(localPort), port, address});
    if (kept == g_PeerIndex.end())
        return nullptr;
    ReliablePeer* peer = kept->second;
    g_PeerIndex.erase(kept);
    --g_KeptCount;
    peer->socketId = socketId;
    Index(peer);
    return peer;
}

ReliablePeer* FindOrAddPeer(int32_t socketId, const char* address, int32_t port, int64_t now)
{
    const auto found = g_PeerIndex.find(PeerKey{socketId, port, address});
    if (found != g_PeerIndex.end())
        return found->second;
    if (ReliablePeer* adopted = Adopt(socketId, address, port))
        return adopted;
    auto* peer = new ReliablePeer;
    peer->address = address;
    peer->port = port;
    host::SocketParseDotted(address, peer->to.address);
    peer->to.port = host::PortToNetwork(uint16_t(port));
    peer->socketId = socketId;
    peer->lastAck = now;
    LinkYoungest(peer);
    Index(peer);
    ++g_PeerCount;
    return peer;
}

// Who forgets its earliest sighting past the bound, for the one recording
// (none once it has gone). A sender holding at least its share (the bound
// over the senders) pays for its own. One below it takes from the sender
// known last when that holds more than its share, else from a heavy sender,
// and else pays for its own. So a flood, from one sender or spread over
// many, costs its own numbers and never those of a sender known before it
// (unless that one is heavy itself), and a sender known after a flood from
// few addresses keeps its share.
ReliablePeer* GivingWay(ReliablePeer* recorder)
{
    if (!recorder)
        return g_Youngest;
    const size_t share = g_Remembered / size_t(g_PeerCount);
    const size_t held = Held(recorder);
    if (held > 0 && held >= share)
        return recorder;
    if (g_Youngest != recorder && Held(g_Youngest) > share)
        return g_Youngest;
    std::erase_if(g_Heavy, [](const ReliablePeer* peer) { return !Heavy(peer); });
    return g_Heavy.empty() ? recorder : g_Heavy.front();
}

// A sender left without sightings is forgotten.
void KeepWithinBound(ReliablePeer* recorder)
{
    while (g_Remembered > RememberedMost() && g_PeerCount > 0) {
        ReliablePeer* victim = GivingWay(recorder);
        g_Remembered -= ReliableReceived_ForgetEarliest(&victim->received);
        if (Held(victim) > 0)
            continue;
        if (victim == recorder)
            recorder = nullptr;
        ForgetPeer(victim);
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

// What the freed socket owed goes out now; what it knew waits under the
// mark of its port, in place of what an earlier socket there left.
void KeepForPort(ReliablePeer* peer, int localPort)
{
    peer->SendAcks();
    if (localPort < 0 || Held(peer) == 0) {
        ForgetPeer(peer);
        return;
    }
    const auto earlier = g_PeerIndex.find(PeerKey{KeptMark(localPort), peer->port, peer->address});
    if (earlier != g_PeerIndex.end())
        ForgetPeer(earlier->second);
    Unindex(peer);
    peer->socketId = KeptMark(localPort);
    Index(peer);
    ++g_KeptCount;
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
    if (length < 0 || length > kPacketCap - RELIABLE_HEADER_SIZE)
        return -1;
    host::SocketAddressV4* resolved = Winsock_Resolve(host);
    if (!resolved)
        return -2;
    host::SocketAddressV4 to = *resolved;
    MemoryManager_Free(resolved);
    to.port = host::PortToNetwork(uint16_t(port));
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
    const int32_t sent = Network_SendRawTo(socketId, to, datagram->data, size);
    auto* record = static_cast<ReliablePending*>(calloc(1, sizeof(ReliablePending)));
    record->sequence = sequence;
    record->buffer = buffer;
    record->generation = Buffer_Generation(buffer);
    record->to = to;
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
    const size_t held = Held(peer);
    const bool fresh = ReliableReceived_Record(&peer->received, uint32_t(sequence), crc, now);
    g_Remembered += Held(peer) - held;
    if (Heavy(peer) && std::find(g_Heavy.begin(), g_Heavy.end(), peer) == g_Heavy.end())
        g_Heavy.push_back(peer);
    if (!fresh)
        g_pDebugConsole->Output("Already received packet %d from %s:%d\n", sequence, address, port);
    // A datagram that comes again lost its acknowledgement: it is acknowledged again.
    OweAck(peer, uint32_t(sequence), fresh);
    KeepWithinBound(peer);
    // Past the bound of senders, a new one is acknowledged at once and not
    // kept: no sender's numbers are dropped to make room for it.
    if (g_PeerCount > std::max(g_ReliablePeersMost, 1))
        ForgetPeer(g_Youngest);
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
    Network_SendRawTo(socketId, to, datagram, size);
    waiting.erase(waiting.begin(), waiting.begin() + count);
    lastAck = g_ReliableClock();
}

void Reliable_Acknowledge(int32_t socketId, const host::SocketAddressV4& from, int32_t sequence)
{
    const auto found = g_PendingBySequence.find(uint32_t(sequence));
    if (found == g_PendingBySequence.end())
        return;
    if (found->second->socketId == socketId && FromDestination(found->second->to, from))
        FreePending(found->second);
}

void Reliable_SendDueAcks()
{
    const int64_t now = g_ReliableClock();
    for (ReliablePeer* peer = g_Oldest; peer;) {
        ReliablePeer* younger = peer->younger;
        g_Remembered -= ReliableReceived_ForgetUntil(&peer->received, now - kReliableRememberSpan);
        if (Elapsed(peer->lastAck, now, kReliableAckSeconds))
            peer->SendAcks();
        // A sender silent for the whole span is forgotten with its numbers.
        if (peer->waiting.empty() && Held(peer) == 0)
            ForgetPeer(peer);
        peer = younger;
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
            char to[16];
            Winsock_FormatAddress(record->to.address, to);
            g_pDebugConsole->Output("RELY: giving up on packet %d to %s:%d after %d resends\n", record->sequence, to,
                                    host::PortFromNetwork(record->to.port), record->resends);
            FreePending(record);
        } else if (!datagram || Network_SendRawTo(record->socketId, record->to, datagram->data, datagram->size) < 0) {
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
    std::vector<ReliablePeer*> peers;
    for (ReliablePeer* peer = g_Oldest; peer; peer = peer->younger) {
        if (peer->socketId == socketId)
            peers.push_back(peer);
    }
    const int localPort = peers.empty() ? -1 : LocalPortOf(socketId);
    for (ReliablePeer* peer : peers)
        KeepForPort(peer, localPort);
}

void Reliable_FreeAll()
{
    while (g_PendingHead)
        FreePending(g_PendingHead);
    for (ReliablePeer* peer = g_Oldest; peer;) {
        ReliablePeer* younger = peer->younger;
        delete peer;
        peer = younger;
    }
    g_Oldest = g_Youngest = nullptr;
    g_PeerIndex.clear();
    g_PeerCount = g_KeptCount = 0;
    g_Remembered = 0;
    g_Heavy.clear();
}
