// Reliable UDP on top of the datagram sockets: one sequence counter for the
// process, the datagrams waiting for their acknowledgement (resent every 3
// seconds, at most 20 times, to the address their send resolved, and
// acknowledged only from there), and one record per sender and socket (its
// numbers acknowledged 1 second after the last acknowledgement, or at once
// with 254 waiting). Acknowledgements take a number of their own but are
// sent once and never acknowledged: a datagram that comes again is
// acknowledged again. A freed socket's resends go with it; what it owes is
// acknowledged as it goes, and the numbers it knows wait for the next
// socket on its port.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Files/Networking/Reliable/Reliable_Received.h"
#include "host/net/Socket.h"

constexpr float kReliableResendSeconds = 3.0f;
constexpr float kReliableAckSeconds = 1.0f;
constexpr int32_t kReliableMaxResends = 20;
// The most sender records kept (about a kilobyte each): past it a new
// sender's datagram is acknowledged at once and its number not kept, so that
// no record is dropped to make room.
constexpr int32_t kReliablePeersMost = 1 << 14;
extern int32_t g_ReliablePeersMost;
// The most numbers one acknowledgement lists: so many waiting are acknowledged at once.
constexpr int32_t kReliableAckMost = 254;
// Microseconds a sender's number is known after it was last seen: longer
// than a sender resends it, even with every resend but the last lost.
constexpr int64_t kReliableRememberSpan = int64_t(kReliableMaxResends + 2) * 3'000'000;
// The most sightings all senders' filters hold together (a few bytes more
// than 50 each). Past it a sender that holds at least its share forgets its
// own earliest, and for another the sender known last gives way while it
// holds more than its share, or else a sender holding more than an eighth of
// all: a flood, from one sender or spread over many, costs its own numbers,
// never those of a sender known before it, and one known after a flood from
// eight addresses or fewer keeps its share.
constexpr int32_t kReliableRememberedMost = 1 << 18;
extern int32_t g_ReliableRememberedMost;

struct ReliablePending {
    int32_t sequence;
    // The whole datagram, as a game buffer of that generation.
    int32_t buffer;
    uint32_t generation;
    // Where it went, resolved once; its acknowledgement comes from there, or
    // from that port on any address when it went to many, or on 127.0.0.1
    // when it went to this machine as another address.
    host::SocketAddressV4 to;
    int32_t socketId;
    int64_t lastSend;
    int32_t resends;
    ReliablePending* prev;
    ReliablePending* next;
    // Among those of its socket, which go with the socket.
    ReliablePending* prevOfSocket;
    ReliablePending* nextOfSocket;
};

struct ReliablePeer {
    std::string address;
    int32_t port = 0;
    // Where its acknowledgements go.
    host::SocketAddressV4 to;
    // A negative id marks the numbers of a freed socket, kept for the next on its port.
    int32_t socketId = -1;
    ReliableReceived received;
    // Numbers to acknowledge, in the order they came.
    std::vector<uint32_t> waiting;
    int64_t lastAck = 0;
    // In the order the senders became known.
    ReliablePeer* older = nullptr;
    ReliablePeer* younger = nullptr;

    // Acknowledges every waiting number in one datagram, sent once.
    void SendAcks();
};

// The microsecond clock of resends, acknowledgements and the duplicate filter; tests replace it.
extern int64_t (*g_ReliableClock)();

int32_t Reliable_NextSequence();
// Builds, seals and sends a data datagram with the next sequence number and
// the payload to the host resolved now, and keeps it until acknowledged:
// the bytes sent (header included), or the send's negative result (-2 and
// nothing kept for a host that does not resolve).
int32_t Reliable_Send(int32_t socketId, const char* host, int32_t port, const uint8_t* bytes, int32_t length);
// Notes a data datagram's number from that sender on that socket for
// acknowledgement; false for a copy of one already received (its number with its CRC).
bool Reliable_RecordReceipt(int32_t socketId, const char* address, int32_t port, int32_t sequence, uint32_t crc);
// Forgets the pending datagram of the number when the acknowledgement came
// to its socket from where it went.
void Reliable_Acknowledge(int32_t socketId, const host::SocketAddressV4& from, int32_t sequence);
// The acknowledgement and resend steps of the per-frame update.
void Reliable_SendDueAcks();
void Reliable_ResendDue();
// Before the socket of the id goes: sends what it owes acknowledgements
// for, forgets what it still had to resend, and keeps the numbers it knows
// for the next reliable datagram socket on its local port (none for another
// kind): nothing of it goes out on a later owner of the id.
void Reliable_ForgetSocket(int32_t socketId);
// Forgets every peer and pending datagram.
void Reliable_FreeAll();
