// Reliable UDP on top of the datagram sockets: one sequence counter for the
// process, the datagrams waiting for their acknowledgement (resent every 3
// seconds, at most 20 times), and one record per sender (acknowledged 1
// second after the last acknowledgement, or at once with 254 waiting).
#pragma once

#include <cstdint>

#include "Files/Networking/Reliable/Reliable_Ring.h"

constexpr float kReliableResendSeconds = 3.0f;
constexpr float kReliableAckSeconds = 1.0f;
constexpr int32_t kReliableMaxResends = 20;
constexpr int32_t kReliableMaxPeers = 1024;

struct ReliablePending {
    int32_t sequence;
    // The whole datagram, as a game buffer of that generation.
    int32_t buffer;
    uint32_t generation;
    char* host;
    int32_t port;
    int32_t socketId;
    int64_t lastSend;
    int32_t resends;
    ReliablePending* prev;
    ReliablePending* next;
};

struct ReliablePeer {
    char* address;
    int32_t port;
    int32_t socketId;
    ReliableRing ring;
    int64_t lastAck;
    // The last datagram's arrival: with the peers full, the longest idle goes.
    int64_t lastReceipt;
    ReliablePeer* prev;
    ReliablePeer* next;

    // Acknowledges every waiting number in one datagram.
    void SendAcks();
};

// The microsecond clock of resends and acknowledgements; tests replace it.
extern int64_t (*g_ReliableClock)();

int32_t Reliable_NextSequence();
// Builds, seals and sends a datagram of the type with the next sequence
// number and the bytes after its header, and keeps it until acknowledged:
// the bytes sent (header included), or the send's negative result.
int32_t Reliable_Send(int32_t socketId, const char* host, int32_t port, uint8_t type, const uint8_t* bytes,
                      int32_t length);
// False for a number already received from that sender on that socket.
bool Reliable_RecordReceipt(int32_t socketId, const char* address, int32_t port, int32_t sequence);
// Forgets the first pending datagram of the number.
void Reliable_Acknowledge(int32_t sequence);
// The acknowledgement and resend steps of the per-frame update.
void Reliable_SendDueAcks();
void Reliable_ResendDue();
// Forgets every peer and pending datagram.
void Reliable_FreeAll();
